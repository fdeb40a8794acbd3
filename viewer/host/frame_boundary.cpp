// The frame boundary and the run around it: what HostCheckFiles checks before
// the map is loaded and HostPrepare before the mode is set, the input, timer
// ticks, screen, script and pacing of every boundary (where a caught signal
// becomes Esc), and what HostFinish writes at the end.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/end_signals.h"
#include "common/output_file.h"
#include "common/port_note.h"
#include "viewer/host/back_end.h"
#include "viewer/host/host.h"
#include "viewer/host/host_testing.h"
#include "viewer/pc/keys.h"
#include "viewer/pc/machine.h"
#include "viewer/run/gif_writer.h"
#include "viewer/run/input_script.h"
#include "viewer/run/options.h"
#include "viewer/run/png_writer.h"
#include "viewer/run/record_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t TimerInputHz = 1193182; // the timer's input clock; it ticks every 65,536

// The frame boundary's state at the start of a run: no boundary yet, no back
// end chosen, no script loaded.
struct BoundaryState {
    int64_t BoundaryCount = 0; // boundaries so far; the current one during FrameBoundary
    int64_t TicksDelivered = 0;
    const BackEnd* Screen = nullptr; // HostPrepare's choice: the window or headless
    bool VirtualClock = false;
    Clock::time_point ClockStart = {};
    Clock::time_point PaceStart = {}; // the pacing: frame PaceFrames + k is due at k / fps
    int64_t PaceFrames = 0;
    std::vector<ScriptCommand> Script;
    size_t ScriptNext = 0;
    bool ScriptRunning = false;
    int64_t FramesToWait = 0;
    bool EscHeld = false;      // Esc is down, by the input or by the run's end
    bool OutputFailed = false; // a file could not be written during the run
    bool FilesChecked = false; // HostCheckFiles has run
    std::vector<InputEvent> WindowInput;
};

BoundaryState Boundary;

void Complain(const std::string& message) {
    PortNote("%s", message.c_str());
}

// Input of the run goes into the recording; the Esc that ends a run (the
// script's end, --frames, a closed window) does not, since playing the
// recording back ends it the same way at the same boundary.
void Deliver(const InputEvent& event, bool recorded = true) {
    if (recorded) {
        RecordInput(event, Boundary.BoundaryCount);
    }
    switch (event.kind) {
    case InputKind::Key:
        if (event.prefix == 0 && event.code == ScanEsc) {
            Boundary.EscHeld = event.down;
        }
        if (event.prefix != 0) {
            MachineKeyboardByte(event.prefix);
        }
        MachineKeyboardByte(event.down ? event.code
                                       : static_cast<uint8_t>(event.code | ScanReleaseBit));
        break;
    case InputKind::Motion:
        MachineMouseMotion(event.dx, event.dy);
        break;
    case InputKind::Button:
        MachineMouseButton(event.button, event.down);
        break;
    }
}

void DeliverKey(uint8_t prefix, uint8_t code, bool down, bool recorded = true) {
    InputEvent event;
    event.kind = InputKind::Key;
    event.prefix = prefix;
    event.code = code;
    event.down = down;
    Deliver(event, recorded);
}

// The run's end: Esc goes down and stays down; a held Esc stays as it is.
void PressEsc() {
    if (!Boundary.EscHeld) {
        DeliverKey(0, ScanEsc, true, false);
    }
}

int32_t ClockFps() {
    return Options.fps > 0 ? Options.fps : 60;
}

// Ticks due by this boundary, on the virtual clock or by real time.
int64_t TicksDue() {
    if (Boundary.VirtualClock) {
        return Boundary.BoundaryCount * TimerInputHz / (65536 * static_cast<int64_t>(ClockFps()));
    }
    // Microseconds keep the product in 64 bits for some 89 days of running.
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Boundary.ClockStart)
            .count();
    return elapsed * TimerInputHz / (int64_t{65536} * 1000000);
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
    return "cannot write " + path + ": " + reason;
}

void WriteScreenshot(const std::string& path, const uint8_t* pixels, const uint8_t* dac) {
    std::string reason;
    if (!WritePng(path, pixels, dac, reason)) {
        Complain(CannotWrite(path, reason));
        Boundary.OutputFailed = true;
    }
}

// Runs script commands until one says to wait for frames or the script ends.
void RunScript() {
    while (Boundary.ScriptRunning && Boundary.FramesToWait == 0) {
        if (Boundary.ScriptNext == Boundary.Script.size()) {
            // The script's end presses Esc as a `press Esc` would, also when
            // the script already holds it.
            Boundary.ScriptRunning = false;
            DeliverKey(0, ScanEsc, true, false);
            return;
        }
        const ScriptCommand& command = Boundary.Script[Boundary.ScriptNext++];
        switch (command.op) {
        case ScriptOp::Press:
        case ScriptOp::Release:
            DeliverKey(command.prefix, command.code, command.op == ScriptOp::Press);
            break;
        case ScriptOp::Frames:
            Boundary.FramesToWait = command.first;
            break;
        case ScriptOp::Mouse: {
            InputEvent event;
            event.kind = InputKind::Motion;
            event.dx = static_cast<int16_t>(command.first);
            event.dy = static_cast<int16_t>(command.second);
            Deliver(event);
            break;
        }
        case ScriptOp::Button: {
            InputEvent event;
            event.kind = InputKind::Button;
            event.button = command.first;
            event.down = command.second != 0;
            Deliver(event);
            break;
        }
        case ScriptOp::Screenshot:
            WriteScreenshot(command.fileName, Machine.VgaScreen, Machine.DacLevels);
            break;
        case ScriptOp::Quit:
            Boundary.ScriptNext = Boundary.Script.size();
            break;
        }
    }
}

// Waits until this boundary's time. A loop that has fallen more than a tenth
// of a second behind starts its schedule again rather than racing to catch up.
void Pace() {
    const auto due = Boundary.PaceStart +
                     std::chrono::nanoseconds((Boundary.BoundaryCount - Boundary.PaceFrames) *
                                              1000000000 / Options.fps);
    const auto now = Clock::now();
    if (now > due + std::chrono::milliseconds(100)) {
        Boundary.PaceStart = now;
        Boundary.PaceFrames = Boundary.BoundaryCount;
        WindowWait(now, true);
        return;
    }
    WindowWait(due, true);
}

// A failure before the mode is set: the message, and nothing left open or
// half made. The status is that of a failure of the work (1).
int Refuse(const std::string& message) {
    Complain(message);
    GifAbandon();
    RecordAbandon();
    if (Boundary.Screen != nullptr) {
        Boundary.Screen->stop();
        Boundary.Screen = nullptr;
    }
    ReleaseEndSignals();
    return 1;
}

// The screen opens for mode 13h and closes for any other mode.
void VideoModeChanged() {
    if (Boundary.Screen != nullptr) {
        Boundary.Screen->modeChanged(Machine.VideoMode == GraphicsVideoMode);
    }
}

} // namespace

void HostResetMachine() {
    Machine = {};
    SetTerminalMidLine(false);
    Options = {};
    Boundary = {};
    ReleaseEndSignals();
}

int HostCheckFiles(const std::vector<std::string>& programInputs) {
    // With --dem this runs before the import and again before the load: the
    // script is read the first time only (one from a pipe would be empty the
    // second time), the outputs are checked against the inputs both times.
    const bool scriptRead = Boundary.FilesChecked && !Options.scriptPath.empty();
    Boundary.FilesChecked = true;
    // No output may be one of the files the run reads.
    std::vector<std::string> inputs = programInputs;
    for (const std::string* path : {&Options.scriptPath, &Options.demPath}) {
        if (!path->empty()) {
            inputs.push_back(*path);
        }
    }
    if (!Options.scriptPath.empty()) {
        std::string error;
        if (!scriptRead && !LoadScript(Options.scriptPath, Boundary.Script, error)) {
            return Refuse(error);
        }
        Boundary.ScriptRunning = true;
        for (const ScriptCommand& command : Boundary.Script) {
            const std::string problem =
                command.op == ScriptOp::Screenshot ? OutputProblem(command.fileName, inputs) : "";
            if (!problem.empty()) {
                return Refuse(CannotWrite(command.fileName, problem) + " (" + Options.scriptPath +
                              ":" + std::to_string(command.line) + ")");
            }
        }
    }
    for (const std::string* path :
         {&Options.screenshotPath, &Options.gifPath, &Options.recordPath}) {
        const std::string problem = path->empty() ? "" : OutputProblem(*path, inputs);
        if (!problem.empty()) {
            return Refuse(CannotWrite(*path, problem));
        }
    }
    return 0;
}

int HostPrepare() {
    if (!Boundary.FilesChecked) {
        const int checked = HostCheckFiles({});
        if (checked != 0) {
            return checked;
        }
    }
    const BackEnd& screen = Options.headless ? HeadlessBackEnd : WindowBackEnd;
    std::string reason;
    if (!screen.start(reason)) {
        return Refuse("cannot open a window (" + reason +
                      "); without a display, run with --headless and --script or --frames");
    }
    Boundary.Screen = &screen;
    MachineSetVideoModeListener(VideoModeChanged);
    // From here on, an interrupted run ends as Esc ends it.
    CatchEndSignals(FirstEndSignal::IsNoted);
    if (!Options.gifPath.empty() && !GifOpen(Options.gifPath, Options.fps, reason)) {
        return Refuse(CannotWrite(Options.gifPath, reason));
    }
    if (!Options.recordPath.empty() && !RecordOpen(Options.recordPath, reason)) {
        return Refuse(CannotWrite(Options.recordPath, reason));
    }
    Boundary.VirtualClock = Options.headless || !Options.scriptPath.empty();
    Boundary.ClockStart = Clock::now();
    Boundary.PaceStart = Boundary.ClockStart;
    Boundary.PaceFrames = 0;
    return 0;
}

void FrameBoundary() {
    ++Boundary.BoundaryCount;

    // Input since the last boundary. While a script plays, it alone gives the
    // input, so that a window run shows what a headless run shows.
    WindowRequests requests;
    Boundary.WindowInput.clear();
    Boundary.Screen->pollInput(Boundary.WindowInput, requests);
    if (Options.scriptPath.empty()) {
        for (const InputEvent& event : Boundary.WindowInput) {
            Deliver(event);
        }
    }
    if (requests.closed) {
        PressEsc();
    }

    const int64_t due = TicksDue();
    while (Boundary.TicksDelivered < due) {
        ++Boundary.TicksDelivered;
        MachineTimerTick();
    }

    KeepShownScreen();
    Boundary.Screen->show(Machine.VgaScreen, Machine.DacLevels);
    GifAddFrame(Machine.VgaScreen, Machine.DacLevels);
    if (requests.screenshot) {
        // The window's screenshot key: the screen just shown, in the next
        // free file; a failure is told and the run goes on.
        const std::string name = NextScreenshotName("");
        if (name.empty()) {
            Complain("cannot write terrview-NNNN.png: terrview-0001.png to terrview-9999.png "
                     "are all taken");
            Boundary.OutputFailed = true;
        } else {
            WriteScreenshot(name, Machine.ShownScreen, Machine.ShownDac);
        }
    }

    if (Boundary.ScriptRunning) {
        if (Boundary.FramesToWait > 0) {
            --Boundary.FramesToWait;
        }
        RunScript();
    }
    if (Options.frames >= 0 && Boundary.BoundaryCount >= Options.frames) {
        PressEsc();
    }
    // An end signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE): this boundary
    // ends the run as Esc would.
    if (EndSignal() != 0) {
        PressEsc();
    }

    if (Boundary.Screen->waits) {
        if (Options.fps > 0) {
            Pace();
        } else {
            WindowWait(Clock::now(), false);
        }
    }
}

int HostFinish() {
    int status = Boundary.OutputFailed ? 1 : 0;
    if (!Options.screenshotPath.empty()) {
        const bool shown = Machine.ScreenShown;
        WriteScreenshot(Options.screenshotPath, shown ? Machine.ShownScreen : Machine.VgaScreen,
                        shown ? Machine.ShownDac : Machine.DacLevels);
        status = Boundary.OutputFailed ? 1 : status;
    }
    std::string reason;
    if (!GifClose(reason)) {
        Complain(CannotWrite(Options.gifPath, reason));
        status = 1;
    }
    if (!RecordClose(Boundary.BoundaryCount, reason)) {
        Complain(CannotWrite(Options.recordPath, reason));
        status = 1;
    }
    if (Boundary.Screen != nullptr) {
        Boundary.Screen->stop();
        Boundary.Screen = nullptr;
    }
    // An interrupted run tells its caller so: 128 + the signal's number.
    if (EndSignal() != 0) {
        status = 128 + EndSignal();
    }
    return status;
}
