// What the hot loops of the viewer build for the vector units of the
// processor. On x86-64 with GCC (WIDE_VECTOR_BUILDS is 1) a loop marked
// VECTOR_LOOPS is built for AVX-512, AVX2 and the baseline, and the loader
// picks what the processor runs; the wider paths written for AVX-512 are
// chosen at run time. Elsewhere (the web build, clang) each loop is built
// once and the wider paths are left out. Every build does the same IEEE
// operations (no contraction), so all give the same results.
#pragma once

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WIDE_VECTOR_BUILDS 1
#define VECTOR_LOOPS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define WIDE_VECTOR_BUILDS 0
#define VECTOR_LOOPS
#endif

#if WIDE_VECTOR_BUILDS
// 32 words in one AVX-512 register.
using WordLanes = uint16_t __attribute__((vector_size(64)));

// The entries of a 256-word table for 32 indices (0..255) at once, the table
// held in eight registers: two-register permutes pick by the index's low six
// bits, selects by its top two.
__attribute__((target("avx512bw"))) inline WordLanes PickFromTable256(const WordLanes* table,
                                                                      WordLanes index) {
    const WordLanes low = (index & 64) != 0 ? __builtin_shuffle(table[2], table[3], index)
                                            : __builtin_shuffle(table[0], table[1], index);
    const WordLanes high = (index & 64) != 0 ? __builtin_shuffle(table[6], table[7], index)
                                             : __builtin_shuffle(table[4], table[5], index);
    return (index & 128) != 0 ? high : low;
}
#endif
