// One piece of input as a back end hands it to the frame boundary.
#pragma once

#include <cstdint>

enum class InputKind { Key, Motion, Button };

struct InputEvent {
    InputKind kind = InputKind::Key;
    uint8_t prefix = 0; // Key: 0 or E0h
    uint8_t code = 0;   // Key: set-1 make code
    bool down = false;  // Key, Button
    int16_t dx = 0;     // Motion: right positive
    int16_t dy = 0;     // Motion: towards the user positive
    int button = 0;     // Button: 0 left, 1 right
};
