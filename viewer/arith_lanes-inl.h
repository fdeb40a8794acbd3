// The exact arithmetic of common/arith.h in the lanes of Highway's vectors,
// for the vector paths: included once per target (Highway's per-target
// header guard), inside no namespace.
#if defined(VIEWER_ARITH_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VIEWER_ARITH_LANES_INL_H_
#undef VIEWER_ARITH_LANES_INL_H_
#else
#define VIEWER_ARITH_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

// The lane indices that pack the lanes of a mask's bits to the front of a
// vector of eight lanes or of four (PackLanes), for every mask; the same for
// every target, so made once.
#ifndef VIEWER_ARITH_LANES_TABLES_
#define VIEWER_ARITH_LANES_TABLES_
template <int Lanes> struct PackIndexTable { uint8_t index[1 << Lanes][8]; };

template <int Lanes> constexpr PackIndexTable<Lanes> MakePackIndexTable() {
    PackIndexTable<Lanes> table = {};
    for (int bits = 0; bits < (1 << Lanes); ++bits) {
        int at = 0;
        for (int lane = 0; lane < Lanes; ++lane) {
            if ((bits >> lane & 1) != 0) {
                table.index[bits][at++] = static_cast<uint8_t>(lane);
            }
        }
    }
    return table;
}

inline constexpr PackIndexTable<8> PackIndices8 = MakePackIndexTable<8>();
inline constexpr PackIndexTable<4> PackIndices4 = MakePackIndexTable<4>();
#endif

HWY_BEFORE_NAMESPACE();
namespace vector_paths::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Wrap16Wide of each 32-bit lane: its low 16 bits as a signed value.
template <class V> HWY_INLINE V Wrap16Lanes(V v) {
    return hn::ShiftRight<16>(hn::ShiftLeft<16>(v));
}

// MulShift14 of each pair of 32-bit lanes holding 16-bit values: the product
// (exact in 32 bits) shifted right arithmetically by 14.
template <class V> HWY_INLINE V MulShift14Lanes(V a, V b) {
    return hn::ShiftRight<14>(hn::Mul(a, b));
}

// The lanes of the 32-bit vector v whose mask lanes are set, packed to the
// front in their order; the lanes after them hold no meaning. AVX-512 packs
// them in its registers; the narrower targets permute them by an index
// table (Highway's own packing rebuilds its table on every call with this
// compiler).
template <class D> HWY_INLINE hn::Vec<D> PackLanes(D d, hn::Vec<D> v, hn::Mask<D> m) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    (void)d;
    return hn::Compress(v, m);
#else
    static_assert(sizeof(hn::TFromD<D>) == 4);
    const hn::RebindToSigned<D> di;
    const hn::Rebind<uint8_t, D> d8;
    uint8_t bits[8] = {};
    hn::StoreMaskBits(d, m, bits);
    const uint8_t* index =
        hn::Lanes(d) == 8 ? PackIndices8.index[bits[0]] : PackIndices4.index[bits[0] & 15];
    return hn::TableLookupLanes(v, hn::IndicesFromVec(d, hn::PromoteTo(di, hn::LoadU(d8, index))));
#endif
}

} // namespace vector_paths::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
