// The renderers' floors (see floors.h), the same plain loops built for every
// vector target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "bench/floors.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstring>

#include "bench/floors.h"
#include "common/arith.h"

HWY_BEFORE_NAMESPACE();
namespace floors::HWY_NAMESPACE {

void BareDivideStoreLoop(uint8_t* frame, int32_t points) {
    int32_t z = 2000 * 65536;
    for (int32_t k = 0; k < points; ++k) {
        const double q = 220.0 * 256.0 / static_cast<double>(Sar(z, 16));
        frame[static_cast<uint16_t>(static_cast<int32_t>(q) + k)] = static_cast<uint8_t>(k);
        z = WrapAdd32(z, 1234);
    }
}

void SurfaceFloorLoop(uint8_t* frame, int32_t points, const std::vector<CoveredRun>& runs) {
    BareDivideStoreLoop(frame, points);
    for (const CoveredRun& run : runs) {
        std::memset(frame + run.at, static_cast<uint8_t>(run.at), static_cast<size_t>(run.length));
    }
}

} // namespace floors::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace floors {
HWY_EXPORT(BareDivideStoreLoop);
HWY_EXPORT(SurfaceFloorLoop);
} // namespace floors

void BareDivideStore(uint8_t* frame, int32_t points) {
    using namespace floors; // the build of the target chosen
    HWY_DYNAMIC_DISPATCH(BareDivideStoreLoop)(frame, points);
}

void SurfaceFloor(uint8_t* frame, int32_t points, const std::vector<CoveredRun>& runs) {
    using namespace floors;
    HWY_DYNAMIC_DISPATCH(SurfaceFloorLoop)(frame, points, runs);
}

#endif // HWY_ONCE
