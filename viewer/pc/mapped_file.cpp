#include "viewer/pc/mapped_file.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#endif

#ifdef __EMSCRIPTEN__

bool MapFile(const char* path, MappedFile& file) {
    (void)path;
    file = {};
    return false;
}

bool MappedFileChanged(const MappedFile&) {
    return false;
}

void UnmapFile(MappedFile& file) {
    file = {};
}

#else

namespace {

// The one file mapped at a time, for the SIGBUS handler.
uintptr_t MappedStart = 0;
uintptr_t MappedEnd = 0;
volatile sig_atomic_t Faulted = 0;
int MappedDescriptor = -1;
struct stat MappedStatus;
struct sigaction PreviousBusAction;

// A fault inside the mapping: the file ended under the reader. Zero pages
// take the place of the mapping from the faulting page on, and the read that
// faulted runs again on them. Any other fault is no concern of this handler:
// the previous handling is put back and meets it when it happens again.
void OnBusError(int, siginfo_t* info, void*) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    if (at >= MappedStart && at < MappedEnd) {
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const uintptr_t from = at & ~(page - 1);
        if (mmap(reinterpret_cast<void*>(from), MappedEnd - from, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            Faulted = 1;
            return;
        }
    }
    sigaction(SIGBUS, &PreviousBusAction, nullptr);
}

bool SameStatus(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ino == b.st_ino;
}

} // namespace

bool MapFile(const char* path, MappedFile& file) {
    file = {};
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status = {};
    void* bytes = MAP_FAILED;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        bytes = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                     descriptor, 0);
    }
    if (bytes == MAP_FAILED) {
        close(descriptor);
        return false;
    }
    // The descriptor stays open to tell later whether the file changed.
    MappedDescriptor = descriptor;
    MappedStatus = status;
    MappedStart = reinterpret_cast<uintptr_t>(bytes);
    MappedEnd = MappedStart + static_cast<size_t>(status.st_size);
    Faulted = 0;
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &PreviousBusAction);
    file.bytes = static_cast<const char*>(bytes);
    file.size = static_cast<size_t>(status.st_size);
    return true;
}

bool MappedFileChanged(const MappedFile& file) {
    if (file.bytes == nullptr) {
        return false;
    }
    struct stat now = {};
    return Faulted != 0 || fstat(MappedDescriptor, &now) != 0 || !SameStatus(now, MappedStatus);
}

void UnmapFile(MappedFile& file) {
    if (file.bytes != nullptr) {
        munmap(const_cast<char*>(file.bytes), file.size);
        sigaction(SIGBUS, &PreviousBusAction, nullptr);
        close(MappedDescriptor);
        MappedDescriptor = -1;
        MappedStart = MappedEnd = 0;
    }
    file = {};
}

#endif
