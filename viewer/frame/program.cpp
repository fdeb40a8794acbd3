#include "viewer/frame/program.h"
