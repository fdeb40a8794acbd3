/* The word order of doubles for the C library's sin and cos table (the web
   build is little-endian). */
#define LITTLE_ENDI 1
#define HIGH_HALF 1
#define LOW_HALF 0
