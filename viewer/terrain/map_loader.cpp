#include "viewer/terrain/map_loader.h"
