#include "viewer/colour/palette.h"
