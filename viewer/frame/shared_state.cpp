// The program-wide flags and counters, at their values of program start.
#include "viewer/frame/shared_state.h"

SharedState Shared;
