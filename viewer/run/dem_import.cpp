// Runs demconv in a child process (POSIX: posix_spawn, waitpid). While it runs,
// SIGINT and SIGTERM stop the child, remove the temporary file and end
// terrview by the signal's default action.
#include "viewer/run/dem_import.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The temporary file and the child, for the signal handler.
char TemporaryPath[4096];
volatile pid_t Child = 0;
struct sigaction PreviousInt, PreviousTerm;

int ImportedFd = -1;
std::string ImportedName; // "/dev/fd/N"

void OnImportSignal(int number) {
    if (Child > 0) {
        kill(Child, number);
        int status = 0;
        while (waitpid(Child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (TemporaryPath[0] != '\0') {
        unlink(TemporaryPath);
    }
    signal(number, SIG_DFL);
    raise(number);
}

void CatchImportSignals() {
    struct sigaction action = {};
    action.sa_handler = OnImportSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, nullptr, &PreviousInt);
    sigaction(SIGTERM, nullptr, &PreviousTerm);
    // A signal the program was started with ignored stays ignored.
    if (PreviousInt.sa_handler != SIG_IGN) {
        sigaction(SIGINT, &action, nullptr);
    }
    if (PreviousTerm.sa_handler != SIG_IGN) {
        sigaction(SIGTERM, &action, nullptr);
    }
}

void ReleaseImportSignals() {
    sigaction(SIGINT, &PreviousInt, nullptr);
    sigaction(SIGTERM, &PreviousTerm, nullptr);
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

// Runs demconv on the model into the temporary file; 0 when it wrote it.
int RunDemconv(const std::string& demconv) {
    std::string name = demconv;
    char quiet[] = "--quiet";
    char end[] = "--";
    char* childArguments[] = {name.data(),   quiet,  end, Options.demPath.data(),
                              TemporaryPath, nullptr};
    CatchImportSignals();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, demconv.c_str(), nullptr, nullptr, childArguments, environ);
    if (spawned != 0) {
        ReleaseImportSignals();
        return Refuse("cannot run " + demconv + ": " + std::strerror(spawned));
    }
    Child = pid;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Child = 0;
    ReleaseImportSignals();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return 0;
    }
    if (WIFSIGNALED(status)) {
        return Refuse(demconv + " ended by signal " + std::to_string(WTERMSIG(status)));
    }
    // demconv has said why.
    return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? Refuse("cannot run " + demconv) : 1;
}

} // namespace

int ImportDem(std::vector<char*>& arguments) {
    const std::string demconv = FindDemconv();
    if (demconv.empty()) {
        return Refuse("--dem needs the demconv program, which is neither beside terrview nor on "
                      "PATH");
    }
    const char* folder = std::getenv("TMPDIR");
    const std::string pattern =
        std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") +
        "/terrview-dem-XXXXXX.sem";
    if (pattern.size() >= sizeof TemporaryPath) {
        return Refuse("the temporary folder's name is too long");
    }
    std::memcpy(TemporaryPath, pattern.c_str(), pattern.size() + 1);
    const int placeholder = mkstemps(TemporaryPath, 4);
    if (placeholder < 0) {
        const std::string reason = std::strerror(errno);
        TemporaryPath[0] = '\0';
        return Refuse("cannot make a temporary file in " + pattern.substr(0, pattern.rfind('/')) +
                      ": " + reason);
    }
    close(placeholder);
    int status = RunDemconv(demconv);
    if (status == 0) {
        ImportedFd = open(TemporaryPath, O_RDONLY);
        if (ImportedFd < 0) {
            status = Refuse(std::string("cannot read the imported map ") + TemporaryPath + ": " +
                            std::strerror(errno));
        }
    }
    unlink(TemporaryPath);
    TemporaryPath[0] = '\0';
    if (status != 0) {
        return status;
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
