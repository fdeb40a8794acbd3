// sin and cos for the web build (built only by Emscripten). The viewer's turns
// and light take the sines and cosines the native build's C library gives:
// GNU libc 2.36's on x86-64, whose machines with fused multiply-add run its
// FMA variant. The web's own C library rounds differently in the last bit for
// a few per cent of the angles, so this file takes the place of its sin and
// cos (the linker picks these definitions first) and computes them as that
// variant does: the same steps, the same table and constants (taken at build
// time from Debian's source of the C library, see scripts/web.sh), with every
// multiply-add that the variant's compiler fused written as std::fma.
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include "usncs.h" // the polynomial and reduction constants
}

// The table of sin and cos at k / 128 (each as a double and a correction).
extern "C" const union {
    int32_t i[880];
    double x[440];
} __sincostab;

namespace {

constexpr double Sn3 = -1.66666666666664880952546298448555E-01;
constexpr double Sn5 = 8.33333214285722277379541354343671E-03;
constexpr double Cs2 = 4.99999999999999999999950396842453E-01;
constexpr double Cs4 = -4.16666666666664434524222570944589E-02;
constexpr double Cs6 = 1.38888874007937613028114285595617E-03;

uint64_t Bits(double x) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
uint32_t HighWord(double x) {
    return static_cast<uint32_t>(Bits(x) >> 32);
}
uint32_t LowWord(double x) {
    return static_cast<uint32_t>(Bits(x));
}

struct TableEntry {
    double sn, ssn, cs, ccs;
};
TableEntry Lookup(double u) {
    const uint32_t k = LowWord(u) << 2;
    return {__sincostab.x[k], __sincostab.x[k + 1], __sincostab.x[k + 2], __sincostab.x[k + 3]};
}

// sin(x + dx) for small |x| by its Taylor polynomial.
double TaylorSin(double x, double dx) {
    const double xx = x * x;
    double p = std::fma(xx, s5, s4);
    p = std::fma(xx, p, s3);
    p = std::fma(xx, p, s2);
    p = std::fma(xx, p, s1);
    const double t = std::fma(xx, std::fma(p, x, -(0.5 * dx)), dx);
    return x + t;
}

// cos(x + dx) from the table entry nearest |x| and polynomials of the rest.
double DoCos(double x, double dx) {
    if (x < 0) {
        dx = -dx;
    }
    const double u = big + std::fabs(x);
    x = std::fabs(x) - (u - big) + dx;
    const double xx = x * x;
    const double s = std::fma(x * xx, std::fma(xx, Sn5, Sn3), x);
    const double c = xx * std::fma(xx, std::fma(xx, Cs6, Cs4), Cs2);
    const TableEntry e = Lookup(u);
    const double cor = std::fma(-s, e.sn, std::fma(-c, e.cs, std::fma(-s, e.ssn, e.ccs)));
    return e.cs + cor;
}

// sin(x + dx): the Taylor polynomial below 0.126, else the table.
double DoSin(double x, double dx) {
    const double xold = x;
    if (std::fabs(x) < 0.126) {
        return TaylorSin(x, dx);
    }
    if (x <= 0) {
        dx = -dx;
    }
    const double u = big + std::fabs(x);
    x = std::fabs(x) - (u - big);
    const double xx = x * x;
    const double s = x + std::fma(x * xx, std::fma(xx, Sn5, Sn3), dx);
    const double c = std::fma(x, dx, xx * std::fma(xx, std::fma(xx, Cs6, Cs4), Cs2));
    const TableEntry e = Lookup(u);
    const double cor = std::fma(s, e.cs, std::fma(-c, e.sn, std::fma(s, e.ccs, e.ssn)));
    return std::copysign(e.sn + cor, xold);
}

// x reduced by multiples of pi / 2 (|x| < 105414350): a + da and the quadrant.
int ReduceSinCos(double x, double& a, double& da) {
    const double t = std::fma(x, hpinv, toint);
    const double xn = t - toint;
    const double y = std::fma(-xn, mp2, std::fma(-xn, mp1, x));
    const int n = static_cast<int>(LowWord(t) & 3);
    const double t2 = std::fma(-xn, pp3, y);
    double db = std::fma(-xn, pp3, y - t2);
    const double b = std::fma(-xn, pp4, t2);
    db += std::fma(-xn, pp4, t2 - b);
    a = b;
    da = db;
    return n;
}

double DoSinCos(double a, double da, int n) {
    const double r = (n & 1) != 0 ? DoCos(a, da) : DoSin(a, da);
    return (n & 2) != 0 ? -r : r;
}

} // namespace

extern "C" int __branred(double x, double* a, double* aa);

extern "C" double sin(double x) {
    const uint32_t k = HighWord(x) & 0x7fffffff;
    if (k < 0x3e500000) {
        return x;
    }
    if (k < 0x3feb6000) {
        return DoSin(x, 0);
    }
    if (k < 0x400368fd) {
        return std::copysign(DoCos(hp0 - std::fabs(x), hp1), x);
    }
    double a = 0;
    double da = 0;
    if (k < 0x419921FB) {
        const int n = ReduceSinCos(x, a, da);
        return DoSinCos(a, da, n);
    }
    if (k < 0x7ff00000) {
        const int n = __branred(x, &a, &da);
        return DoSinCos(a, da, n);
    }
    return x / x;
}

extern "C" double cos(double x) {
    const uint32_t k = HighWord(x) & 0x7fffffff;
    if (k < 0x3e400000) {
        return 1.0;
    }
    if (k < 0x3feb6000) {
        return DoCos(x, 0);
    }
    double a = 0;
    double da = 0;
    if (k < 0x400368fd) {
        const double y = hp0 - std::fabs(x);
        a = y + hp1;
        da = (y - a) + hp1;
        return DoSin(a, da);
    }
    if (k < 0x419921FB) {
        const int n = ReduceSinCos(x, a, da);
        return DoSinCos(a, da, n + 1);
    }
    if (k < 0x7ff00000) {
        const int n = __branred(x, &a, &da);
        return DoSinCos(a, da, n + 1);
    }
    return x / x;
}

extern "C" void sincos(double x, double* s, double* c) {
    *s = sin(x);
    *c = cos(x);
}
