// The web back end (built only by Emscripten): the mode 13h screen in the
// page's <canvas id="screen">, keys from KeyboardEvent.code turned into set-1
// scan bytes while the picture has the focus, the mouse through pointer lock,
// touch on the picture as the mouse's motion and clicks, and the frame
// boundary's wait handed to the browser, so that the frame loop runs
// unchanged inside the page. The page's touch controls send their keys as
// keyboard events of the same codes to the picture.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/arith.h"
#include "viewer/host/back_end.h"
#include "viewer/pc/keys.h"
#include "viewer/pc/machine.h"
#include "viewer/run/key_bindings.h"

namespace {

// The C library of this Emscripten starts with a umask of 0777, under which
// every file the program makes (a screenshot, a GIF, a recording) has no
// permissions at all and the page cannot read it back to offer it. A program
// on a POSIX system starts with its parent's mask, 022 as a rule; the page's
// program gets that, before anything of it runs.
struct PageUmask {
    PageUmask() { umask(022); }
} SetPageUmask;

// The page's picture and the stage around it (index.html).
constexpr const char* CanvasSelector = "#screen";
constexpr const char* StageSelector = "#stage"; // the canvas and its black surround

// The touch being followed: touch on the picture moves and clicks the mouse
// (OnTouch).
struct TouchGesture {
    bool active = false;
    long finger = 0; // the identifier of the touch that moves the mouse
    bool fingerDown = false;
    long lastX = 0;
    long lastY = 0;
    long startX = 0;
    long startY = 0;
    double startTime = 0;
    int fingers = 0; // the most touches at once during the gesture
    bool moved = false;
};

// What the back end holds: whether it listens, whether the screen is open,
// the pointer lock, the page's requests, the input since the last poll and
// the keys and touch it follows.
struct PageState {
    bool Started = false;
    bool ScreenOpen = false;
    bool MouseCaptured = false;
    double MouseReleasedAt = -1e9; // when the pointer lock last ended (ms)
    bool ScreenshotAsked = false;  // the page's button or F12 since the last poll
    bool CloseAsked = false;       // the page restarts the viewer
    uint8_t Rgba[ScreenBytes * 4] = {};
    // The screen last shown and its DAC, put on the canvas when the browser
    // next gets its turn (PutPicture): the browser paints only between its
    // turns, so the canvas shows what it did when every screen went on it.
    uint8_t Screen[ScreenBytes] = {};
    uint8_t Dac[256 * 3] = {};
    bool PicturePending = false;
    double LastTurn = -1e9;          // when the browser last had its turn (ms)
    std::vector<InputEvent> Pending; // input since the last poll, in order
    bool KeyHeld[KeyCount] = {};
    TouchGesture Touch;
};

PageState Page;

int FindKey(const char* code) {
    for (int i = 0; i < KeyCount; ++i) {
        if (std::strcmp(KeyTable[i].domCode, code) == 0) {
            return i;
        }
    }
    return -1;
}

void AddKey(int index, bool down) {
    Page.KeyHeld[index] = down;
    InputEvent event;
    event.kind = InputKind::Key;
    event.prefix = KeyTable[index].prefix;
    event.code = KeyTable[index].code;
    event.down = down;
    Page.Pending.push_back(event);
}

// Keys still held when the page loses the keyboard go up, as they would when
// let go: the page never sees their release.
void ReleaseHeldKeys() {
    for (int i = 0; i < KeyCount; ++i) {
        if (Page.KeyHeld[i]) {
            AddKey(i, false);
        }
    }
}

// Tells the page that F12 asked for a screenshot, which it then offers for
// download as it does the screenshot button's.
EM_JS(void, WebScreenshotKey, (), {
    if (Module['onScreenshotKey']) {
        Module['onScreenshotKey']();
    }
});

// The page's own keys act on their first make code, as in the window:
//   Ctrl+F10  lets the mouse go
//   F11       full screen on and off (the picture alone)
//   F12       a screenshot at this boundary
// Their scan bytes still reach the machine.
void PageKey(const EmscriptenKeyboardEvent& key) {
    if (key.repeat) {
        return;
    }
    if (std::strcmp(key.code, "F10") == 0 && key.ctrlKey) {
        emscripten_exit_pointerlock();
    } else if (std::strcmp(key.code, "F11") == 0) {
        EmscriptenFullscreenChangeEvent status;
        if (emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS &&
            status.isFullscreen) {
            emscripten_exit_fullscreen();
        } else {
            emscripten_request_fullscreen(StageSelector, false);
        }
    } else if (std::strcmp(key.code, "F12") == 0) {
        Page.ScreenshotAsked = true;
        WebScreenshotKey();
    }
}

// Keys the browser keeps as well: Tab moves the focus on (the picture is no
// trap for the keyboard) and F5 reloads the page. Their scan bytes still
// reach the machine, and the release follows when the focus leaves.
bool BrowserAlsoTakes(const char* code) {
    return std::strcmp(code, "Tab") == 0 || std::strcmp(code, "F5") == 0;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* key, void*) {
    const int index = FindKey(key->code);
    if (index < 0 || !Page.ScreenOpen) {
        return false;
    }
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // Esc first lets the mouse go, as browsers do with a locked pointer; only
    // an Esc with the mouse free reaches the program (and quits it). The
    // browser may have let the mouse go just before its Esc arrives here.
    const bool justReleased = emscripten_get_now() - Page.MouseReleasedAt < 250.0;
    if (down && (Page.MouseCaptured || justReleased) && std::strcmp(key->code, "Escape") == 0) {
        emscripten_exit_pointerlock();
        Page.MouseCaptured = false;
        return true;
    }
    if (!down && !Page.KeyHeld[index]) {
        return true; // the release of a press the program never saw
    }
    if (down) {
        PageKey(*key);
    }
    // A browser's auto-repeat is a repeated make code, as the keyboard's
    // typematic repeat sends.
    AddKey(index, down);
    // The browser keeps its own shortcuts with Ctrl or Meta (reload, close);
    // every other key is the program's alone.
    return !(BrowserAlsoTakes(key->code) || key->metaKey ||
             (key->ctrlKey && std::strcmp(key->code, "F10") != 0));
}

// The left (0) and right (2) browser buttons as the driver's buttons 0 and 1;
// the middle button is not the driver's.
void QueueButton(unsigned short button, bool down) {
    if (button != 0 && button != 2) {
        return;
    }
    InputEvent event;
    event.kind = InputKind::Button;
    event.button = button == 0 ? 0 : 1;
    event.down = down;
    Page.Pending.push_back(event);
}

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* mouse, void*) {
    if (!Page.ScreenOpen) {
        return false;
    }
    if (!Page.MouseCaptured) {
        // A click on the picture catches the mouse; the click itself is not
        // a button press of the program.
        emscripten_request_pointerlock(CanvasSelector, true);
        return true;
    }
    QueueButton(mouse->button, true);
    return true;
}

EM_BOOL OnMouseUp(int, const EmscriptenMouseEvent* mouse, void*) {
    if (Page.MouseCaptured) {
        QueueButton(mouse->button, false);
    }
    return Page.MouseCaptured;
}

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* mouse, void*) {
    if (!Page.MouseCaptured || (mouse->movementX == 0 && mouse->movementY == 0)) {
        return false;
    }
    // movementY grows downwards, towards the user, as the driver counts; the
    // driver's counts are 16-bit.
    InputEvent event;
    event.kind = InputKind::Motion;
    event.dx = Wrap16(static_cast<int32_t>(mouse->movementX));
    event.dy = Wrap16(static_cast<int32_t>(mouse->movementY));
    Page.Pending.push_back(event);
    return true;
}

EM_BOOL OnPointerLock(int, const EmscriptenPointerlockChangeEvent* change, void*) {
    if (Page.MouseCaptured && !change->isActive) {
        Page.MouseReleasedAt = emscripten_get_now();
    }
    Page.MouseCaptured = change->isActive;
    return false;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
    ReleaseHeldKeys();
    return false;
}

// Touch on the picture: one finger's motion is the mouse's motion, in the
// page's pixels as the pointer lock counts them; a touch that ends where it
// began, soon, is a click: of the left button with one finger, of the right
// one with two. The browser's own handling (scrolling, zoom, the emulated
// mouse) is held off on the picture.
constexpr long TapSlop = 10;       // page pixels a tap may wander
constexpr double TapLongest = 500; // milliseconds

void QueueClick(uint8_t button) {
    for (const bool down : {true, false}) {
        InputEvent event;
        event.kind = InputKind::Button;
        event.button = button;
        event.down = down;
        Page.Pending.push_back(event);
    }
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* touch, void*) {
    if (!Page.ScreenOpen) {
        return false;
    }
    const bool ending = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
    int held = 0; // touches still on the screen after this event
    for (int i = 0; i < touch->numTouches; ++i) {
        const EmscriptenTouchPoint& point = touch->touches[i];
        if (!(ending && point.isChanged)) {
            ++held;
        }
    }
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && !Page.Touch.active) {
        for (int i = 0; i < touch->numTouches; ++i) {
            const EmscriptenTouchPoint& point = touch->touches[i];
            if (point.isChanged) {
                Page.Touch = TouchGesture{};
                Page.Touch.active = true;
                Page.Touch.finger = point.identifier;
                Page.Touch.fingerDown = true;
                Page.Touch.lastX = Page.Touch.startX = point.clientX;
                Page.Touch.lastY = Page.Touch.startY = point.clientY;
                Page.Touch.startTime = emscripten_get_now();
                break;
            }
        }
    }
    if (!Page.Touch.active) {
        return true;
    }
    Page.Touch.fingers = std::max(Page.Touch.fingers, held);
    for (int i = 0; i < touch->numTouches; ++i) {
        const EmscriptenTouchPoint& point = touch->touches[i];
        if (!Page.Touch.fingerDown || point.identifier != Page.Touch.finger || !point.isChanged) {
            continue;
        }
        const long dx = point.clientX - Page.Touch.lastX;
        const long dy = point.clientY - Page.Touch.lastY;
        if (dx != 0 || dy != 0) {
            InputEvent event;
            event.kind = InputKind::Motion;
            event.dx = Wrap16(static_cast<int32_t>(dx));
            event.dy = Wrap16(static_cast<int32_t>(dy));
            Page.Pending.push_back(event);
            Page.Touch.lastX = point.clientX;
            Page.Touch.lastY = point.clientY;
        }
        if (std::abs(point.clientX - Page.Touch.startX) > TapSlop ||
            std::abs(point.clientY - Page.Touch.startY) > TapSlop) {
            Page.Touch.moved = true;
        }
        if (ending) {
            Page.Touch.fingerDown = false;
        }
    }
    if (ending && held == 0) {
        if (type == EMSCRIPTEN_EVENT_TOUCHEND && !Page.Touch.moved &&
            emscripten_get_now() - Page.Touch.startTime <= TapLongest) {
            QueueClick(Page.Touch.fingers >= 2 ? 1 : 0);
        }
        Page.Touch = TouchGesture{};
    }
    return true;
}

// The right button's menu would hide the picture.
EM_JS(void, WebQuietContextMenu, (const char* selector), {
    var canvas = document.querySelector(UTF8ToString(selector));
    if (canvas && !canvas.quietMenu) {
        canvas.quietMenu = true;
        canvas.addEventListener(
            'contextmenu', function(e) { e.preventDefault(); });
    }
});

EM_JS(void, WebDraw, (const char* selector, const uint8_t* rgba, int width, int height), {
    var canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) {
        return;
    }
    var context = canvas.getContext('2d');
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width,
                              height);
    context.putImageData(image, 0, 0);
});

// The pending screen in the canvas's colours, put on the canvas.
void PutPicture() {
    if (!Page.PicturePending) {
        return;
    }
    Page.PicturePending = false;
    uint32_t colors[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t rgba[4] = {ExpandDacLevel(Page.Dac[i * 3]),
                                 ExpandDacLevel(Page.Dac[i * 3 + 1]),
                                 ExpandDacLevel(Page.Dac[i * 3 + 2]), 255};
        std::memcpy(&colors[i], rgba, 4);
    }
    for (int i = 0; i < ScreenBytes; ++i) {
        std::memcpy(Page.Rgba + i * 4, &colors[Page.Screen[i]], 4);
    }
    WebDraw(CanvasSelector, Page.Rgba, ScreenWidth, ScreenHeight);
}

// Tells the page about every shown screen: VGA memory and the DAC as shown.
EM_JS(void, WebShown, (const uint8_t* pixels, const uint8_t* dac), {
    if (Module['onShown']) {
        Module['onShown'](pixels, dac);
    }
});

// Gives the browser its turn: resolves at the first animation frame at or
// after `due` (milliseconds of performance.now()), a quarter frame early
// counting as on time; without pacing, as soon as the browser has had its turn.
EM_ASYNC_JS(void, WebWait, (double due, int paced), {
    if (!paced) {
        await new Promise(function(resolve) {
            var channel = new MessageChannel();
            channel.port1.onmessage = function() {
                resolve();
            };
            channel.port2.postMessage(0);
        });
        return;
    }
    for (;;) {
        var now = await new Promise(function(resolve) { requestAnimationFrame(resolve); });
        if (performance.now() >= due - 4) {
            return;
        }
    }
});

void Listen(bool on) {
    const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    // Keys only while the picture has the focus (the page gives it the
    // focus at the start and on a click); the rest of the page keeps its own.
    emscripten_set_keydown_callback(CanvasSelector, nullptr, true, on ? OnKey : nullptr);
    emscripten_set_keyup_callback(CanvasSelector, nullptr, true, on ? OnKey : nullptr);
    emscripten_set_blur_callback(CanvasSelector, nullptr, true, on ? OnBlur : nullptr);
    emscripten_set_touchstart_callback(CanvasSelector, nullptr, true, on ? OnTouch : nullptr);
    emscripten_set_touchmove_callback(CanvasSelector, nullptr, true, on ? OnTouch : nullptr);
    emscripten_set_touchend_callback(CanvasSelector, nullptr, true, on ? OnTouch : nullptr);
    emscripten_set_touchcancel_callback(CanvasSelector, nullptr, true, on ? OnTouch : nullptr);
    emscripten_set_mousedown_callback(CanvasSelector, nullptr, true, on ? OnMouseDown : nullptr);
    emscripten_set_mouseup_callback(document, nullptr, true, on ? OnMouseUp : nullptr);
    emscripten_set_mousemove_callback(document, nullptr, true, on ? OnMouseMove : nullptr);
    emscripten_set_pointerlockchange_callback(document, nullptr, true,
                                              on ? OnPointerLock : nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true,
                                 on ? OnBlur : nullptr);
}

bool WindowStart(std::string& reason) {
    if (!Page.Started) {
        Page.Started = true;
        Listen(true);
        WebQuietContextMenu(CanvasSelector);
    }
    (void)reason;
    return true;
}

void WindowModeChanged(bool graphics) {
    Page.ScreenOpen = graphics;
    if (!graphics) {
        PutPicture(); // the last screen stays in the picture

        ReleaseHeldKeys();
        Page.Pending.clear();
        Page.Touch = TouchGesture{};
        emscripten_exit_pointerlock();
    }
}

void WindowShow(const uint8_t* pixels, const uint8_t* dac) {
    std::memcpy(Page.Screen, pixels, ScreenBytes);
    std::memcpy(Page.Dac, dac, sizeof Page.Dac);
    Page.PicturePending = true;
    WebShown(pixels, dac);
}

void WindowPollInput(std::vector<InputEvent>& events, WindowRequests& requests) {
    requests = WindowRequests{};
    events.insert(events.end(), Page.Pending.begin(), Page.Pending.end());
    Page.Pending.clear();
    requests.screenshot = Page.ScreenshotAsked;
    requests.closed = Page.CloseAsked;
    Page.ScreenshotAsked = false;
    Page.CloseAsked = false;
}

void WindowStop() {
    PutPicture();
    if (Page.Started) {
        Listen(false);
        Page.Started = false;
    }
    ReleaseHeldKeys();
    Page.Pending.clear();
    Page.Touch = TouchGesture{};
    Page.ScreenOpen = false;
    emscripten_exit_pointerlock();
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

// Without pacing the browser gets its turn once every UnpacedTurn
// milliseconds rather than at every boundary: more often than it paints, and
// often enough for its input, timers and the page's own work.
constexpr double UnpacedTurn = 4;

void WindowWait(std::chrono::steady_clock::time_point due, bool paced) {
    // Emscripten's steady clock counts the milliseconds of performance.now().
    const double dueMs = std::chrono::duration<double, std::milli>(due.time_since_epoch()).count();
    if (!paced && dueMs - Page.LastTurn < UnpacedTurn) {
        return;
    }
    PutPicture();
    WebWait(dueMs, paced ? 1 : 0);
    Page.LastTurn = emscripten_get_now();
}

// Called by the page: a screenshot at the next boundary, or the end of the
// run (Esc held, as when a window is closed) before the page starts another.
extern "C" EMSCRIPTEN_KEEPALIVE void WebAskScreenshot() {
    Page.ScreenshotAsked = true;
}
extern "C" EMSCRIPTEN_KEEPALIVE void WebAskClose() {
    Page.CloseAsked = true;
}

// The program's keys for the page's help (KeyBindings): one line a row, the
// keys as shown, a tab, what they do.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebKeyHelp() {
    static const std::string text = [] {
        std::string lines;
        for (const KeyBinding& binding : KeyBindings) {
            if (binding.scope == KeyScope::Program) {
                lines += std::string(binding.shown) + "\t" + binding.action + "\n";
            }
        }
        return lines;
    }();
    return text.c_str();
}
