#include "viewer/render/point_mode.h"
