// The whole viewer run in this process, headless with an input script, so that
// the program's state after the last frame can be checked: keys and mouse
// motion travel from the script through vector 9, the BIOS buffer and the
// mouse driver into the controls and the steering.
#include "viewer/frame/program.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/camera/camera_checks.h"
#include "tests/support/test_maps.h"
#include "viewer/camera/keyboard_controls.h"
#include "viewer/camera/matrix_slots.h"
#include "viewer/camera/mouse_steering.h"
#include "viewer/camera/view_transform.h"
#include "viewer/frame/interrupt_handlers.h"
#include "viewer/frame/shared_state.h"
#include "viewer/host/host.h"
#include "viewer/host/host_testing.h"

namespace {

// The values a fresh process starts with, for what start-up does not set.
void ResetProgramState() {
    HostResetMachine();
    ResetProgram();
}

int RunWithScript(const std::string& script) {
    ResetProgramState();
    MeshMapLayout layout;
    layout.size = 80;
    const std::string map = WriteFile(WorkPath("map.sem"), MeshMapText(layout));
    const std::string scriptPath = WriteFile(WorkPath("script.txt"), script);
    std::vector<std::string> words = {"terrview", map, "/b", "--headless", "--script", scriptPath};
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = HostTakeOptions(argc, argv.data());
    if (status < 0) {
        status = RunTerrview(argc, argv.data());
    }
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return status;
}

// Slot 0 as start-up leaves it, turned further by the given operations (the
// camera's state as the run left it stays).
template <typename Turns> MatrixSlot ExpectedCamera(Turns turns) {
    const CameraState run = Camera;
    Camera = {};
    RotateRefX(-14, 0);
    turns();
    const MatrixSlot slot = Camera.MatrixSlots[0];
    Camera = run;
    return slot;
}

TEST(ProgramRun, HeldUpMovesAlongTheViewAndSpeedsUp) {
    // Up held for frames 1..10: steps of 5 until the ramp reaches 6 at the
    // start of frame 7.
    ASSERT_EQ(RunWithScript("press Up\nframes 10\nrelease Up\n"), 0);
    const MatrixSlot start = ExpectedCamera([] {});
    const double travelled = 6 * 5 + 4 * 30;
    EXPECT_NEAR(Camera.CameraPos[0], 0.0, 1e-9);
    EXPECT_NEAR(Camera.CameraPos[1], 2000.0 + travelled * start.m[7], 1e-9);
    EXPECT_NEAR(Camera.CameraPos[2], -6000.0 + travelled * start.m[8], 1e-9);
    EXPECT_EQ(Camera.CameraPosInt[2], static_cast<int16_t>(Camera.CameraPos[2]));
}

TEST(ProgramRun, MouseMotionTurnsTheCameraInTheNextFrame) {
    // Motion given at boundary 1 is polled at the start of frame 2: 47 counts
    // turn by 2 degrees to the right and leave 15.
    ASSERT_EQ(RunWithScript("mouse 47 0\nframes 1\n"), 0);
    const MatrixSlot got = Camera.MatrixSlots[0];
    EXPECT_EQ(Camera.MickeyX, 15);
    const MatrixSlot want = ExpectedCamera([] { RotateRefY(-2, 0); });
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(got.m[i], want.m[i]) << i;
        EXPECT_EQ(got.fixed[i], want.fixed[i]) << i;
    }
}

TEST(ProgramRun, EnterStartsFlightAtFlightSpeed) {
    // Enter typed at boundary 1 turns flight mode on in frame 1's controls;
    // frames 2, 3 and 4 fly 30 units each along the level-rolled view.
    ASSERT_EQ(RunWithScript("tap Enter\nframes 3\n"), 0);
    EXPECT_EQ(Shared.FlightMode, 1);
    const MatrixSlot start = ExpectedCamera([] {});
    EXPECT_NEAR(Camera.CameraPos[1], 2000.0 + 90 * start.m[7], 1e-6);
    EXPECT_NEAR(Camera.CameraPos[2], -6000.0 + 90 * start.m[8], 1e-6);
}

} // namespace
