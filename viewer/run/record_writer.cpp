// Writes the input of a run as script commands: keys as press and release by
// name, mouse motion, buttons, and "frames N" for the boundaries between.
#include "viewer/run/record_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/output_file.h"
#include "viewer/run/input_script.h"

namespace {

// The recording being written; a new one starts from these values
// (RecordOpen).
struct RecordWriterState {
    // Null while no recording is open; RecordInput and RecordClose then do nothing.
    FILE* Recording = nullptr;
    OutputFile RecordingFile;
    int64_t RecordedBoundary = 1; // the boundary the commands written last run at
};

RecordWriterState Recorder;

// Writes the wait as a difference: from boundary 1, input at boundary 4 gives "frames 3", and more
// input at 4 adds no line. A boundary not beyond the last one writes nothing and moves nothing
// back.
void AdvanceTo(int64_t boundary) {
    if (boundary > Recorder.RecordedBoundary) {
        std::fprintf(Recorder.Recording, "frames %lld\n",
                     static_cast<long long>(boundary - Recorder.RecordedBoundary));
        Recorder.RecordedBoundary = boundary;
    }
}

} // namespace

bool RecordOpen(const std::string& path, std::string& reason) {
    // Puts the boundary back to 1 for the new script. It also drops the old stream pointer, so an
    // earlier recording has to be closed or abandoned first.
    Recorder = {};
    if (!OutputBegin(path, Recorder.RecordingFile, reason)) {
        return false;
    }
    Recorder.Recording = fdopen(Recorder.RecordingFile.descriptor, "w");
    if (Recorder.Recording == nullptr) {
        reason = std::strerror(errno);
        // Recording is still null here, so later RecordInput calls are ignored.
        OutputAbandon(Recorder.RecordingFile);
        return false;
    }
    Recorder.RecordingFile.descriptor = -1;
    std::fprintf(Recorder.Recording, "# recorded by terrview\n");
    return true;
}

void RecordInput(const InputEvent& event, int64_t boundary) {
    if (Recorder.Recording == nullptr) {
        return;
    }
    // The wait comes before the command, so that playback reaches the boundary first. A key
    // without a name writes no command, but its wait stays in the script and the count remains
    // right.
    AdvanceTo(boundary);
    switch (event.kind) {
    case InputKind::Key: {
        const char* name = NameOfKey(event.prefix, event.code);
        if (name != nullptr) {
            std::fprintf(Recorder.Recording, "%s %s\n", event.down ? "press" : "release", name);
        }
        break;
    }
    case InputKind::Motion:
        std::fprintf(Recorder.Recording, "mouse %d %d\n", event.dx, event.dy);
        break;
    case InputKind::Button:
        std::fprintf(Recorder.Recording, "button %s %s\n", event.button == 0 ? "left" : "right",
                     event.down ? "down" : "up");
        break;
    }
}

bool RecordClose(int64_t lastBoundary, std::string& reason) {
    if (Recorder.Recording == nullptr) {
        return true;
    }
    // Without this the script would stop at its last input: with input last at boundary 10 and the
    // run ending at 25, it adds "frames 15".
    AdvanceTo(lastBoundary);
    FILE* recording = Recorder.Recording;
    // Cleared before the stream is closed, whatever the outcome, so that no later call writes to
    // or closes it again.
    Recorder.Recording = nullptr;
    return OutputCloseStream(Recorder.RecordingFile, recording, true, reason);
}

void RecordAbandon() {
    if (Recorder.Recording != nullptr) {
        // Closing the stream closes the descriptor too, which RecordOpen set to -1 in
        // RecordingFile, leaving OutputAbandon only the temporary file to remove.
        std::fclose(Recorder.Recording);
        Recorder.Recording = nullptr;
    }
    OutputAbandon(Recorder.RecordingFile);
}
