// The output files' rules (output_file.h) and the slots of the unfinished ones.
#include "common/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "common/end_signals.h"
#include "common/port_note.h"

namespace {

// The unfinished outputs, for the end signals' handler: a temporary to remove,
// or a file written in place (through a descriptor of its own) to empty.
constexpr int SlotCount = 8;
constexpr size_t NameSize = PATH_MAX;
constexpr size_t NoteSize = PATH_MAX + 128;

struct UnfinishedOutput {
    char temporary[NameSize]; // "" when written in place
    int descriptor;           // in place: the file, to empty when it is a regular one
    bool regular;
    char note[NoteSize]; // what the clean-up says; "" for nothing
    size_t noteLength;
};

UnfinishedOutput Unfinished[SlotCount];
volatile std::sig_atomic_t SlotUsed[SlotCount];

const char LostContents[] = "written in place: its old contents are lost";

// How an output is written: the plan that OutputBegin carries out.
struct OutputPlan {
    std::string target;
    bool inPlace = false;
    bool regular = false; // the target is a regular file that exists
    bool exists = false;
    mode_t mode = 0;                      // of the finished file
    gid_t group = static_cast<gid_t>(-1); // -1: the user's
};

// The name the path's symbolic links lead to when they lead nowhere (or the
// path itself when it is none): a link relative to its own folder.
std::string WhereLinksLead(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return at;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(at.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof link) {
            return at;
        }
        const std::string next(link, static_cast<size_t>(length));
        const size_t slash = at.rfind('/');
        at = next[0] == '/' || slash == std::string::npos ? next : at.substr(0, slash + 1) + next;
    }
    return at;
}

mode_t CreationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Works out where and how the output goes; false with an error number when it
// cannot be written at all.
bool PlanOutput(const std::string& path, OutputPlan& plan, int& error) {
    plan = OutputPlan{};
    plan.mode = CreationMode();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            error = errno;
            return false;
        }
        // Nothing there, or a symbolic link that leads nowhere: the name it
        // gives is created.
        plan.target = WhereLinksLead(path);
        return true;
    }
    plan.exists = true;
    if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
        return false;
    }
    if (S_ISSOCK(info.st_mode)) {
        error = ENXIO; // what opening it would say
        return false;
    }
    if (access(path.c_str(), W_OK) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        // A device or a FIFO (also behind /proc/self/fd/N or /dev/stdout,
        // which only opening the name itself reaches).
        plan.target = path;
        plan.inPlace = true;
        plan.regular = false;
        return true;
    }
    plan.regular = true;
    char* resolved = realpath(path.c_str(), nullptr);
    plan.target = resolved != nullptr ? resolved : path;
    std::free(resolved);
    plan.mode = info.st_mode & 07777;
    plan.group = info.st_gid;
    plan.inPlace = info.st_nlink != 1 || info.st_uid != geteuid();
    return true;
}

// The folder part of a path, with its "/", and the name after it.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

int TakeSlot() {
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (SlotUsed[slot] == 0) {
            return slot;
        }
    }
    return -1;
}

void SetNote(UnfinishedOutput& unfinished, const std::string& text) {
    const size_t length = std::min(text.size(), NoteSize - 1);
    std::memcpy(unfinished.note, text.data(), length);
    unfinished.note[length] = '\0';
    unfinished.noteLength = length;
}

// Creates the temporary beside the target (with end signals held, so that a
// temporary never exists without its slot). -1 with errno when it cannot.
int CreateTemporary(const OutputPlan& plan, int slot, std::string& temporary) {
    std::string folder, name;
    SplitPath(plan.target, folder, name);
    if (name.empty() || name == "." || name == "..") {
        errno = EISDIR;
        return -1;
    }
    std::string pattern = folder + name + "." + ProgramName() + "-XXXXXX";
    if (pattern.size() >= NameSize) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        return -1;
    }
    UnfinishedOutput& unfinished = Unfinished[slot];
    std::memcpy(unfinished.temporary, pattern.c_str(), pattern.size() + 1);
    unfinished.descriptor = -1;
    unfinished.regular = false;
    SetNote(unfinished, "");
    std::atomic_signal_fence(std::memory_order_seq_cst);
    SlotUsed[slot] = 1;
    // mkstemp makes the file private; the output gets the permissions (and
    // the group, where the user may give it) of the file it replaces, or
    // those a new file gets.
    (void)fchmod(descriptor, plan.mode);
    if (plan.exists) {
        (void)fchown(descriptor, static_cast<uid_t>(-1), plan.group);
    }
    temporary = pattern;
    return descriptor;
}

// Opens the target itself; -1 with errno when it cannot.
int OpenInPlace(const OutputPlan& plan, int slot, const std::string& path) {
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (plan.regular ? O_TRUNC : 0) |
                      (plan.exists ? 0 : O_CREAT);
    const int descriptor = open(plan.target.c_str(), flags, 0666);
    if (descriptor < 0) {
        return -1;
    }
    struct stat info;
    const bool blockDevice = fstat(descriptor, &info) == 0 && S_ISBLK(info.st_mode);
    UnfinishedOutput& unfinished = Unfinished[slot];
    unfinished.temporary[0] = '\0';
    unfinished.regular = plan.regular;
    unfinished.descriptor = plan.regular ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1;
    SetNote(unfinished, plan.regular || blockDevice
                            ? std::string(ProgramName()) + ": " + path + ": " + LostContents + "\n"
                            : "");
    std::atomic_signal_fence(std::memory_order_seq_cst);
    SlotUsed[slot] = 1;
    return descriptor;
}

void FreeSlot(OutputFile& file) {
    if (file.slot < 0) {
        return;
    }
    SlotUsed[file.slot] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (Unfinished[file.slot].descriptor >= 0) {
        close(Unfinished[file.slot].descriptor);
        Unfinished[file.slot].descriptor = -1;
    }
    file.slot = -1;
}

// Closes what is open and removes the temporary; a file written in place over
// contents is emptied. True when old contents were lost.
bool GiveUp(OutputFile& file) {
    EndSignalsHeld held;
    if (file.descriptor >= 0) {
        close(file.descriptor);
        file.descriptor = -1;
    }
    if (!file.temporary.empty()) {
        unlink(file.temporary.c_str());
        file.temporary.clear();
    }
    const bool lost = file.slot >= 0 && file.overwrites;
    if (lost && Unfinished[file.slot].regular) {
        (void)ftruncate(Unfinished[file.slot].descriptor, 0);
    }
    FreeSlot(file);
    return lost;
}

} // namespace

bool OutputIsInput(const std::string& path, const std::vector<std::string>& inputs) {
    struct stat output;
    if (stat(path.c_str(), &output) != 0 || S_ISCHR(output.st_mode)) {
        return false;
    }
    for (const std::string& input : inputs) {
        struct stat info;
        if (stat(input.c_str(), &info) == 0 && info.st_dev == output.st_dev &&
            info.st_ino == output.st_ino) {
            return true;
        }
    }
    return false;
}

namespace {

// Carries out the plan: a temporary beside the target, else (planned so, or
// where its folder takes no temporary) the file itself. A trial creates the
// temporary only and opens no file in place, so that it changes nothing.
bool BeginPlanned(const std::string& path, OutputPlan& plan, OutputFile& file, std::string& reason,
                  bool trial) {
    file = OutputFile{};
    file.path = path;
    file.target = plan.target;
    EndSignalsHeld held;
    const int slot = TakeSlot();
    if (slot < 0) {
        reason = std::strerror(EMFILE);
        return false;
    }
    if (!plan.inPlace) {
        const int descriptor = CreateTemporary(plan, slot, file.temporary);
        if (descriptor >= 0) {
            file.descriptor = descriptor;
            file.slot = slot;
            return true;
        }
        const int error = errno;
        const bool folderRefuses = error == EACCES || error == EPERM || error == EROFS;
        if (!plan.exists || !folderRefuses) {
            reason = std::strerror(error);
            return false;
        }
        plan.inPlace = true;
    }
    file.inPlace = true;
    if (trial) {
        return true;
    }
    const int descriptor = OpenInPlace(plan, slot, path);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    file.descriptor = descriptor;
    file.slot = slot;
    file.overwrites = Unfinished[slot].noteLength > 0;
    return true;
}

} // namespace

std::string OutputProblem(const std::string& path, const std::vector<std::string>& inputs) {
    if (OutputIsInput(path, inputs)) {
        return "it is also an input";
    }
    OutputPlan plan;
    int error = 0;
    if (!PlanOutput(path, plan, error)) {
        return std::strerror(error);
    }
    OutputFile file;
    std::string reason;
    if (!BeginPlanned(path, plan, file, reason, true)) {
        return reason;
    }
    GiveUp(file);
    return "";
}

bool OutputBegin(const std::string& path, OutputFile& file, std::string& reason) {
    OutputPlan plan;
    int error = 0;
    if (!PlanOutput(path, plan, error)) {
        file = OutputFile{};
        reason = std::strerror(error);
        return false;
    }
    return BeginPlanned(path, plan, file, reason, false);
}

bool WriteAll(int descriptor, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = write(descriptor, bytes, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool OutputWrite(OutputFile& file, const char* bytes, size_t count) {
    return WriteAll(file.descriptor, bytes, count);
}

bool OutputCloseStream(OutputFile& file, FILE* stream, bool written, std::string& reason) {
    int error = written ? 0 : errno;
    if (std::fflush(stream) != 0 || std::ferror(stream) != 0) {
        written = false;
        error = error != 0 ? error : errno;
    }
    if (std::fclose(stream) != 0) {
        written = false;
        error = error != 0 ? error : errno;
    }
    file.descriptor = -1; // the stream closed it
    if (!written) {
        reason = OutputFailure(file, error != 0 ? error : EIO);
        return false;
    }
    return OutputCommit(file, reason);
}

bool OutputCommit(OutputFile& file, std::string& reason) {
    if (file.descriptor >= 0) {
        const int closed = close(file.descriptor);
        file.descriptor = -1;
        if (closed != 0) {
            reason = OutputFailure(file, errno);
            return false;
        }
    }
    if (!file.temporary.empty()) {
        EndSignalsHeld held;
        if (std::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
            reason = OutputFailure(file, errno);
            return false;
        }
        file.temporary.clear();
    }
    FreeSlot(file);
    return true;
}

bool OutputWholeFile(const std::string& path, const std::string& bytes, std::string& reason) {
    OutputFile file;
    if (!OutputBegin(path, file, reason)) {
        return false;
    }
    if (!OutputWrite(file, bytes.data(), bytes.size())) {
        reason = OutputFailure(file, errno);
        return false;
    }
    return OutputCommit(file, reason);
}

std::string OutputFailure(OutputFile& file, int error) {
    const bool lost = GiveUp(file);
    std::string reason = std::strerror(error);
    if (lost) {
        reason += std::string(" (") + LostContents + ")";
    }
    return reason;
}

void OutputAbandon(OutputFile& file) {
    if (GiveUp(file)) {
        PortNote("%s: %s", file.path.c_str(), LostContents);
    }
}

void RemoveUnfinishedOutputs() {
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (SlotUsed[slot] == 0) {
            continue;
        }
        SlotUsed[slot] = 0;
        UnfinishedOutput& unfinished = Unfinished[slot];
        if (unfinished.temporary[0] != '\0') {
            (void)unlink(unfinished.temporary);
            continue;
        }
        if (unfinished.regular && unfinished.descriptor >= 0) {
            (void)ftruncate(unfinished.descriptor, 0);
        }
        if (unfinished.noteLength > 0) {
            (void)write(STDERR_FILENO, unfinished.note, unfinished.noteLength);
        }
    }
}
