// Sine and Cosine: the steps of sin and cos in GNU libc 2.36
// (sysdeps/ieee754/dbl-64/s_sin.c), written again in C++ as its FMA variant
// computes them. On x86-64 the C library picks that variant at start-up when
// the processor has FMA and AVX2, else a plain one that rounds a few angles
// differently; the web's C library differs again. Each multiply-add that the
// variant's compiler fused is a std::fma here, which is exact on every
// machine (an instruction where there is one, the C library's exact software
// fma elsewhere), and the build's -ffp-contract=off fuses nothing else.
//
// Derived from the IBM Accurate Mathematical Library, written by
// International Business Machines Corp.
// Copyright (C) 2001-2022 Free Software Foundation, Inc.
//
// This library is free software; you can redistribute it and/or modify it
// under the terms of the GNU Lesser General Public License as published by
// the Free Software Foundation; either version 2.1 of the License, or (at
// your option) any later version. It is distributed in the hope that it will
// be useful, but WITHOUT ANY WARRANTY; without even the implied warranty of
// MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the GNU Lesser
// General Public License (COPYING.LIB in this folder) for more details.
#include "third_party/libc_sin_cos/sin_cos.h"

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include "third_party/libc_sin_cos/usncs.h" // the polynomial and reduction constants

// The table of sin and cos at k / 128, each as a double and a correction
// (sincostab.c).
extern const union {
    int32_t i[880];
    double x[440];
} __sincostab;

// x reduced by multiples of pi / 2 for |x| >= 105414350 (branred.c).
int __branred(double x, double* a, double* aa);
}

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
// u is big + |x|: its low word counts |x| in steps of 1 / 128.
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

double Sine(double x) {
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

double Cosine(double x) {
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
