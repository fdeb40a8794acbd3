#include "viewer/platform/pc.h"
