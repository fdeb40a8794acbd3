#include "viewer/render/draw_order.h"
