#include "viewer/render/surface_mode.h"
