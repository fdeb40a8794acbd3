#include "viewer/camera/keyboard_controls.h"
