// The eight orientation matrix slots. Every turn multiplies the double master
// copy by an elementary rotation, re-orthonormalises it so that rounding never
// lets it drift away from a rotation, and rebuilds the 2.14 fixed-point copy the
// per-frame view transform reads.
#include "viewer/camera/matrix_slots.h"

#include <cmath>

#include "common/arith.h"
#include "third_party/libc_sin_cos/sin_cos.h"
#include "viewer/camera/camera_state.h"

namespace {

// Slot 7 holds the elementary rotation of the operation in progress; slot 6 the
// products of the reference-axis turns.
constexpr int RotationSlot = 7;
constexpr int ProductSlot = 6;

void Cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double Length(const double v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A usable divisor: positive and finite (a zero row, parallel rows, or
// infinities and NaNs all fail this).
bool UsableLength(double len) {
    return len > 0.0 && len <= 1.79e308;
}

// Slot 7 := the identity with the four doubles of a turn about one axis
// (a, b are the indices of the plane's two axes), from RotSin and RotCos.
void BuildRotation(int a, int b) {
    ResetSlot(RotationSlot);
    double* m = Camera.MatrixSlots[RotationSlot].m;
    m[3 * a + a] = Camera.RotCos;
    m[3 * b + b] = Camera.RotCos;
    m[3 * a + b] = -Camera.RotSin;
    m[3 * b + a] = Camera.RotSin;
}

// The x turn mixes rows 1 and 2, y rows 2 and 0, z rows 0 and 1; the index
// order gives -sin at m[5] for x, at m[6] for y and at m[1] for z.
void BuildRotationX() {
    BuildRotation(1, 2);
}
void BuildRotationY() {
    BuildRotation(2, 0);
}
void BuildRotationZ() {
    BuildRotation(0, 1);
}

// Turn about the slot's own axes: K := R x K.
void RotateOwn(int k) {
    MultiplySlots(k, RotationSlot, k);
    RefreshSlot(k);
}

// Turn about the reference slot's axes: K := K x transpose(Ref) x R x Ref.
void RotateRef(int k) {
    const int r = (k == 0) ? 1 : 0;
    MultiplySlotsTransposed(ProductSlot, k, r);
    MultiplySlots(ProductSlot, ProductSlot, RotationSlot);
    MultiplySlots(k, ProductSlot, r);
    RefreshSlot(k);
}

} // namespace

void ResetSlot(int k) {
    Camera.MatrixSlots[k] = IdentitySlot;
}

// Rebuilds the rows as an orthonormal right-handed set, keeping the direction
// of row 2 (the viewing direction of a camera slot). A degenerate matrix (a
// zero row, rows 0 and 2 parallel, or values that are not finite) has no such
// set to keep; it becomes the identity rather than a matrix of NaNs.
void Orthonormalize(double m[9]) {
    double* r0 = m;
    double* r2 = m + 6;
    double t[3];
    Cross(r0, r2, t);
    const double tLen = Length(t);
    const double r2Len = Length(r2);
    if (!UsableLength(tLen) || !UsableLength(r2Len)) {
        for (int i = 0; i < 9; ++i) {
            m[i] = IdentitySlot.m[i];
        }
        return;
    }
    for (double& v : t) {
        v = -v / tLen;
    }
    for (int i = 0; i < 3; ++i) {
        r2[i] = r2[i] / r2Len;
    }
    double u[3];
    Cross(t, r2, u);
    // t and r2 are unit vectors at right angles, so |u| is 1 up to rounding.
    const double uLen = Length(u);
    for (int i = 0; i < 3; ++i) {
        r0[i] = u[i] / uLen;
        m[3 + i] = t[i];
    }
}

void RefreshSlot(int k) {
    MatrixSlot& slot = Camera.MatrixSlots[k];
    Orthonormalize(slot.m);
    for (int i = 0; i < 9; ++i) {
        // 16384 as a single-precision constant; the product is formed in double.
        slot.fixed[i] = TruncToInt16(slot.m[i] * 16384.0f);
    }
}

void MultiplySlots(int d, int p, int q) {
    const double* a = Camera.MatrixSlots[p].m;
    const double* b = Camera.MatrixSlots[q].m;
    double out[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
        }
    }
    for (int i = 0; i < 9; ++i) {
        Camera.MatrixSlots[d].m[i] = out[i];
    }
}

void MultiplySlotsTransposed(int d, int p, int q) {
    const double* a = Camera.MatrixSlots[p].m;
    const double* b = Camera.MatrixSlots[q].m;
    double out[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[3 * i + j] =
                a[3 * i] * b[3 * j] + a[3 * i + 1] * b[3 * j + 1] + a[3 * i + 2] * b[3 * j + 2];
        }
    }
    for (int i = 0; i < 9; ++i) {
        Camera.MatrixSlots[d].m[i] = out[i];
    }
}

namespace {

// Significant bits of v (0 for 0).
int BitLength(uint64_t v) {
    int n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

// A value sig x 2^exp with sig of 64 significant bits (top bit set): the
// floating-point unit's extended format, without its exponent range limits.
struct Extended {
    uint64_t sig;
    int exp;
};

// Rounds high x 2^64 + low to 64 significant bits, to nearest, ties to even.
Extended RoundToExtended(uint64_t high, uint64_t low) {
    const int length = high != 0 ? 64 + BitLength(high) : BitLength(low);
    if (length <= 64) {
        return {low << (64 - length), length - 64};
    }
    const int drop = length - 64; // 1..63
    uint64_t sig = (high << (64 - drop)) | (low >> drop);
    const uint64_t rest = low & ((uint64_t{1} << drop) - 1);
    const uint64_t half = uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (sig & 1) != 0)) {
        ++sig;
        if (sig == 0) {
            return {uint64_t{1} << 63, drop + 1};
        }
    }
    return {sig, drop};
}

// x / 180 rounded to 64 significant bits, to nearest, ties to even.
Extended DivideBy180(Extended x) {
    const uint64_t q0 = x.sig / 180;
    const uint64_t r0 = x.sig % 180;
    // q0 has 56 or 57 bits; k more quotient bits make 64 (r0 << k stays small).
    const int k = 64 - BitLength(q0);
    uint64_t q = (q0 << k) + ((r0 << k) / 180);
    const uint64_t r = (r0 << k) % 180;
    int exp = x.exp - k;
    if (2 * r > 180 || (2 * r == 180 && (q & 1) != 0)) {
        ++q;
        if (q == 0) {
            q = uint64_t{1} << 63;
            ++exp;
        }
    }
    return {q, exp};
}

} // namespace

double RotationRadians(int16_t angle) {
    // The original forms angle x pi (pi as a double) and the quotient by 180
    // in the floating-point unit's extended precision, rounding each to 64
    // significant bits, and rounds to double once, when the result is stored.
    // The same three roundings in integers give the same double on every
    // machine, whatever its long double is.
    if (angle == 0) {
        return 0.0;
    }
    constexpr uint64_t PiSignificand = 0x1921FB54442D18; // pi = PiSignificand x 2^-51
    const uint64_t a = static_cast<uint64_t>(angle < 0 ? -int32_t{angle} : int32_t{angle});
    // a x PiSignificand in two 64-bit words: at most 16 + 53 bits.
    const uint64_t low = a * (PiSignificand & 0xFFFFFFFF);
    const uint64_t high = a * (PiSignificand >> 32);
    const uint64_t productLow = low + (high << 32);
    const uint64_t productHigh = (high >> 32) + (productLow < low ? 1 : 0);
    const Extended quotient = DivideBy180(RoundToExtended(productHigh, productLow));
    // To the 53 bits of a double, to nearest, ties to even.
    uint64_t sig = quotient.sig >> 11;
    const uint64_t rest = quotient.sig & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (sig & 1) != 0)) {
        ++sig; // 2^53 at most, still exact as a double
    }
    const double magnitude = std::ldexp(static_cast<double>(sig), quotient.exp + 11 - 51);
    return angle < 0 ? -magnitude : magnitude;
}

void SetRotationAngle(int16_t angle) {
    const double x = RotationRadians(angle);
    Camera.RotSin = Sine(x);
    Camera.RotCos = Cosine(x);
}

void RotateOwnX(int16_t angle, int k) {
    SetRotationAngle(angle);
    BuildRotationX();
    RotateOwn(k);
}

void RotateOwnY(int16_t angle, int k) {
    SetRotationAngle(angle);
    BuildRotationY();
    RotateOwn(k);
}

void RotateOwnZ(int16_t angle, int k) {
    SetRotationAngle(angle);
    BuildRotationZ();
    RotateOwn(k);
}

void RotateRefX(int16_t angle, int k) {
    SetRotationAngle(angle);
    BuildRotationX();
    RotateRef(k);
}

void RotateRefY(int16_t angle, int k) {
    SetRotationAngle(angle);
    BuildRotationY();
    RotateRef(k);
}

void RotateRefZ(int16_t angle, int k) {
    SetRotationAngle(angle);
    BuildRotationZ();
    RotateRef(k);
}

void RotateRefYRadians(double angle, int k) {
    Camera.RotSin = Sine(angle);
    Camera.RotCos = Cosine(angle);
    BuildRotationY();
    RotateRef(k);
}
