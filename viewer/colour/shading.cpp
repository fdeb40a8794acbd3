#include "viewer/colour/shading.h"
