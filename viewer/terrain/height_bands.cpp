#include "viewer/terrain/height_bands.h"
