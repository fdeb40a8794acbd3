// The handlers of the end signals. They use only async-signal-safe calls:
// RemoveUnfinishedOutputs (unlink, ftruncate, write) and _exit.
#include "common/end_signals.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/output_file.h"

namespace {

volatile sig_atomic_t Caught = 0;
volatile sig_atomic_t EndAtOnce = 0;
bool Installed = false;
struct sigaction Started[sizeof EndSignals / sizeof EndSignals[0]];

void OnEndSignal(int number) {
    // With IsNoted the first signal is stored here for the program to act on. A second one,
    // whatever its number, finds Caught set and goes on to clean up and exit.
    if (Caught == 0 && EndAtOnce == 0) {
        Caught = number;
        return;
    }
    RemoveUnfinishedOutputs();
    _exit(128 + number);
}

} // namespace

void CatchEndSignals(FirstEndSignal first) {
    // Puts back the handlers of an earlier call first; otherwise Started would record OnEndSignal
    // itself as the handling to return to.
    ReleaseEndSignals();
    EndAtOnce = first == FirstEndSignal::EndsAtOnce ? 1 : 0;
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : EndSignals) {
        // Blocking the other end signals while the handler runs keeps its clean-up from being
        // entered twice.
        sigaddset(&action.sa_mask, number);
    }
    action.sa_flags = 0; // no SA_RESTART
    for (size_t i = 0; i < sizeof EndSignals / sizeof EndSignals[0]; ++i) {
        sigaction(EndSignals[i], nullptr, &Started[i]);
        if (Started[i].sa_handler != SIG_IGN) {
            sigaction(EndSignals[i], &action, nullptr);
        }
    }
    Installed = true;
}

int EndSignal() {
    return Caught;
}

void StopIfEndSignal() {
    if (Caught == 0) {
        return;
    }
    RemoveUnfinishedOutputs();
    std::fflush(stdout);
    std::exit(128 + Caught);
}

void ReleaseEndSignals() {
    if (Installed) {
        for (size_t i = 0; i < sizeof EndSignals / sizeof EndSignals[0]; ++i) {
            sigaction(EndSignals[i], &Started[i], nullptr);
        }
        Installed = false;
    }
    Caught = 0;
}

EndSignalsHeld::EndSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int number : EndSignals) {
        sigaddset(&held, number);
    }
    // The old mask is saved rather than assumed empty, so a nested holder's destructor leaves the
    // signals blocked for the outer one.
    sigprocmask(SIG_BLOCK, &held, &previous);
}

EndSignalsHeld::~EndSignalsHeld() {
    // A signal that arrived meanwhile is still pending and reaches its handler here.
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}
