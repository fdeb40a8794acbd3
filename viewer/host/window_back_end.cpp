// The window back end on SDL2: a streaming texture refreshed from VGA memory
// and the DAC and scaled into the window by the renderer, SDL key events
// turned into set-1 scan bytes, relative mouse motion into the driver's
// counters.
#include "viewer/host/back_end.h"
#include "viewer/host/window_back_end_testing.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/arith.h"
#include "viewer/pc/keys.h"
#include "viewer/pc/machine.h"
#include "viewer/pc/pc.h"
#include "viewer/run/options.h"

namespace {

// What the back end holds: SDL's video, the window and what draws into it.
struct WindowState {
    bool VideoStarted = false;
    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Texture = nullptr; // 320 x 200, the screen as it is
    SDL_Texture* Stage = nullptr;   // the picture at a whole multiple, for the smooth fill
    int StageScale = 0;
    // The textures' pixel format: the window's when that is 32-bit RGB, so
    // that a software renderer copies without converting (the pixels are
    // 0xFFRRGGBB, which both formats read alike).
    Uint32 TextureFormat = SDL_PIXELFORMAT_ARGB8888;
    bool MouseCaptured = false;
    bool Fullscreen = false;
    bool ScreenshotAsked = false;      // F12 since the last poll
    uint32_t Pixels[ScreenBytes] = {}; // ARGB of the last shown screen
};

WindowState Sdl;

// SDL's scancodes are the USB HID keyboard usages that the key table holds.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_ESCAPE == 41 && SDL_SCANCODE_KP_7 == 95 &&
              SDL_SCANCODE_HOME == 74 && SDL_SCANCODE_RALT == 230);

// The key SDL reports by this scancode; nullptr for a key the PC has not.
const KeyInfo* FindScan(SDL_Scancode scancode) {
    for (const KeyInfo& key : KeyTable) {
        if (key.usage == scancode) {
            return &key;
        }
    }
    return nullptr;
}

// The title names the map and, while the mouse is captured, how to let it go.
void SetTitle() {
    if (Sdl.Window == nullptr) {
        return;
    }
    std::string title = "terrview";
    if (!Options.mapName.empty()) {
        title += " \u2014 " + Options.mapName;
    }
    if (Sdl.MouseCaptured) {
        title += " \u2014 Ctrl+F10 releases the mouse";
    }
    SDL_SetWindowTitle(Sdl.Window, title.c_str());
}

void Capture(bool on) {
    Sdl.MouseCaptured = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    SetTitle();
}

// The 4:3 stretch makes each pixel 1.2 times as tall as wide: five screen
// rows become six picture rows.
constexpr int StretchFrom = 5;
constexpr int StretchTo = 6;

// The picture's height before scaling: 240 lines for the 4:3 stretch, 200
// with square pixels.
int PictureHeight(bool squarePixels) {
    return squarePixels ? ScreenHeight : ScreenHeight * StretchTo / StretchFrom;
}

// The largest integer scale whose window fits the usable display, at least
// 1; false when the display's size is not known.
bool FittingScale(int& scale, SDL_Rect& usable) {
    if (!WindowDisplaySize(usable.w, usable.h)) {
        return false;
    }
    scale = 1;
    while (ScreenWidth * (scale + 1) <= usable.w &&
           PictureHeight(Options.squarePixels) * (scale + 1) <= usable.h) {
        ++scale;
    }
    return true;
}

// The window's scale: --scale, reduced (with a note) to what fits the
// display; without --scale, the largest that fits.
int WindowScale() {
    int fitting = 0;
    SDL_Rect usable;
    if (!FittingScale(fitting, usable)) {
        return Options.scale > 0 ? Options.scale : 3;
    }
    if (Options.scale == 0) {
        return fitting;
    }
    if (Options.scale > fitting) {
        PortNote("--scale %d does not fit the display (%d x %d); using %d", Options.scale, usable.w,
                 usable.h, fitting);
        return fitting;
    }
    return Options.scale;
}

// Whether an OpenGL renderer draws on the processor. SDL counts the software
// rasterizers it knows by name as unaccelerated, but takes Mesa's llvmpipe
// and softpipe (what a machine without a graphics driver, a virtual machine
// or a virtual display has) for accelerated.
bool OpenGlInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0 ||
        SDL_GL_GetCurrentContext() == nullptr) {
        return false;
    }
    using GetString = const GLubyte*(GLAPIENTRY*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = getString != nullptr ? getString(GL_RENDERER) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(name);
    return std::strstr(text, "llvmpipe") != nullptr || std::strstr(text, "softpipe") != nullptr;
}

// The renderer that scales the picture into the window: the cheapest that
// SDL offers. That is its first accelerated one, unless on X11 it is an
// OpenGL drawing on the processor: SDL's software renderer, handing its
// frames straight to the window (SDL_FRAMEBUFFER_ACCELERATION=0, unless set
// otherwise, instead of through a texture of yet another renderer), costs a
// fraction of that. SDL_RENDER_DRIVER names the one to take instead
// ("software" for SDL's own).
SDL_Renderer* CreateRenderer() {
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool x11 = SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    if (named == nullptr || SDL_strcasecmp(named, "software") != 0) {
        SDL_Renderer* renderer = SDL_CreateRenderer(Sdl.Window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer != nullptr && (named != nullptr || !x11 || !OpenGlInSoftware(renderer))) {
            return renderer;
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
    }
    // SDL reads this once, when a window first needs a surface of its own;
    // other video drivers than X11's have no such surface without it.
    if (x11) {
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
    return SDL_CreateRenderer(Sdl.Window, -1, SDL_RENDERER_SOFTWARE);
}

void OpenWindow() {
    const int scale = WindowScale();
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    Sdl.Fullscreen = Options.fullscreen;
    if (Sdl.Fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    Sdl.Window =
        SDL_CreateWindow("terrview", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         ScreenWidth * scale, PictureHeight(Options.squarePixels) * scale, flags);
    if (Sdl.Window == nullptr) {
        PortNote("cannot open a window: %s", SDL_GetError());
        return;
    }
    Sdl.Renderer = CreateRenderer();
    if (Sdl.Renderer == nullptr) {
        PortNote("cannot draw in the window: %s", SDL_GetError());
        SDL_DestroyWindow(Sdl.Window);
        Sdl.Window = nullptr;
        return;
    }
    const Uint32 windowFormat = SDL_GetWindowPixelFormat(Sdl.Window);
    Sdl.TextureFormat = windowFormat == SDL_PIXELFORMAT_RGB888 ? Uint32{SDL_PIXELFORMAT_RGB888}
                                                               : Uint32{SDL_PIXELFORMAT_ARGB8888};
    Sdl.Texture = SDL_CreateTexture(Sdl.Renderer, Sdl.TextureFormat, SDL_TEXTUREACCESS_STREAMING,
                                    ScreenWidth, ScreenHeight);
    SDL_SetTextureScaleMode(Sdl.Texture, SDL_ScaleModeNearest);
    Capture(true);
}

// The stage texture for a whole multiple `scale` of the picture; false when
// the renderer cannot draw into textures.
bool PrepareStage(int scale) {
    if (Sdl.Stage != nullptr && Sdl.StageScale == scale) {
        return true;
    }
    if (Sdl.Stage != nullptr) {
        SDL_DestroyTexture(Sdl.Stage);
        Sdl.Stage = nullptr;
    }
    if (SDL_RenderTargetSupported(Sdl.Renderer) != SDL_TRUE) {
        return false;
    }
    Sdl.Stage = SDL_CreateTexture(Sdl.Renderer, Sdl.TextureFormat, SDL_TEXTUREACCESS_TARGET,
                                  ScreenWidth * scale, PictureHeight(Options.squarePixels) * scale);
    if (Sdl.Stage == nullptr) {
        return false;
    }
    SDL_SetTextureScaleMode(Sdl.Stage, SDL_ScaleModeLinear);
    Sdl.StageScale = scale;
    return true;
}

void CloseWindow() {
    if (Sdl.Stage != nullptr) {
        SDL_DestroyTexture(Sdl.Stage);
        Sdl.Stage = nullptr;
        Sdl.StageScale = 0;
    }
    if (Sdl.Texture != nullptr) {
        SDL_DestroyTexture(Sdl.Texture);
        Sdl.Texture = nullptr;
    }
    if (Sdl.Renderer != nullptr) {
        SDL_DestroyRenderer(Sdl.Renderer);
        Sdl.Renderer = nullptr;
    }
    if (Sdl.Window != nullptr) {
        Capture(false);
        SDL_DestroyWindow(Sdl.Window);
        Sdl.Window = nullptr;
    }
}

// Copies the screen into `to`, nearest: each pixel there shows the screen
// pixel under its centre. A whole multiple of the 4:3 picture is copied in
// bands of five screen rows, each onto a whole number of rows (six a
// multiple): SDL's software renderer steps through the rows in 16.16 fixed
// point, which over the whole height drifts by a row from 7 multiples on,
// and within a band the drift stays far from a row's edge.
void CopyScreen(const SDL_Rect& to, int scale) {
    if (Options.squarePixels || to.w != ScreenWidth * scale ||
        to.h != PictureHeight(false) * scale) {
        SDL_RenderCopy(Sdl.Renderer, Sdl.Texture, nullptr, &to);
        return;
    }
    for (int row = 0; row < ScreenHeight; row += StretchFrom) {
        const SDL_Rect from{0, row, ScreenWidth, StretchFrom};
        const SDL_Rect band{to.x, to.y + row / StretchFrom * StretchTo * scale, to.w,
                            StretchTo * scale};
        SDL_RenderCopy(Sdl.Renderer, Sdl.Texture, &from, &band);
    }
}

// Paints black what the picture `r` leaves of a drawing area of width x
// height (clearing the whole area would write every pixel twice).
void FillBorder(int width, int height, const SDL_Rect& r) {
    const SDL_Rect border[4] = {{0, 0, width, r.y},
                                {0, r.y + r.h, width, height - r.y - r.h},
                                {0, r.y, r.x, r.h},
                                {r.x + r.w, r.y, width - r.x - r.w, r.h}};
    SDL_SetRenderDrawColor(Sdl.Renderer, 0, 0, 0, 255);
    SDL_RenderFillRects(Sdl.Renderer, border, 4);
}

// Draws the last shown screen into the window's back buffer: a whole
// multiple of the picture, then, unless --integer-scaling, a smooth scale of
// that to the largest area of the picture's aspect that the window holds.
// The renderer does the scaling from the 320 x 200 texture.
bool Draw() {
    if (Sdl.Renderer == nullptr || Sdl.Texture == nullptr) {
        return false;
    }
    // The drawing area in pixels, which on a high-density display is larger
    // than the window's size.
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(Sdl.Renderer, &width, &height) != 0) {
        return false;
    }
    const PictureRect r =
        WindowPictureRect(width, height, Options.squarePixels, Options.integerScaling);
    const SDL_Rect target{r.x, r.y, r.width, r.height};
    SDL_UpdateTexture(Sdl.Texture, nullptr, Sdl.Pixels, ScreenWidth * 4);
    const int scale = std::max(1, WindowWholeScale(width, height, Options.squarePixels));
    const bool whole = r.width == ScreenWidth * scale;
    if (!Options.integerScaling && !whole && PrepareStage(scale) &&
        SDL_SetRenderTarget(Sdl.Renderer, Sdl.Stage) == 0) {
        CopyScreen({0, 0, ScreenWidth * scale, PictureHeight(Options.squarePixels) * scale}, scale);
        SDL_SetRenderTarget(Sdl.Renderer, nullptr);
        FillBorder(width, height, target);
        SDL_RenderCopy(Sdl.Renderer, Sdl.Stage, nullptr, &target);
    } else {
        FillBorder(width, height, target);
        CopyScreen(target, scale);
    }
    return true;
}

void Present() {
    if (Draw()) {
        SDL_RenderPresent(Sdl.Renderer);
    }
}

void ToggleFullscreen() {
    const Uint32 mode = Sdl.Fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(Sdl.Window, mode) == 0) {
        Sdl.Fullscreen = !Sdl.Fullscreen;
    } else {
        PortNote("cannot change to or from full screen: %s", SDL_GetError());
    }
    Present();
}

// The window's own keys act on their first make code (not on auto-repeats);
// their scan bytes still reach the machine, as the program does not use them.
//   Ctrl+F10  lets the mouse go, and catches it again
//   F11       full screen on and off
//   F12       a screenshot at this boundary
void WindowKey(const SDL_KeyboardEvent& key) {
    if (key.type != SDL_KEYDOWN || key.repeat != 0) {
        return;
    }
    switch (key.keysym.scancode) {
    case SDL_SCANCODE_F10:
        if ((key.keysym.mod & KMOD_CTRL) != 0) {
            Capture(!Sdl.MouseCaptured);
        }
        break;
    case SDL_SCANCODE_F11:
        ToggleFullscreen();
        break;
    case SDL_SCANCODE_F12:
        Sdl.ScreenshotAsked = true;
        break;
    default:
        break;
    }
}

void AddKey(std::vector<InputEvent>& events, const SDL_KeyboardEvent& key) {
    const bool down = key.type == SDL_KEYDOWN;
    WindowKey(key);
    const KeyInfo* m = FindScan(key.keysym.scancode);
    if (m == nullptr) {
        return;
    }
    // An SDL key repeat is a repeated make code, as the keyboard's typematic
    // repeat sends.
    InputEvent event;
    event.kind = InputKind::Key;
    event.prefix = m->prefix;
    event.code = m->code;
    event.down = down;
    events.push_back(event);
}

// Whether a video driver can show a window. Without a display SDL falls back
// to drivers that show nothing; they count only when asked for by name. The
// Wayland driver cannot connect without a socket name it can resolve, and
// trying prints a complaint of the Wayland library's own on standard error.
bool DriverMayShow(const char* driver) {
    if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
        std::strcmp(driver, "evdev") == 0) {
        return false;
    }
    if (std::strcmp(driver, "wayland") == 0) {
        const char* display = SDL_getenv("WAYLAND_DISPLAY");
        const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
        return (display != nullptr && display[0] == '/') ||
               (runtime != nullptr && runtime[0] == '/');
    }
    return true;
}

// Starts SDL's video with the first driver that shows a window, in SDL's own
// order; a driver named in SDL_VIDEODRIVER is used as it is.
bool StartVideo(std::string& reason) {
    reason = "no display";
    // The window title is UTF-8; the display library converts it by the C
    // library's character type, which stays "C" unless set.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            reason = SDL_GetError();
            return false;
        }
        return true;
    }
    const int count = SDL_GetNumVideoDrivers();
    for (int i = 0; i < count; ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (driver == nullptr || !DriverMayShow(driver)) {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
    }
    return false;
}

bool WindowStart(std::string& reason) {
    if (!Sdl.VideoStarted) {
        if (!StartVideo(reason)) {
            return false;
        }
        Sdl.VideoStarted = true;
    }
    return true;
}

void WindowModeChanged(bool graphics) {
    if (!Sdl.VideoStarted) {
        return;
    }
    if (graphics && Sdl.Window == nullptr) {
        OpenWindow();
    } else if (!graphics) {
        CloseWindow();
    }
}

void WindowShow(const uint8_t* pixels, const uint8_t* dac) {
    uint32_t colors[256];
    for (int i = 0; i < 256; ++i) {
        colors[i] = 0xFF000000u | (static_cast<uint32_t>(ExpandDacLevel(dac[i * 3])) << 16) |
                    (static_cast<uint32_t>(ExpandDacLevel(dac[i * 3 + 1])) << 8) |
                    ExpandDacLevel(dac[i * 3 + 2]);
    }
    for (int i = 0; i < ScreenBytes; ++i) {
        Sdl.Pixels[i] = colors[pixels[i]];
    }
    Present();
}

void WindowPollInput(std::vector<InputEvent>& events, WindowRequests& requests) {
    requests = WindowRequests{};
    Sdl.ScreenshotAsked = false;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
        case SDL_QUIT:
            requests.closed = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            AddKey(events, e.key);
            break;
        case SDL_MOUSEMOTION:
            if (Sdl.MouseCaptured) {
                InputEvent event;
                event.kind = InputKind::Motion;
                // SDL counts downwards positive, as the driver does; the
                // driver's counts are 16-bit.
                event.dx = Wrap16(e.motion.xrel);
                event.dy = Wrap16(e.motion.yrel);
                events.push_back(event);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (!Sdl.MouseCaptured) {
                // A click into the window catches the mouse again.
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    Capture(true);
                }
                break;
            }
            if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
                InputEvent event;
                event.kind = InputKind::Button;
                event.button = e.button.button == SDL_BUTTON_LEFT ? 0 : 1;
                event.down = e.type == SDL_MOUSEBUTTONDOWN;
                events.push_back(event);
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                Capture(false);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                Capture(true);
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                Present();
            }
            break;
        default:
            break;
        }
    }
    requests.screenshot = Sdl.ScreenshotAsked;
}

void WindowStop() {
    CloseWindow();
    if (Sdl.VideoStarted) {
        SDL_Quit();
        Sdl.VideoStarted = false;
    }
}

} // namespace

const BackEnd WindowBackEnd = {
    .start = WindowStart,
    .modeChanged = WindowModeChanged,
    .show = WindowShow,
    .pollInput = WindowPollInput,
    .stop = WindowStop,
    .waits = true,
};

void WindowWait(std::chrono::steady_clock::time_point due, bool paced) {
    if (paced) {
        std::this_thread::sleep_until(due);
    }
}

bool WindowSize(int& width, int& height) {
    if (Sdl.Window == nullptr) {
        return false;
    }
    SDL_GetWindowSize(Sdl.Window, &width, &height);
    return true;
}

bool WindowDisplaySize(int& width, int& height) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return false;
    }
    width = usable.w;
    height = usable.h;
    return true;
}

bool WindowFullscreen() {
    return Sdl.Window != nullptr && Sdl.Fullscreen;
}

int WindowWholeScale(int width, int height, bool squarePixels) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    return std::min(width / ScreenWidth, height / PictureHeight(squarePixels));
}

PictureRect WindowPictureRect(int width, int height, bool squarePixels, bool integerScaling) {
    PictureRect r;
    if (width <= 0 || height <= 0) {
        return r;
    }
    const int pictureHeight = PictureHeight(squarePixels);
    const int scale = WindowWholeScale(width, height, squarePixels);
    if (integerScaling && scale >= 1) {
        r.width = ScreenWidth * scale;
        r.height = pictureHeight * scale;
    } else if (int64_t{width} * pictureHeight <= int64_t{height} * ScreenWidth) {
        // Narrower than the picture's aspect: the width decides.
        r.width = width;
        r.height = std::max(1, width * pictureHeight / ScreenWidth);
    } else {
        r.height = height;
        r.width = std::max(1, height * ScreenWidth / pictureHeight);
    }
    r.x = (width - r.width) / 2;
    r.y = (height - r.height) / 2;
    return r;
}

bool WindowReadPixels(std::vector<uint32_t>& argb, int& width, int& height) {
    if (!Draw() || SDL_GetRendererOutputSize(Sdl.Renderer, &width, &height) != 0) {
        return false;
    }
    argb.assign(static_cast<size_t>(width) * height, 0);
    return SDL_RenderReadPixels(Sdl.Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                                width * 4) == 0;
}
