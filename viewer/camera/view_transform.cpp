#include "viewer/camera/view_transform.h"
