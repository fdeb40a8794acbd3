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
#include "viewer/host/host.h"
#include "viewer/host/host_testing.h"
#include "viewer/host/window_back_end.h"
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

int64_t BoundaryCount = 0; // boundaries so far; the current one during FrameBoundary
int64_t TicksDelivered = 0;
bool WindowBackEnd = false; // HostPrepare chose the window
bool VirtualClock = false;
Clock::time_point ClockStart;
Clock::time_point PaceStart; // the window's pacing: frame PaceFrames + k is due at k / fps
int64_t PaceFrames = 0;

std::vector<ScriptCommand> Script;
size_t ScriptNext = 0;
bool ScriptRunning = false;
int64_t FramesToWait = 0;
bool EscHeld = false;      // Esc is down, by the input or by the run's end
bool OutputFailed = false; // a file could not be written during the run
bool FilesChecked = false; // HostCheckFiles has run

std::vector<InputEvent> WindowInput;

void Complain(const std::string& message) {
    PortNote("%s", message.c_str());
}

// Input of the run goes into the recording; the Esc that ends a run (the
// script's end, --frames, a closed window) does not, since playing the
// recording back ends it the same way at the same boundary.
void Deliver(const InputEvent& event, bool recorded = true) {
    if (recorded) {
        RecordInput(event, BoundaryCount);
    }
    switch (event.kind) {
    case InputKind::Key:
        if (event.prefix == 0 && event.code == ScanEsc) {
            EscHeld = event.down;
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
    if (!EscHeld) {
        DeliverKey(0, ScanEsc, true, false);
    }
}

int32_t ClockFps() {
    return Options.fps > 0 ? Options.fps : 60;
}

// Ticks due by this boundary, on the virtual clock or by real time.
int64_t TicksDue() {
    if (VirtualClock) {
        return BoundaryCount * TimerInputHz / (65536 * static_cast<int64_t>(ClockFps()));
    }
    // Microseconds keep the product in 64 bits for some 89 days of running.
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - ClockStart).count();
    return elapsed * TimerInputHz / (int64_t{65536} * 1000000);
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
    return "cannot write " + path + ": " + reason;
}

void WriteScreenshot(const std::string& path, const uint8_t* pixels, const uint8_t* dac) {
    std::string reason;
    if (!WritePng(path, pixels, dac, reason)) {
        Complain(CannotWrite(path, reason));
        OutputFailed = true;
    }
}

// Runs script commands until one says to wait for frames or the script ends.
void RunScript() {
    while (ScriptRunning && FramesToWait == 0) {
        if (ScriptNext == Script.size()) {
            // The script's end presses Esc as a `press Esc` would, also when
            // the script already holds it.
            ScriptRunning = false;
            DeliverKey(0, ScanEsc, true, false);
            return;
        }
        const ScriptCommand& command = Script[ScriptNext++];
        switch (command.op) {
        case ScriptOp::Press:
        case ScriptOp::Release:
            DeliverKey(command.prefix, command.code, command.op == ScriptOp::Press);
            break;
        case ScriptOp::Frames:
            FramesToWait = command.first;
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
            ScriptNext = Script.size();
            break;
        }
    }
}

// Waits until this boundary's time. A loop that has fallen more than a tenth
// of a second behind starts its schedule again rather than racing to catch up.
void Pace() {
    const auto due = PaceStart + std::chrono::nanoseconds((BoundaryCount - PaceFrames) *
                                                          1000000000 / Options.fps);
    const auto now = Clock::now();
    if (now > due + std::chrono::milliseconds(100)) {
        PaceStart = now;
        PaceFrames = BoundaryCount;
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
    if (WindowBackEnd) {
        WindowStop();
        WindowBackEnd = false;
    }
    ReleaseEndSignals();
    return 1;
}

// The window opens for mode 13h and closes for any other mode.
void VideoModeChanged() {
    if (WindowBackEnd) {
        WindowModeChanged(Machine.VideoMode == GraphicsVideoMode);
    }
}

// The frame counter and the clocks back to 0, no script loaded.
void ResetFrameClock() {
    BoundaryCount = 0;
    TicksDelivered = 0;
    WindowBackEnd = false;
    VirtualClock = false;
    Script.clear();
    ScriptNext = 0;
    ScriptRunning = false;
    FramesToWait = 0;
    EscHeld = false;
    OutputFailed = false;
    WindowInput.clear();
    FilesChecked = false;
    ReleaseEndSignals();
}

} // namespace

void HostResetMachine() {
    Machine = {};
    SetTerminalMidLine(false);
    ResetOptions();
    ResetFrameClock();
}

int HostCheckFiles(const std::vector<std::string>& programInputs) {
    // With --dem this runs before the import and again before the load: the
    // script is read the first time only (one from a pipe would be empty the
    // second time), the outputs are checked against the inputs both times.
    const bool scriptRead = FilesChecked && !Options.scriptPath.empty();
    FilesChecked = true;
    // No output may be one of the files the run reads.
    std::vector<std::string> inputs = programInputs;
    for (const std::string* path : {&Options.scriptPath, &Options.demPath}) {
        if (!path->empty()) {
            inputs.push_back(*path);
        }
    }
    if (!Options.scriptPath.empty()) {
        std::string error;
        if (!scriptRead && !LoadScript(Options.scriptPath, Script, error)) {
            return Refuse(error);
        }
        ScriptRunning = true;
        for (const ScriptCommand& command : Script) {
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
    if (!FilesChecked) {
        const int checked = HostCheckFiles({});
        if (checked != 0) {
            return checked;
        }
    }
    if (!Options.headless) {
        std::string reason;
        if (!WindowStart(reason)) {
            return Refuse("cannot open a window (" + reason +
                          "); without a display, run with --headless and --script or --frames");
        }
        WindowBackEnd = true;
        MachineSetVideoModeListener(VideoModeChanged);
    }
    // From here on, an interrupted run ends as Esc ends it.
    CatchEndSignals(FirstEndSignal::IsNoted);
    std::string reason;
    if (!Options.gifPath.empty() && !GifOpen(Options.gifPath, Options.fps, reason)) {
        return Refuse(CannotWrite(Options.gifPath, reason));
    }
    if (!Options.recordPath.empty() && !RecordOpen(Options.recordPath, reason)) {
        return Refuse(CannotWrite(Options.recordPath, reason));
    }
    VirtualClock = Options.headless || !Options.scriptPath.empty();
    ClockStart = Clock::now();
    PaceStart = ClockStart;
    PaceFrames = 0;
    return 0;
}

void FrameBoundary() {
    ++BoundaryCount;

    // Input since the last boundary. While a script plays, it alone gives the
    // input, so that a window run shows what a headless run shows.
    WindowRequests requests;
    if (WindowBackEnd) {
        WindowInput.clear();
        WindowPollInput(WindowInput, requests);
        if (Options.scriptPath.empty()) {
            for (const InputEvent& event : WindowInput) {
                Deliver(event);
            }
        }
        if (requests.closed) {
            PressEsc();
        }
    }

    const int64_t due = TicksDue();
    while (TicksDelivered < due) {
        ++TicksDelivered;
        MachineTimerTick();
    }

    KeepShownScreen();
    if (WindowBackEnd) {
        WindowShow(Machine.VgaScreen, Machine.DacLevels);
    }
    GifAddFrame(Machine.VgaScreen, Machine.DacLevels);
    if (requests.screenshot) {
        // The window's screenshot key: the screen just shown, in the next
        // free file; a failure is told and the run goes on.
        const std::string name = NextScreenshotName("");
        if (name.empty()) {
            Complain("cannot write terrview-NNNN.png: terrview-0001.png to terrview-9999.png "
                     "are all taken");
            OutputFailed = true;
        } else {
            WriteScreenshot(name, Machine.ShownScreen, Machine.ShownDac);
        }
    }

    if (ScriptRunning) {
        if (FramesToWait > 0) {
            --FramesToWait;
        }
        RunScript();
    }
    if (Options.frames >= 0 && BoundaryCount >= Options.frames) {
        PressEsc();
    }
    // An end signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE): this boundary
    // ends the run as Esc would.
    if (EndSignal() != 0) {
        PressEsc();
    }

    if (WindowBackEnd) {
        if (Options.fps > 0) {
            Pace();
        } else {
            WindowWait(Clock::now(), false);
        }
    }
}

int HostFinish() {
    int status = OutputFailed ? 1 : 0;
    if (!Options.screenshotPath.empty()) {
        const bool shown = Machine.ScreenShown;
        WriteScreenshot(Options.screenshotPath, shown ? Machine.ShownScreen : Machine.VgaScreen,
                        shown ? Machine.ShownDac : Machine.DacLevels);
        status = OutputFailed ? 1 : status;
    }
    std::string reason;
    if (!GifClose(reason)) {
        Complain(CannotWrite(Options.gifPath, reason));
        status = 1;
    }
    if (!RecordClose(BoundaryCount, reason)) {
        Complain(CannotWrite(Options.recordPath, reason));
        status = 1;
    }
    if (WindowBackEnd) {
        WindowStop();
        WindowBackEnd = false;
    }
    // An interrupted run tells its caller so: 128 + the signal's number.
    if (EndSignal() != 0) {
        status = 128 + EndSignal();
    }
    return status;
}
