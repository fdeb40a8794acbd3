// Probe of the camera controls for tools/crosscheck/camera_check.py.
//
// Reads one command per line on standard input and prints one line per
// command that produces output:
//   case M              power-on machine, start-up camera; M = 1 mouse present
//   f MOT BTN HELD BYTES one frame: MOT "dx:dy,..." driver motion, BTN "b+,b-"
//                       button events (0 left, 1 right), HELD scan codes (hex)
//                       held for ReadControls, BYTES keyboard bytes (hex) for
//                       the BIOS handler; "-" for an empty list. Runs steering,
//                       ComposeViewTransform(0, 1), ReadControls; prints state.
//   angle A             RotSin and RotCos after SetRotationAngle(A)
//   orth M0..M8         Orthonormalize of nine doubles given as hex bits
//   dec B,B,...         DecodeScanByte from the power-on decoder state
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/camera/camera_state.h"
#include "viewer/camera/keyboard_controls.h"
#include "viewer/camera/matrix_slots.h"
#include "viewer/camera/mouse_queries.h"
#include "viewer/camera/mouse_steering.h"
#include "viewer/camera/view_transform.h"
#include "viewer/frame/interrupt_handlers.h"
#include "viewer/frame/program.h"
#include "viewer/frame/shared_state.h"
#include "viewer/host/host.h"
#include "viewer/host/host_testing.h"
#include "viewer/pc/machine.h"

namespace {

// Drives the camera code from text commands and prints its state so that runs can be compared bit
// for bit. main reads a line at a time: "case" goes to StartCase, "f" to RunFrame, which feeds in
// the input, runs the steps of one frame and ends in Dump, and the other commands test single
// functions. The state lives in the globals Camera, Shared and Frame and carries over from frame
// to frame, so the order of the lines matters until the next "case". Doubles travel as the hex of
// their 64 bits, which shows differences that rounded decimals would hide.
uint64_t Bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

double FromBits(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// A lone "-" gives no items, but an empty string gives one empty item, as does the space after a
// trailing separator. "3:4,-1:0" split at the comma gives "3:4" and "-1:0".
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    if (s == "-") {
        return out;
    }
    size_t start = 0;
    while (true) {
        const size_t p = s.find(sep, start);
        // For the last item p is npos, so the length exceeds what is left and substr stops at the
        // end of the string.
        out.push_back(s.substr(start, p - start));
        if (p == std::string::npos) {
            break;
        }
        start = p + 1;
    }
    return out;
}

// The resets come first so that nothing from the previous case survives, and the mouse setting is
// in place before StartUpCamera runs.
void StartCase(bool mouse) {
    HostResetMachine();
    ResetProgram();
    MachineSetMouseInstalled(mouse);
    StartUpCamera();
}

// Writes the whole state as one output line, with the only newline after result, so the caller can
// match lines to frames. For each slot the doubles come before the bar and the fixed values after
// it.
void Dump(int result) {
    for (int k = 0; k < 3; ++k) {
        const MatrixSlot& s = Camera.MatrixSlots[k];
        std::printf("s%d", k);
        for (double d : s.m) {
            std::printf(" %016" PRIx64, Bits(d));
        }
        std::printf(" |");
        for (int16_t f : s.fixed) {
            std::printf(" %d", f);
        }
        std::printf(" ; ");
    }
    const ViewTransformRecord& v = Camera.ViewTransform;
    std::printf("vt");
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            std::printf(" %d", v.rot[i][j]);
        }
    }
    std::printf(" | %d %d %d | %d %d %d | %d ; pos", v.rotYScaled[0], v.rotYScaled[1],
                v.rotYScaled[2], v.offset[0], v.offset[1], v.offset[2], v.offsetYScaled);
    for (double d : Camera.CameraPos) {
        std::printf(" %016" PRIx64, Bits(d));
    }
    std::printf(" | %d %d %d ; ", Camera.CameraPosInt[0], Camera.CameraPosInt[1],
                Camera.CameraPosInt[2]);
    std::printf("st %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", Camera.FocalLength,
                Camera.FlightSpeed, Camera.SpeedRamp, Shared.LightAzimuth, Shared.LightElevation,
                Camera.ReshadeFlag, Camera.AltitudeHold, Shared.RenderMode, Shared.FlightMode,
                Shared.HiddenColor, Camera.MickeyX, Camera.MickeyY, Camera.PitchInvert,
                Camera.MouseButtons, result);
}

void RunFrame(const std::string& mot, const std::string& btn, const std::string& held,
              const std::string& bytes) {
    for (const std::string& m : Split(mot, ',')) {
        int dx = 0;
        int dy = 0;
        std::sscanf(m.c_str(), "%d:%d", &dx, &dy);
        MachineMouseMotion(static_cast<int16_t>(dx), static_cast<int16_t>(dy));
    }
    for (const std::string& b : Split(btn, ',')) {
        // "1+" passes button 1 and true; a second character other than '+' passes false.
        MachineMouseButton(b[0] - '0', b[1] == '+');
    }
    // Cleared before the frame's steps so that the value Dump prints comes from this frame and not
    // an earlier one.
    Camera.ReshadeFlag = 0;
    SteerWithMouse();
    ComposeViewTransform(0, 1);
    for (const std::string& b : Split(bytes, ',')) {
        MachineKeyboardByte(static_cast<uint8_t>(std::strtoul(b.c_str(), nullptr, 16)));
    }
    // Wiped after the keyboard bytes have been handled, so ReadControls finds only the HELD keys
    // in KeyState and no key that those bytes marked.
    std::memset(Shared.KeyState, 0, sizeof Shared.KeyState);
    for (const std::string& h : Split(held, ',')) {
        // The mask keeps the index within 0 to 127: "81" sets entry 1.
        Shared.KeyState[std::strtoul(h.c_str(), nullptr, 16) & 0x7F] = 1;
    }
    const int16_t r = ReadControls();
    Dump(r);
}

} // namespace

int main() {
    char line[65536];
    while (std::fgets(line, sizeof line, stdin)) {
        char cmd[16] = {};
        if (std::sscanf(line, "%15s", cmd) != 1) {
            continue;
        }
        const std::string c = cmd;
        if (c == "case") {
            // Stays 1 when the number is missing, so a bare "case" starts with the mouse present.
            int m = 1;
            std::sscanf(line + 4, "%d", &m);
            StartCase(m != 0);
        } else if (c == "f") {
            static char a[32768], b[4096], h[4096], y[4096];
            // Each width is one less than its buffer to leave room for the terminating zero. All
            // four fields must be there, which is why an empty list is written as "-".
            if (std::sscanf(line + 1, "%32767s %4095s %4095s %4095s", a, b, h, y) != 4) {
                std::printf("bad frame\n");
                continue;
            }
            RunFrame(a, b, h, y);
        } else if (c == "angle") {
            int a = 0;
            std::sscanf(line + 5, "%d", &a);
            SetRotationAngle(static_cast<int16_t>(a));
            std::printf("%016" PRIx64 " %016" PRIx64 "\n", Bits(Camera.RotSin),
                        Bits(Camera.RotCos));
        } else if (c == "orth") {
            double m[9];
            const char* p = line + 4;
            for (double& d : m) {
                char* end = nullptr;
                // strtoull skips leading blanks and sets end just past the number, where the next
                // round starts. Once the numbers run out it returns 0, so the remaining elements
                // become 0.0.
                d = FromBits(std::strtoull(p, &end, 16));
                p = end;
            }
            Orthonormalize(m);
            for (int i = 0; i < 9; ++i) {
                std::printf("%s%016" PRIx64, i ? " " : "", Bits(m[i]));
            }
            std::printf("\n");
        } else if (c == "dec") {
            // Both resets are needed to make each "dec" line independent: a prefix or a held key
            // left by earlier input would change the result.
            std::memset(Shared.KeyState, 0, sizeof Shared.KeyState);
            Frame.KeyPrefixState = 0;
            char list[8192] = {};
            std::sscanf(line + 3, "%8191s", list);
            for (const std::string& b : Split(list, ',')) {
                DecodeScanByte(static_cast<uint8_t>(std::strtoul(b.c_str(), nullptr, 16)));
            }
            std::printf("%d", Frame.KeyPrefixState);
            for (int i = 0; i < 128; ++i) {
                if (Shared.KeyState[i]) {
                    std::printf(" %x", i);
                }
            }
            std::printf("\n");
        }
    }
    return 0;
}
