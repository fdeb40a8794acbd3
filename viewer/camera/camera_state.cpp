// The camera's state at program start.
#include "viewer/camera/camera_state.h"

CameraState Camera;
