/*
 * Serves bytes to readers that open by path, through descriptors kept in file-wide variables, and
 * makes a scratch folder on demand. The returned names point into static buffers. MemoryFile
 * reuses one descriptor, so its path stays the same while a later call replaces the contents
 * behind it.
 */
#include "fuzz/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

int InputFd = -1;
char InputPath[32] = {};
char ScratchName[32] = {};
int PipeFd = -1;
char PipePath[32] = {};

} // namespace

const char* MemoryFile(const uint8_t* data, size_t size) {
    if (InputFd < 0) {
        InputFd = memfd_create("fuzz-input", 0);
        if (InputFd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        std::snprintf(InputPath, sizeof InputPath, "/proc/self/fd/%d", InputFd);
    }
    // Emptying the file first drops the tail of a longer earlier input.
    if (ftruncate(InputFd, 0) != 0 ||
        (size > 0 && pwrite(InputFd, data, size, 0) != static_cast<ssize_t>(size))) {
        std::perror("memory file");
        std::abort();
    }
    return InputPath;
}

const char* PipeFile(const uint8_t* data, size_t size) {
    if (PipeFd >= 0) {
        close(PipeFd);
        PipeFd = -1;
    }
    int ends[2];
    if (pipe(ends) != 0) {
        std::perror("pipe");
        std::abort();
    }
    const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    // The bytes are written before anything reads them, so a larger input would block for ever;
    // 65536 is assumed when resizing fails.
    const bool fits = size <= static_cast<size_t>(capacity > 0 ? capacity : 65536);
    if (fits && size > 0 && write(ends[1], data, size) != static_cast<ssize_t>(size)) {
        std::perror("pipe");
        std::abort();
    }
    // The reader meets the end of the data only once no write end is open.
    close(ends[1]);
    if (!fits) {
        close(ends[0]);
        return nullptr;
    }
    PipeFd = ends[0];
    std::snprintf(PipePath, sizeof PipePath, "/proc/self/fd/%d", PipeFd);
    return PipePath;
}

const char* ScratchFolder() {
    if (ScratchName[0] == '\0') {
        // mkdtemp replaces the X's in place, so ScratchName then holds the real path.
        std::strcpy(ScratchName, "/tmp/terrview-fuzz-XXXXXX");
        if (mkdtemp(ScratchName) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(ScratchName, error);
        });
    }
    return ScratchName;
}
