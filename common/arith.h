// Exact 16- and 32-bit arithmetic of the original program.
//
// The program works almost entirely in signed 16-bit values: sums wrap at 16
// bits, products of a 16-bit value and a 2.14 entry are formed in 32 bits and
// shifted right arithmetically, divisions truncate toward zero, and doubles are
// truncated toward zero when they become integers. C++20 defines narrowing
// conversions to wrap and >> on negative values to be arithmetic; these helpers
// say so once, and every site that wraps or truncates goes through them.
#pragma once

#include <cmath>
#include <cstdint>

// Low 16 bits of v as a signed value (16-bit wrap-around).
constexpr int16_t Wrap16(int32_t v) {
    return static_cast<int16_t>(v);
}

// Wrap16 widened back to 32 bits, formed by two shifts: the same value, in a
// form that vector code computes in 32-bit lanes without narrowing.
constexpr int32_t Wrap16Wide(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 16) >> 16;
}

// Low 16 bits of v as an unsigned value.
constexpr uint16_t WrapU16(int32_t v) {
    return static_cast<uint16_t>(v);
}

// A 32-bit addition that wraps as the processor's does, for 32-bit sums that
// may leave the range (the renderer's 16.16 walk, the point counter).
constexpr int32_t WrapAdd32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Arithmetic shift right: rounds toward minus infinity.
constexpr int32_t Sar(int32_t v, int n) {
    return v >> n;
}

// 16-bit value times a 2.14 fixed-point entry, formed in 32 bits, shifted by 14.
constexpr int32_t MulShift14(int16_t a, int16_t b) {
    return Sar(static_cast<int32_t>(a) * static_cast<int32_t>(b), 14);
}

// Division truncating toward zero (the C rule); the divisor must not be 0.
constexpr int32_t TruncDiv(int32_t a, int32_t b) {
    return a / b;
}

// A double truncated toward zero to a 32-bit integer, keeping its low 32 bits
// as the FPU store of the original would for values in range. Values outside
// the 64-bit range and NaN give 0 instead of undefined behaviour.
inline int32_t TruncToInt32(double v) {
    if (!(v > -9.2e18 && v < 9.2e18)) {
        return 0;
    }
    return static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v))));
}

// A double truncated toward zero and kept to its low 16 bits.
inline int16_t TruncToInt16(double v) {
    return Wrap16(TruncToInt32(v));
}
