// Output files under a temporary name until complete. The names of the files
// being written are kept in fixed slots, so that a signal handler can remove
// them without allocating.
#include "viewer/run/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Builds each output under a temporary name beside its target and renames it into place once it is
// complete, so a failed run leaves an existing target as it was. OutputBegin creates the temporary
// file; the writer then ends with OutputCommit or OutputCloseStream to keep the result, or
// OutputAbandon to drop it. While a file is unfinished its name sits in a slot, where
// RemoveUnfinishedOutputs finds it.
constexpr int SlotCount = 8;
constexpr size_t NameSize = 4096;

char UnfinishedNames[SlotCount][NameSize];
// Nonzero while the name beside it is in use; of this type because a signal handler may read it
// between two statements.
volatile std::sig_atomic_t UnfinishedUsed[SlotCount];
int TemporaryCounter = 0;

std::string Reason(int error) {
    return std::strerror(error);
}

// A symbolic link is written through, as opening the name would: the file
// that takes the new contents is the one it points to.
std::string TargetOf(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        const std::filesystem::path resolved = std::filesystem::canonical(path, error);
        if (!error) {
            return resolved.string();
        }
    }
    return path;
}

// Returns -1 both for a name that does not fit with its final zero (4095 characters at most) and
// when the slots are all taken. The flag is set last, with the fence holding the compiler to that
// order, so a handler never sees a half-copied name.
int TakeSlot(const std::string& name) {
    if (name.size() >= NameSize) {
        return -1;
    }
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (UnfinishedUsed[slot] == 0) {
            std::memcpy(UnfinishedNames[slot], name.c_str(), name.size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            UnfinishedUsed[slot] = 1;
            return slot;
        }
    }
    return -1;
}

void FreeSlot(int slot) {
    if (slot >= 0) {
        UnfinishedUsed[slot] = 0;
    }
}

} // namespace

// Goes through a real OutputBegin and drops the result, so the target itself is not changed. An
// empty string means that the output can be begun.
std::string OutputProblem(const std::string& path) {
    // Ctrl+C waits while the trial file exists, so that it never stays behind.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    OutputFile file;
    std::string reason;
    if (OutputBegin(path, file, reason)) {
        OutputAbandon(file);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return reason;
}

// Overwrites `file` without releasing what it held, so it must not belong to an output still under
// way.
bool OutputBegin(const std::string& path, OutputFile& file, std::string& reason) {
    file = OutputFile{};
    file.path = path;
    file.target = TargetOf(path);
    struct stat existing;
    const bool exists = stat(file.target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        reason = Reason(EISDIR);
        return false;
    }
    // An existing file that may not be written is not replaced either.
    if (exists && access(file.target.c_str(), W_OK) != 0) {
        reason = Reason(errno);
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = file.target + ".part-" + std::to_string(getpid()) + "-" +
                                      std::to_string(++TemporaryCounter);
        // The slot is taken before the file exists: a signal in between then finds the name,
        // whereas the other order could leave a file behind.
        const int slot = TakeSlot(temporary);
        if (slot < 0) {
            reason = Reason(temporary.size() >= NameSize ? ENAMETOOLONG : EMFILE);
            return false;
        }
        const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (descriptor < 0) {
            const int error = errno;
            FreeSlot(slot);
            if (error == EEXIST) {
                // The name is in use; the counter has moved on, so "out.png.part-77-1" is followed
                // by "out.png.part-77-2".
                continue;
            }
            reason = Reason(error);
            return false;
        }
        // A replaced file keeps its permissions.
        if (exists) {
            fchmod(descriptor, existing.st_mode & 07777);
        }
        file.temporary = temporary;
        file.descriptor = descriptor;
        file.slot = slot;
        return true;
    }
    reason = Reason(EEXIST);
    return false;
}

bool OutputCommit(OutputFile& file, std::string& reason) {
    // Both names are in the same folder, so the rename replaces the target in one step.
    if (std::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        reason = Reason(errno);
        OutputAbandon(file);
        return false;
    }
    FreeSlot(file.slot);
    file.slot = -1;
    file.temporary.clear();
    return true;
}

bool OutputCloseStream(OutputFile& file, FILE* stream, bool written, std::string& reason) {
    // errno is read before fflush and fclose can change it; the first error found is the one
    // reported.
    int error = written ? 0 : errno;
    if (std::fflush(stream) != 0 || std::ferror(stream) != 0) {
        written = false;
        error = error != 0 ? error : errno;
    }
    if (std::fclose(stream) != 0) {
        written = false;
        error = error != 0 ? error : errno;
    }
    if (!written) {
        reason = Reason(error != 0 ? error : EIO);
        OutputAbandon(file);
        return false;
    }
    return OutputCommit(file, reason);
}

// May be called again on the same file: each part is marked as released once it is done.
void OutputAbandon(OutputFile& file) {
    if (file.descriptor >= 0) {
        close(file.descriptor);
        file.descriptor = -1;
    }
    if (!file.temporary.empty()) {
        unlink(file.temporary.c_str());
        file.temporary.clear();
    }
    FreeSlot(file.slot);
    file.slot = -1;
}

// Uses only the fixed arrays and unlink, which a signal handler may call.
void RemoveUnfinishedOutputs() {
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (UnfinishedUsed[slot] != 0) {
            unlink(UnfinishedNames[slot]);
        }
    }
}
