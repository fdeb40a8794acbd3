// The viewer's entry: command line, the two memory blocks, start-up in its
// fixed order, the frame loop and the shut-down that undoes it.
#include "viewer/frame/program.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "viewer/camera/camera_state.h"
#include "viewer/camera/keyboard_controls.h"
#include "viewer/camera/matrix_slots.h"
#include "viewer/camera/mouse_queries.h"
#include "viewer/camera/mouse_steering.h"
#include "viewer/camera/view_transform.h"
#include "viewer/colour/palette.h"
#include "viewer/colour/shading.h"
#include "viewer/frame/interrupt_handlers.h"
#include "viewer/frame/shared_state.h"
#include "viewer/host/host.h"
#include "viewer/pc/pc.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/render/draw_order.h"
#include "viewer/render/layered_drawing.h"
#include "viewer/render/point_mode.h"
#include "viewer/render/surface_mode.h"
#include "viewer/terrain/height_bands.h"
#include "viewer/terrain/map_loader.h"

FrameState Frame;

void ResetProgram() {
    Frame = {};
    Shared = {};
    Camera = {};
    Terrain = {};
    Palette = {};
    Shading = {};
    Render = {};
}

void SetVideoMode(int16_t mode) {
    BiosSetVideoMode(static_cast<uint8_t>(mode & 0xFF));
}

void StartUpCamera() {
    Shared.MousePresent = MouseReset() == 0 ? -1 : 0;
    PlaceCamera(0, 2000, -6000);
    RotateRefX(-14, 0);
}

void SteerWithMouse() {
    if (Shared.MousePresent != 0) {
        if (Shared.FlightMode != 0) {
            SteerFlight();
        } else {
            SteerFree();
        }
    }
}

namespace {

// Frees both blocks; the original left this to the end of the process, the
// port returns them itself so that every path leaves nothing behind.
void FreeBlocks() {
    std::free(Frame.FrameBlock);
    std::free(Frame.GridBlock);
    Frame.FrameBlock = nullptr;
    Frame.GridBlock = nullptr;
    Terrain.HeightGrid = nullptr;
}

// Switches after the map path: /p (palette file, the rest of the argument is
// the path), /b (no rate figure), /s (hide the cells without data). The
// leading character may be '-', the letter either case; other arguments and
// letters are ignored, each with a note.
void ReadSwitches(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '/' && arg[0] != '-') {
            PortNote("%s ignored: the map file is the first argument, and switches begin with / "
                     "or -",
                     arg);
            continue;
        }
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 'p':
            LoadPaletteFile(arg + 2);
            break;
        case 'b':
            Frame.RateDisplay = 0;
            break;
        case 's':
            Shared.HiddenColor = 0x0101;
            break;
        default:
            PortNote("switch %s ignored: the switches are /pPALETTE, /b and /s", arg);
            break;
        }
    }
}

// The files the arguments name for reading: the map and the palette files.
std::vector<std::string> InputFiles(int argc, char** argv) {
    std::vector<std::string> files = {argv[1]};
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        if ((arg[0] == '/' || arg[0] == '-') &&
            std::tolower(static_cast<unsigned char>(arg[1])) == 'p') {
            files.push_back(arg + 2);
        }
    }
    return files;
}

void StartUp() {
    for (int k = 0; k < 8; ++k) {
        ResetSlot(k);
    }

    Frame.SavedVideoMode = BiosReadVideoMode();
    SetVideoMode(0x13);

    Frame.SavedKeyboardVector = GetVector(9);
    SetVector(9, KeyboardHandler);
    Frame.SavedTimerVector = GetVector(8);
    SetVector(8, TimerHandler);

    Render.DrawThreads = static_cast<int16_t>(HostDrawThreads());
    RasterTarget& raster = Frame.Raster;
    raster.FrameSegment = Frame.FrameBlock;
    raster.FrameOffset = 0;
    InitRaster(raster);

    BuildBandColorTable();
    InitPalette(raster);
    ShadeGrid();

    StartUpCamera();

    InitMapCorners();

    Shared.RenderMode = 0;
    raster.BackgroundColor = 0;
    ClearFrame(raster);

    Frame.TickCount = 0;
}

void RunFrameLoop() {
    RasterTarget& raster = Frame.Raster;
    VertexRows rows;
    for (;;) {
        SteerWithMouse();
        ComposeViewTransform(0, 1);
        ProjectMapCorners();
        Render.DrawOrder = ChooseDrawOrder();
        if (Camera.ReshadeFlag != 0) {
            ShadeGrid();
            Camera.ReshadeFlag = 0;
        }
        if (Shared.RenderMode != 0) {
            DrawSurface(raster, rows);
        } else {
            DrawPoints(raster);
        }
        PresentFrame(raster);
        UpdateRate();
        if (Frame.RateFigure != 0 && Frame.RateDisplay != 0) {
            ConsoleGotoXY(1, 1);
            DosPrintf("%4dKP\r", static_cast<int>(Frame.RateFigure));
        }
        ClearFrame(raster);
        FrameBoundary();
        if (ReadControls() == 27) {
            break;
        }
    }
}

void ShutDown() {
    EndDrawingThreads();
    SetVector(8, Frame.SavedTimerVector);
    SetVector(9, Frame.SavedKeyboardVector);
    SetVideoMode(Frame.SavedVideoMode);
    FreeBlocks();
}

} // namespace

int RunTerrview(int argc, char** argv) {
    if (argc < 2) {
        DosPrintf("MEM SEM TEM ファイルを指定してください\n");
        PortNote("usage: terrview MAPFILE [/pPALETTE] [/b] [/s] [options] (try --help)");
        return 2;
    }

    Frame.GridBlock = static_cast<uint8_t*>(std::malloc(GridBlockSize));
    Frame.FrameBlock =
        Frame.GridBlock != nullptr ? static_cast<uint8_t*>(std::malloc(FrameBlockSize)) : nullptr;
    if (Frame.GridBlock == nullptr || Frame.FrameBlock == nullptr) {
        DosPrintf("Memory error !!!\n");
        FreeBlocks();
        return 1;
    }

    // The grid base is the first 16-byte boundary strictly after the block start.
    const uintptr_t start = reinterpret_cast<uintptr_t>(Frame.GridBlock);
    Terrain.HeightGrid = reinterpret_cast<uint16_t*>(Frame.GridBlock + (16 - (start & 15)));

    // The port's checks of the script and the output files come before the
    // load, so that a typo does not cost one.
    const int checked = HostCheckFiles(InputFiles(argc, argv));
    if (checked != 0) {
        FreeBlocks();
        return checked;
    }

    MapLoadFailure failure;
    const int16_t loaded = LoadMapFile(argv[1], &failure);
    if (loaded != 0) {
        if (loaded == -1) {
            ConsolePrintf("[%s] Not Found", argv[1]);
        } else {
            ConsolePrintf(" Error data!!!");
        }
        PortNote("cannot %s the map file %s: %s", loaded == -1 ? "open" : "load", argv[1],
                 failure.reason.c_str());
        FreeBlocks();
        return 1;
    }

    NormaliseHeights();
    ReadSwitches(argc, argv);

    // The port's remaining checks (the display) come last before the machine
    // state changes, so that every failure still leaves it as it was.
    const int prepared = HostPrepare();
    if (prepared != 0) {
        FreeBlocks();
        return prepared;
    }

    StartUp();
    RunFrameLoop();
    ShutDown();
    return HostFinish();
}
