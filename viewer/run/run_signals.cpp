// The handler only notes the signal; the frame boundary turns the note into
// an Esc press. A second signal cannot wait for that: it removes the
// temporary files of the outputs being written and ends the program with the
// signal's own default action.
#include "viewer/run/run_signals.h"

#include <signal.h>

#include "viewer/run/output_file.h"

namespace {

volatile sig_atomic_t CaughtSignal = 0;
bool Installed = false;

void OnRunSignal(int number) {
    if (CaughtSignal == 0) {
        CaughtSignal = number;
        return;
    }
    RemoveUnfinishedOutputs();
    signal(number, SIG_DFL);
    raise(number); // delivered as soon as this handler returns
}

// A signal the program was started with ignored (a background job's SIGINT)
// stays ignored.
void SetHandler(int number, void (*handler)(int)) {
    struct sigaction previous = {};
    sigaction(number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(number, &action, nullptr);
}

void SetHandlers(void (*handler)(int)) {
    SetHandler(SIGINT, handler);
    SetHandler(SIGTERM, handler);
}

} // namespace

void CatchRunSignals() {
    CaughtSignal = 0;
    SetHandlers(OnRunSignal);
    Installed = true;
}

int RunSignal() {
    return CaughtSignal;
}

void ReleaseRunSignals() {
    if (Installed) {
        SetHandlers(SIG_DFL);
        Installed = false;
    }
    CaughtSignal = 0;
}
