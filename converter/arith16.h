// 16-bit arithmetic of the converter. Its settings, sizes and heights are signed
// 16-bit values whose sums wrap; C++20 defines narrowing conversions to wrap, and
// these helpers say so once for every site that relies on it.
#pragma once

#include <cstdint>

// Low 16 bits of v as a signed value (16-bit wrap-around).
constexpr int16_t Wrap16(int32_t v) {
    return static_cast<int16_t>(v);
}

// Low 16 bits of v as an unsigned value.
constexpr uint16_t WrapU16(int32_t v) {
    return static_cast<uint16_t>(v);
}
