#include "viewer/camera/mouse_steering.h"
