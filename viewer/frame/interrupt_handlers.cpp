#include "viewer/frame/interrupt_handlers.h"
