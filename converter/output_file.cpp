// The output file: temporary name and rename, the buffer, checked writes.
#include "converter/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "converter/interruption.h"

// The buffer that the records and fields are formatted into.
static constexpr size_t OutputBufferSize = 1 << 20;

// The file a path stands for when a temporary can replace it: the path itself
// when nothing is there yet, the file (or a symbolic link's target) when it is
// a regular file that only this name leads to, that this user owns and may
// write. Empty when the file must be written in place. mode and group receive
// the permissions and group the finished file gets (group -1: the user's).
static std::string ReplaceableTarget(const char* path, mode_t& mode, gid_t& group) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask; // what creating the file would give it
    group = static_cast<gid_t>(-1);
    struct stat info;
    if (lstat(path, &info) != 0) {
        return errno == ENOENT ? path : "";
    }
    std::string target = path;
    if (S_ISLNK(info.st_mode)) {
        char* resolved = realpath(path, nullptr);
        if (resolved == nullptr) {
            return ""; // a link that leads nowhere: opening it creates its target
        }
        target = resolved;
        std::free(resolved);
        if (stat(target.c_str(), &info) != 0) {
            return "";
        }
    }
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_uid != geteuid() ||
        access(target.c_str(), W_OK) != 0) {
        return "";
    }
    mode = info.st_mode & 07777;
    group = info.st_gid;
    return target;
}

// Creates the temporary NAME.gridconv-XXXXXX beside target; -1 when it cannot.
static int CreateTemporary(const std::string& target, mode_t mode, gid_t group,
                           std::string& tempPath) {
    const size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return -1;
    }
    std::vector<char> pattern(target.begin(), target.end());
    const char suffix[] = ".gridconv-XXXXXX";
    pattern.insert(pattern.end(), suffix, suffix + sizeof suffix); // with its NUL
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        return -1;
    }
    tempPath = pattern.data();
    (void)fchown(fd, static_cast<uid_t>(-1), group); // may fail: the user's group stays
    (void)fchmod(fd, mode);
    return fd;
}

bool OpenOutputFile(OutputFile& output, const char* path) {
    output.failed = false;
    output.used = 0;
    output.tempPath.clear();
    mode_t mode = 0;
    gid_t group = 0;
    output.path = ReplaceableTarget(path, mode, group);
    output.fd = -1;
    if (!output.path.empty()) {
        output.fd = CreateTemporary(output.path, mode, group, output.tempPath);
    }
    if (output.fd < 0) {
        output.path = path;
        output.tempPath.clear();
        output.fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    }
    if (output.fd < 0) {
        return false;
    }
    output.buffer.resize(OutputBufferSize);
    const bool inPlace = output.tempPath.empty();
    SetUnfinishedOutput(inPlace ? output.path.c_str() : output.tempPath.c_str(), output.fd,
                        !inPlace);
    return true;
}

void FlushOutput(OutputFile& output) {
    // Every megabyte written is a point where a signal ends the run.
    StopIfInterrupted();
    const char* at = output.buffer.data();
    size_t left = output.used;
    output.used = 0;
    while (left > 0 && !output.failed) {
        const ssize_t n = write(output.fd, at, left);
        if (n < 0 && errno == EINTR) {
            StopIfInterrupted();
            continue;
        }
        if (n <= 0) {
            output.failed = true;
            break;
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
}

void WriteOutput(OutputFile& output, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        char* space = OutputSpace(output, 2);
        if (*p == '\n') {
            space[0] = '\r';
            space[1] = '\n';
            output.used += 2;
        } else {
            space[0] = *p;
            output.used += 1;
        }
    }
}

bool CloseOutputFile(OutputFile& output) {
    if (output.fd < 0) {
        return !output.failed;
    }
    FlushOutput(output);
    // A run interrupted at any point ends here at the latest, before its output
    // gets its name.
    StopIfInterrupted();
    SetUnfinishedOutput("", -1, false);
    if (close(output.fd) != 0) {
        output.failed = true;
    }
    output.fd = -1;
    if (!output.tempPath.empty()) {
        if (!output.failed && rename(output.tempPath.c_str(), output.path.c_str()) != 0) {
            output.failed = true;
        }
        if (output.failed) {
            (void)unlink(output.tempPath.c_str());
        }
    }
    return !output.failed;
}

void DiscardOutputFile(OutputFile& output) {
    if (output.fd < 0) {
        return;
    }
    SetUnfinishedOutput("", -1, false);
    if (output.tempPath.empty()) {
        (void)ftruncate(output.fd, 0);
    } else {
        (void)unlink(output.tempPath.c_str());
    }
    (void)close(output.fd);
    output.fd = -1;
}

bool SameFileOnDisk(const char* pathA, const char* pathB) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(pathA, pathB, error);
    return !error && same;
}
