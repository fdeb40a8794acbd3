/* Stands in for the C library's internal endian.h when its sin and cos table
   and reduction (sincostab.c, branred.c) are compiled here: which half of a
   double's two 32-bit words is the high one. */
#ifndef LIBC_SIN_COS_SHIM_ENDIAN_H
#define LIBC_SIN_COS_SHIM_ENDIAN_H
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define BIG_ENDI 1
#define HIGH_HALF 0
#define LOW_HALF 1
#else
#define LITTLE_ENDI 1
#define HIGH_HALF 1
#define LOW_HALF 0
#endif
#endif
