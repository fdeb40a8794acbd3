// The terrain's state at program start: no map loaded.
#include "viewer/terrain/terrain_state.h"

TerrainState Terrain;
