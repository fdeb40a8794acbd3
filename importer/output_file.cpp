/*
 * Replaces the output file in one step by way of a temporary file beside it. CreateTemporaryOutput
 * must succeed first; CommitTemporaryOutput then writes and renames, or DiscardTemporaryOutput
 * gives up. They share the path, descriptor and final name below, so there is one output at a
 * time, and an empty path means that no temporary file exists. The signal handler reads that path,
 * hence the blocking of signals around changes to it.
 */
#include "importer/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The temporary file's path for the signal handler (empty when there is none),
// the descriptor it is open on, and the output path it becomes.
static char TemporaryPath[4096];
static int TemporaryFd = -1;
static std::string FinalPath;

static void RemoveAndExit(int signal) {
    if (TemporaryPath[0] != '\0') {
        unlink(TemporaryPath);
    }
    _exit(128 + signal);
}

void RemoveTemporaryOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveAndExit;
    sigemptyset(&action.sa_mask);
    // Each signal also holds off the other while the handler runs.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Holds SIGINT and SIGTERM off while the temporary file's name changes.
struct SignalsHeld {
    sigset_t previous;
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigprocmask(SIG_BLOCK, &held, &previous);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

bool CreateTemporaryOutput(const std::string& path, std::string& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = "it is a folder";
        return false;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string pattern = folder + "." + name + ".demconv-XXXXXX";
    if (pattern.size() >= sizeof TemporaryPath) {
        error = "the path is too long";
        return false;
    }
    SignalsHeld held;
    // Signals are already held here, so the handler cannot see the pattern while mkstemp is still
    // filling in its last six characters.
    std::memcpy(TemporaryPath, pattern.c_str(), pattern.size() + 1);
    TemporaryFd = mkstemp(TemporaryPath);
    if (TemporaryFd < 0) {
        error = std::strerror(errno);
        TemporaryPath[0] = '\0';
        return false;
    }
    // mkstemp makes the file private; the output gets the usual permissions.
    const mode_t mask = umask(0);
    // umask can be read only by setting it, so the old mask is put back at once. A mask of 022
    // gives the file mode 0644.
    umask(mask);
    fchmod(TemporaryFd, 0666 & ~mask);
    FinalPath = path;
    return true;
}

std::string TemporaryOutputPath() {
    return TemporaryPath;
}

bool CommitTemporaryOutput(const std::string& text, std::string& error) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(TemporaryFd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is reported as a full disk. The reason is
            // saved before the discard, whose own calls can change errno.
            error = std::strerror(n < 0 ? errno : ENOSPC);
            DiscardTemporaryOutput();
            return false;
        }
        written += static_cast<size_t>(n);
    }
    if (close(TemporaryFd) != 0) {
        // Marked closed even though close failed, so that the discard does not close the same
        // number again.
        TemporaryFd = -1;
        error = std::strerror(errno);
        DiscardTemporaryOutput();
        return false;
    }
    TemporaryFd = -1;
    SignalsHeld held;
    // Both names lie in one folder, so the rename swaps the file in without copying. The path is
    // emptied before signals are let through, so the handler cannot unlink a name that has passed
    // on.
    if (std::rename(TemporaryPath, FinalPath.c_str()) != 0) {
        error = std::strerror(errno);
        unlink(TemporaryPath);
        TemporaryPath[0] = '\0';
        return false;
    }
    TemporaryPath[0] = '\0';
    return true;
}

void DiscardTemporaryOutput() {
    SignalsHeld held;
    if (TemporaryFd >= 0) {
        close(TemporaryFd);
        TemporaryFd = -1;
    }
    if (TemporaryPath[0] != '\0') {
        unlink(TemporaryPath);
        TemporaryPath[0] = '\0';
    }
}

bool SameFileOnDisk(const std::string& pathA, const std::string& pathB) {
    struct stat a {
    }, b{};
    // False when either path cannot be examined, as with an output that does not exist yet.
    return stat(pathA.c_str(), &a) == 0 && stat(pathB.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}
