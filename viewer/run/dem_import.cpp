// Runs demconv in a child process (POSIX: fork, exec, a pipe for the map).
// While it runs, SIGINT, SIGTERM, SIGHUP and SIGQUIT stop the child (asked
// first, then made to) and end terrview by the signal's default action.
#include "viewer/run/dem_import.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/run/options.h"

int RefuseDemBesideMap(const std::vector<char*>& arguments) {
    if (arguments.size() >= 2 && arguments[1][0] != '/' && arguments[1][0] != '-') {
        std::fprintf(stderr, "terrview: --dem %s takes the place of MAPFILE %s: give one of them\n",
                     Options.demPath.c_str(), arguments[1]);
        return 2;
    }
    return -1;
}

#ifdef __EMSCRIPTEN__

int ImportDem(std::vector<char*>&) {
    std::fprintf(stderr, "terrview: --dem is not available here (it runs the demconv program)\n");
    return 2;
}

void CloseImportedDem() {}

#else

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/mman.h>
#include <sys/prctl.h>
#endif

namespace {

// The child while it runs, and the signal that came meanwhile (0: none).
pid_t Child = 0;
volatile sig_atomic_t ImportSignal = 0;
constexpr int ImportSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t ImportSignalCount = sizeof ImportSignals / sizeof ImportSignals[0];
struct sigaction PreviousActions[ImportSignalCount];

int ImportedFd = -1;
std::string ImportedName; // "/dev/fd/N"

void OnImportSignal(int number) {
    ImportSignal = number;
}

void CatchImportSignals() {
    struct sigaction action = {};
    action.sa_handler = OnImportSignal;
    sigemptyset(&action.sa_mask);
    ImportSignal = 0;
    for (size_t i = 0; i < ImportSignalCount; ++i) {
        sigaction(ImportSignals[i], nullptr, &PreviousActions[i]);
        // A signal the program was started with ignored stays ignored.
        if (PreviousActions[i].sa_handler != SIG_IGN) {
            sigaction(ImportSignals[i], &action, nullptr);
        }
    }
}

void ReleaseImportSignals() {
    for (size_t i = 0; i < ImportSignalCount; ++i) {
        sigaction(ImportSignals[i], &PreviousActions[i], nullptr);
    }
}

// Waits up to `milliseconds` for the child to end; true when it has.
bool ChildEnded(int milliseconds, int& status) {
    for (int waited = 0;; waited += 10) {
        const pid_t ended = waitpid(Child, &status, WNOHANG);
        if (ended == Child || (ended < 0 && errno != EINTR)) {
            return true;
        }
        if (waited >= milliseconds) {
            return false;
        }
        usleep(10000);
    }
}

// After a signal: the child is asked to stop, then made to (it may ignore
// the request), and terrview ends by the signal's default action.
[[noreturn]] void EndBySignal(int number) {
    int status = 0;
    kill(Child, SIGTERM);
    if (!ChildEnded(2000, status)) {
        kill(Child, SIGKILL);
        while (waitpid(Child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ReleaseImportSignals();
    signal(number, SIG_DFL);
    raise(number);
    _exit(128 + number);
}

// A file with no name that the loader opens by /dev/fd/N: it is gone with
// terrview, on every path.
int NamelessFile() {
#ifdef __linux__
    const int memory = memfd_create("terrview-dem", MFD_CLOEXEC);
    if (memory >= 0) {
        return memory;
    }
#endif
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") +
                       "/terrview-dem-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd >= 0) {
        unlink(path.c_str());
    }
    return fd;
}

bool IsProgram(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The demconv beside terrview's own executable, else the first on PATH; "" when none.
std::string FindDemconv() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string beside(self, static_cast<size_t>(length));
        beside = beside.substr(0, beside.rfind('/') + 1) + "demconv";
        if (IsProgram(beside)) {
            return beside;
        }
    }
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::string candidate = (folder.empty() ? "." : folder) + "/demconv";
        if (IsProgram(candidate)) {
            return candidate;
        }
    }
    return "";
}

int Refuse(const std::string& message) {
    std::fprintf(stderr, "terrview: %s\n", message.c_str());
    return 1;
}

// Runs demconv on the model, its mesh map file coming through a pipe into
// `map`; 0 when it wrote it. The child ends with terrview (Linux: the parent's
// death signal), so no import goes on without it, and nothing is on disk.
int RunDemconv(const std::string& demconv, int map) {
    std::vector<std::string> words = {demconv, "--quiet"};
    words.insert(words.end(), Options.demOptions.begin(), Options.demOptions.end());
    words.insert(words.end(), {"--", Options.demPath, "-"});
    std::vector<char*> childArguments;
    for (std::string& word : words) {
        childArguments.push_back(word.data());
    }
    childArguments.push_back(nullptr);
    int ends[2];
    if (pipe(ends) != 0) {
        return Refuse("cannot run " + demconv + ": " + std::strerror(errno));
    }
    CatchImportSignals();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        if (getppid() != parent) {
            _exit(127);
        }
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        execv(demconv.c_str(), childArguments.data());
        _exit(127);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        ReleaseImportSignals();
        return Refuse("cannot run " + demconv + ": " + std::strerror(errno));
    }
    Child = pid;
    bool written = true;
    char block[1 << 16];
    for (;;) {
        if (ImportSignal != 0) {
            close(ends[0]);
            EndBySignal(ImportSignal);
        }
        pollfd ready = {ends[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = read(ends[0], block, sizeof block);
        if (n == 0 || (n < 0 && errno != EINTR)) {
            break;
        }
        for (ssize_t at = 0; n > 0 && at < n && written;) {
            const ssize_t put = write(map, block + at, static_cast<size_t>(n - at));
            written = put > 0 || (put < 0 && errno == EINTR);
            at += put > 0 ? put : 0;
        }
    }
    close(ends[0]);
    int status = 0;
    while (!ChildEnded(100, status)) {
        if (ImportSignal != 0) {
            EndBySignal(ImportSignal);
        }
    }
    Child = 0;
    ReleaseImportSignals();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return written ? 0 : Refuse("cannot hold the imported map");
    }
    if (WIFSIGNALED(status)) {
        return Refuse(demconv + " ended by signal " + std::to_string(WTERMSIG(status)));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        return Refuse("cannot run " + demconv);
    }
    // demconv has said why: a failure (1), or a misused window option (2).
    return WIFEXITED(status) && WEXITSTATUS(status) == 2 ? 2 : 1;
}

} // namespace

int ImportDem(std::vector<char*>& arguments) {
    const std::string demconv = FindDemconv();
    if (demconv.empty()) {
        return Refuse("--dem needs the demconv program, which is neither beside terrview nor on "
                      "PATH");
    }
    ImportedFd = NamelessFile();
    if (ImportedFd < 0) {
        return Refuse(std::string("cannot make a file for the imported map: ") +
                      std::strerror(errno));
    }
    const int status = RunDemconv(demconv, ImportedFd);
    if (status != 0 || lseek(ImportedFd, 0, SEEK_SET) != 0) {
        CloseImportedDem();
        return status != 0 ? status : Refuse("cannot read the imported map back");
    }
    ImportedName = "/dev/fd/" + std::to_string(ImportedFd);
    arguments.insert(arguments.begin() + 1, ImportedName.data());
    return -1;
}

void CloseImportedDem() {
    if (ImportedFd >= 0) {
        close(ImportedFd);
        ImportedFd = -1;
    }
}

#endif
