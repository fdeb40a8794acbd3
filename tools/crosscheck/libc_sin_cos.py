"""sin and cos as the viewer takes them: GNU libc 2.36's steps as its FMA
variant computes them, whatever this machine's C library is.

Python's math.sin and math.cos are the C library's, which on x86-64 rounds
some angles one way with FMA and another way without; the viewer's copy
(third_party/libc_sin_cos) always rounds as the FMA variant. The same steps
here, each fused multiply-add worked out exactly with integers and rounded
once, with the C library's table read from its source in that folder.
Arguments of 105,414,350 and more (which the viewer never takes) are refused.

Derived from the IBM Accurate Mathematical Library, written by International
Business Machines Corp. Copyright (C) 2001-2022 Free Software Foundation, Inc.
This file is free software; you can redistribute it and/or modify it under
the terms of the GNU Lesser General Public License as published by the Free
Software Foundation; either version 2.1 of the License, or (at your option)
any later version. It is distributed in the hope that it will be useful, but
WITHOUT ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or
FITNESS FOR A PARTICULAR PURPOSE. See the GNU Lesser General Public License
(third_party/libc_sin_cos/COPYING.LIB) for more details.
"""
import functools
import math
import os
import re
import struct

_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'third_party',
                       'libc_sin_cos')


def _double(high, low):
    return struct.unpack('<d', struct.pack('<II', low, high))[0]


def _bits(x):
    return struct.unpack('<Q', struct.pack('<d', x))[0]


def _read_table():
    """The 440 doubles of sincostab.c, from its big-endian half (high word first)."""
    with open(os.path.join(_SOURCE, 'sincostab.c')) as fh:
        text = fh.read()
    big = text[text.index('#ifdef BIG_ENDI'):text.index('#else')]
    words = [int(w, 16) for w in re.findall(r'0x([0-9A-Fa-f]{8})', big)]
    if len(words) != 880:
        raise RuntimeError('sincostab.c: %d words, not 880' % len(words))
    return [_double(words[i], words[i + 1]) for i in range(0, 880, 2)]


def _read_constants():
    """The constants of usncs.h, by name."""
    with open(os.path.join(_SOURCE, 'usncs.h')) as fh:
        text = fh.read()
    return {name: float.fromhex(value) for name, value in
            re.findall(r'static const double (\w+) = (-?0x[0-9A-Fa-f.]+p[-+]?\d+);', text)}


_TABLE = _read_table()
_C = _read_constants()
S1, S2, S3, S4, S5 = (_C[n] for n in ('s1', 's2', 's3', 's4', 's5'))
BIG, HP0, HP1 = _C['big'], _C['hp0'], _C['hp1']
MP1, MP2, PP3, PP4 = _C['mp1'], _C['mp2'], _C['pp3'], _C['pp4']
HPINV, TOINT = _C['hpinv'], _C['toint']
SN3 = -1.66666666666664880952546298448555E-01
SN5 = 8.33333214285722277379541354343671E-03
CS2 = 4.99999999999999999999950396842453E-01
CS4 = -4.16666666666664434524222570944589E-02
CS6 = 1.38888874007937613028114285595617E-03


def fma(a, b, c):
    """a * b + c, rounded once (Python's int division rounds to nearest)."""
    an, ad = a.as_integer_ratio()
    bn, bd = b.as_integer_ratio()
    cn, cd = c.as_integer_ratio()
    num = an * bn * cd + cn * ad * bd
    if num == 0:
        # An exact zero is +0, unless a zero product and c are both -0.
        both_negative = (math.copysign(1.0, a) * math.copysign(1.0, b) < 0 and
                         math.copysign(1.0, c) < 0)
        return -0.0 if (a == 0 or b == 0) and c == 0 and both_negative else 0.0
    return num / (ad * bd * cd)


def _lookup(u):
    k = (_bits(u) & 0xFFFFFFFF) << 2
    return _TABLE[k], _TABLE[k + 1], _TABLE[k + 2], _TABLE[k + 3]


def _taylor_sin(x, dx):
    xx = x * x
    p = fma(xx, S5, S4)
    p = fma(xx, p, S3)
    p = fma(xx, p, S2)
    p = fma(xx, p, S1)
    return x + fma(xx, fma(p, x, -(0.5 * dx)), dx)


def _do_cos(x, dx):
    if x < 0:
        dx = -dx
    u = BIG + abs(x)
    x = abs(x) - (u - BIG) + dx
    xx = x * x
    s = fma(x * xx, fma(xx, SN5, SN3), x)
    c = xx * fma(xx, fma(xx, CS6, CS4), CS2)
    sn, ssn, cs, ccs = _lookup(u)
    return cs + fma(-s, sn, fma(-c, cs, fma(-s, ssn, ccs)))


def _do_sin(x, dx):
    xold = x
    if abs(x) < 0.126:
        return _taylor_sin(x, dx)
    if x <= 0:
        dx = -dx
    u = BIG + abs(x)
    x = abs(x) - (u - BIG)
    xx = x * x
    s = x + fma(x * xx, fma(xx, SN5, SN3), dx)
    c = fma(x, dx, xx * fma(xx, fma(xx, CS6, CS4), CS2))
    sn, ssn, cs, ccs = _lookup(u)
    return math.copysign(sn + fma(s, cs, fma(-c, sn, fma(s, ccs, ssn))), xold)


def _reduce(x):
    t = fma(x, HPINV, TOINT)
    xn = t - TOINT
    y = fma(-xn, MP2, fma(-xn, MP1, x))
    n = _bits(t) & 3
    t2 = fma(-xn, PP3, y)
    db = fma(-xn, PP3, y - t2)
    b = fma(-xn, PP4, t2)
    db += fma(-xn, PP4, t2 - b)
    return b, db, n


def _do_sin_cos(a, da, n):
    r = _do_cos(a, da) if n & 1 else _do_sin(a, da)
    return -r if n & 2 else r


def _high(x):
    return (_bits(x) >> 32) & 0x7FFFFFFF


# The models take the same angles again and again.
@functools.lru_cache(maxsize=None)
def sin(x):
    k = _high(x)
    if k < 0x3E500000:
        return x
    if k < 0x3FEB6000:
        return _do_sin(x, 0.0)
    if k < 0x400368FD:
        return math.copysign(_do_cos(HP0 - abs(x), HP1), x)
    if k < 0x419921FB:
        return _do_sin_cos(*_reduce(x))
    raise ValueError('sin(%r): beyond the angles the viewer takes' % x)


@functools.lru_cache(maxsize=None)
def cos(x):
    k = _high(x)
    if k < 0x3E400000:
        return 1.0
    if k < 0x3FEB6000:
        return _do_cos(x, 0.0)
    if k < 0x400368FD:
        y = HP0 - abs(x)
        a = y + HP1
        return _do_sin(a, (y - a) + HP1)
    if k < 0x419921FB:
        a, da, n = _reduce(x)
        return _do_sin_cos(a, da, n + 1)
    raise ValueError('cos(%r): beyond the angles the viewer takes' % x)
