// SIGINT and SIGTERM: the signal handler and the clean end of an interrupted run.
#include "converter/interruption.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <unistd.h>

static volatile sig_atomic_t CaughtSignal = 0;

// The unfinished output, kept where the handler can reach it without allocating.
static char UnfinishedPath[PATH_MAX];
static volatile sig_atomic_t UnfinishedFd = -1;
static volatile sig_atomic_t UnfinishedRemovable = 0;

// Only async-signal-safe calls: unlink and ftruncate.
static void RemoveUnfinishedOutput() {
    if (UnfinishedFd < 0) {
        return;
    }
    if (UnfinishedRemovable) {
        (void)unlink(UnfinishedPath);
    } else {
        (void)ftruncate(UnfinishedFd, 0);
    }
}

static void OnInterruption(int signal) {
    if (CaughtSignal != 0) {
        RemoveUnfinishedOutput();
        _exit(128 + signal);
    }
    CaughtSignal = signal;
}

void CatchInterruptions() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocked read or write returns EINTR
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int InterruptionSignal() {
    return CaughtSignal;
}

void SetUnfinishedOutput(const char* path, int fd, bool removable) {
    // The handler must never see a path half copied.
    UnfinishedFd = -1;
    if (fd < 0 || std::strlen(path) >= sizeof UnfinishedPath) {
        return;
    }
    std::strcpy(UnfinishedPath, path);
    UnfinishedRemovable = removable ? 1 : 0;
    UnfinishedFd = fd;
}

void StopIfInterrupted() {
    if (CaughtSignal == 0) {
        return;
    }
    RemoveUnfinishedOutput();
    std::fflush(stdout);
    std::exit(128 + CaughtSignal);
}
