#include "viewer/camera/matrix_slots.h"
