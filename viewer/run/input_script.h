// Input scripts: the commands that play a run back at frame boundaries, and
// the names of the keys they press.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/pc/keys.h"

enum class ScriptOp { Press, Release, Frames, Mouse, Button, Screenshot, Quit };

// One command; `type` and `tap` arrive already spelled out as presses and
// releases.
struct ScriptCommand {
    ScriptOp op = ScriptOp::Quit;
    uint8_t prefix = 0;   // Press, Release: 0 or E0h for grey keys
    uint8_t code = 0;     // Press, Release: set-1 make code
    int32_t first = 0;    // Frames: N; Mouse: DX; Button: 0 left, 1 right
    int32_t second = 0;   // Mouse: DY; Button: 1 down, 0 up
    std::string fileName; // Screenshot
    int line = 0;
};

// The key with this name (KeyTable), case-insensitive; nullptr when there is
// none.
const KeyInfo* FindKey(const std::string& name);

// The name of the key with this prefix and make code; nullptr when unnamed.
const char* NameOfKey(uint8_t prefix, uint8_t code);

// Parses a script's text. On failure returns false and sets `error` to
// "NAME:LINE: what is wrong".
bool ParseScript(const std::string& text, const std::string& name,
                 std::vector<ScriptCommand>& commands, std::string& error);

// Reads and parses a script file; a file that cannot be read is an error too.
bool LoadScript(const std::string& path, std::vector<ScriptCommand>& commands, std::string& error);
