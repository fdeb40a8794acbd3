// The keys the program and its window act on, and what each does: the one
// table from which --help's key sections and the page's help are made, and
// to which the tests hold the program's controls (ReadControls), the manual
// page and the README.
#pragma once

#include <string>

// Program keys are read by the program itself (ReadControls); window keys by
// the window back ends, whose key presses still reach the program.
enum class KeyScope { Program, Window };

struct KeyBinding {
    KeyScope scope;
    // The keys of the row, by their names in KeyTable (viewer/pc/keys.h):
    // one, or two for a pair; a grey key acts as its keypad twin.
    const char* keys[2];
    // How the help names them, each key cap in brackets: "[K] / [I]",
    // "keypad [-] / [+]", "[Ctrl]+[F10]".
    const char* shown;
    const char* action;
};

inline constexpr KeyBinding KeyBindings[] = {
    {KeyScope::Program, {"K", "I"}, "[K] / [I]", "pitch up / down about the camera's own axis"},
    {KeyScope::Program, {"J", "L"}, "[J] / [L]", "turn left / right about the camera's own axis"},
    {KeyScope::Program, {"U", "O"}, "[U] / [O]", "roll left / right about the camera's own axis"},
    {KeyScope::Program, {"S", "W"}, "[S] / [W]", "pitch up / down about the terrain's axis"},
    {KeyScope::Program,
     {"A", "D"},
     "[A] / [D]",
     "turn left / right about the terrain's vertical axis"},
    {KeyScope::Program, {"Q", "E"}, "[Q] / [E]", "roll left / right about the terrain's axis"},
    {KeyScope::Program, {"Up", "Down"}, "[Up] / [Down]", "move forward / back along the view"},
    {KeyScope::Program, {"Left", "Right"}, "[Left] / [Right]", "move left / right"},
    {KeyScope::Program, {"KPMinus", "KPPlus"}, "keypad [-] / [+]", "move up / down"},
    {KeyScope::Program, {"Z", "X"}, "[Z] / [X]", "zoom in / out"},
    {KeyScope::Program, {"F1", "F2"}, "[F1] / [F2]", "light azimuth -10 / +10 degrees"},
    {KeyScope::Program, {"F3", "F4"}, "[F3] / [F4]", "light elevation +5 / -5 degrees"},
    {KeyScope::Program,
     {"LShift", "RShift"},
     "left / right [Shift]",
     "flight speed +10 / -10 (and turn the model)"},
    {KeyScope::Program,
     {"Home", nullptr},
     "[Home]",
     "reset the view (with Shift: keep the camera's turn)"},
    {KeyScope::Program, {"Space", nullptr}, "[Space]", "point mode / surface mode"},
    {KeyScope::Program, {"Enter", nullptr}, "[Enter]", "flight mode on / off"},
    {KeyScope::Program, {"0", nullptr}, "[0]", "altitude hold on / off (flight mode)"},
    {KeyScope::Program, {"C", nullptr}, "[c]", "show / hide the cells without data (surface mode)"},
    {KeyScope::Program, {"Esc", nullptr}, "[Esc]", "quit"},
    {KeyScope::Window, {"F11", nullptr}, "[F11]", "full screen on and off"},
    {KeyScope::Window,
     {"F12", nullptr},
     "[F12]",
     "screenshot into terrview-NNNN.png, the next free number"},
    {KeyScope::Window,
     {"F10", nullptr},
     "[Ctrl]+[F10]",
     "let the mouse go; a click in the window catches it again"},
};

// The shown keys as plain text, the brackets taken out: "keypad - / +".
std::string ShownKeys(const KeyBinding& binding);

// The rows of one scope as --help prints them, two spaces in, the action
// from the 23rd column on.
std::string KeyHelpLines(KeyScope scope);
