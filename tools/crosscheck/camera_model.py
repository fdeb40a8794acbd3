"""Independent model of the camera controls, written apart from the viewer's
C++ code: matrix slots and rotations, the view transform, the keyboard controls, the
mouse steering with the driver layer, and the scan-byte decoder.

Doubles are Python floats, evaluated in exactly the order of the viewer's
formulas; 16-bit values wrap through w16(); divisions truncate through tdiv().
"""

import math
import struct
from fractions import Fraction

import libc_sin_cos

PI = 3.141592653589793


def w16(v):
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def trunc16(x):
    # double -> integer toward zero, low 16 bits
    if not (x > -9.2e18 and x < 9.2e18):
        return 0
    return w16(int(x))


def mulsh14(a, b):
    return (a * b) >> 14


def dbits(x):
    return struct.unpack('<Q', struct.pack('<d', x))[0]


# ---------------------------------------------------------------------------
# Rotation angle: x = a * pi / 180, formed exactly and rounded once to double.

def angle_exact(a):
    return float(Fraction(a) * Fraction(PI) / 180)


def _round_ext(fr):
    """Round a Fraction to a 64-bit-significand value (x87 extended), ties even."""
    if fr == 0:
        return fr
    sign = -1 if fr < 0 else 1
    fr = abs(fr)
    e = fr.numerator.bit_length() - fr.denominator.bit_length()
    # find e with 2^e <= fr < 2^(e+1)
    while Fraction(2) ** e > fr:
        e -= 1
    while Fraction(2) ** (e + 1) <= fr:
        e += 1
    scale = Fraction(2) ** (63 - e)
    v = fr * scale
    n = v.numerator // v.denominator
    rem = v - n
    if rem > Fraction(1, 2) or (rem == Fraction(1, 2) and n & 1):
        n += 1
    return sign * Fraction(n) / scale


def angle_extended(a):
    """a*pi rounded to extended, /180 rounded to extended, then to double."""
    p = _round_ext(Fraction(a) * Fraction(PI))
    q = _round_ext(p / 180)
    return float(q)


# ---------------------------------------------------------------------------
# Matrix slots

class Slot:
    __slots__ = ('fixed', 'm')

    def __init__(self):
        self.fixed = [16384, 0, 0, 0, 16384, 0, 0, 0, 16384]
        self.m = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]


class Camera:
    def __init__(self, mouse_present=True):
        self.slots = [Slot() for _ in range(8)]
        self.rot_sin = 0.0
        self.rot_cos = 1.0
        # view transform
        self.rot = [[0] * 3 for _ in range(3)]
        self.rot_y_scaled = [0, 0, 0]
        self.offset = [0, 0, 0]
        self.offset_y_scaled = 0
        self.cam_pos = [0.0, 2000.0, -6000.0]
        self.cam_pos_int = [0, 2000, -6000]
        # keyboard controls
        self.speed_ramp = 0
        self.flight_speed = 30
        self.focal_length = 220
        self.light_azimuth = 60
        self.light_elevation = 40
        self.reshade_flag = 0
        self.altitude_hold = 0
        # program flags
        self.render_mode = 0
        self.flight_mode = 0
        self.hidden_color = 0
        self.mouse_present = -1 if mouse_present else 0
        # mouse
        self.mickey_x = 0
        self.mickey_y = 0
        self.mouse_buttons = 0
        self.pitch_invert = 0
        # emulated driver: motion counters, buttons, right-button presses
        self.drv_mx = 0
        self.drv_my = 0
        self.drv_buttons = 0
        self.drv_right_presses = 0
        # the BIOS buffer as characters
        self.bios = []
        # the decoder
        self.key_state = [0] * 128
        self.key_prefix = 0

    # --- operations on slots ---------------------------------------------
    def reset_slot(self, k):
        self.slots[k] = Slot()

    def orthonormalize(self, m):
        r0 = m[0:3]
        r2 = m[6:9]
        t = [r0[1] * r2[2] - r0[2] * r2[1],
             r0[2] * r2[0] - r0[0] * r2[2],
             r0[0] * r2[1] - r0[1] * r2[0]]
        lt = math.sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2])
        l2 = math.sqrt(r2[0] * r2[0] + r2[1] * r2[1] + r2[2] * r2[2])
        # our decision for a degenerate matrix: the identity
        if (not math.isfinite(lt)) or lt == 0.0 or (not math.isfinite(l2)) or l2 == 0.0:
            m[:] = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]
            return
        t = [-t[0] / lt, -t[1] / lt, -t[2] / lt]
        r2 = [r2[0] / l2, r2[1] / l2, r2[2] / l2]
        u = [t[1] * r2[2] - t[2] * r2[1],
             t[2] * r2[0] - t[0] * r2[2],
             t[0] * r2[1] - t[1] * r2[0]]
        lu = math.sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2])
        r0 = [u[0] / lu, u[1] / lu, u[2] / lu]
        m[0:3] = r0
        m[3:6] = t
        m[6:9] = r2

    def refresh_slot(self, k):
        s = self.slots[k]
        self.orthonormalize(s.m)
        s.fixed = [trunc16(x * 16384.0) for x in s.m]

    def multiply(self, d, p, q):
        P = self.slots[p].m
        Q = self.slots[q].m
        r = [0.0] * 9
        for i in range(3):
            for j in range(3):
                r[3 * i + j] = P[3 * i] * Q[j] + P[3 * i + 1] * Q[3 + j] + P[3 * i + 2] * Q[6 + j]
        self.slots[d].m = r

    def multiply_t(self, d, p, q):
        P = self.slots[p].m
        Q = self.slots[q].m
        r = [0.0] * 9
        for i in range(3):
            for j in range(3):
                r[3 * i + j] = (P[3 * i] * Q[3 * j] + P[3 * i + 1] * Q[3 * j + 1]
                                + P[3 * i + 2] * Q[3 * j + 2])
        self.slots[d].m = r

    def set_rotation_angle(self, a):
        x = angle_exact(a)
        self.rot_sin = libc_sin_cos.sin(x)
        self.rot_cos = libc_sin_cos.cos(x)

    def _build(self, axis):
        self.reset_slot(7)
        s, c = self.rot_sin, self.rot_cos
        m = self.slots[7].m
        if axis == 'x':
            m[4], m[5], m[7], m[8] = c, -s, s, c
        elif axis == 'y':
            m[0], m[2], m[6], m[8] = c, s, -s, c
        else:
            m[0], m[1], m[3], m[4] = c, -s, s, c

    def rotate_own(self, axis, a, k):
        self.set_rotation_angle(a)
        self._build(axis)
        self.multiply(k, 7, k)
        self.refresh_slot(k)

    def _rotate_ref_built(self, axis, k):
        r = 1 if k == 0 else 0
        self._build(axis)
        self.multiply_t(6, k, r)
        self.multiply(6, 6, 7)
        self.multiply(k, 6, r)
        self.refresh_slot(k)

    def rotate_ref(self, axis, a, k):
        self.set_rotation_angle(a)
        self._rotate_ref_built(axis, k)

    def rotate_ref_y_radians(self, x, k):
        self.rot_sin = libc_sin_cos.sin(x)
        self.rot_cos = libc_sin_cos.cos(x)
        self._rotate_ref_built('y', k)

    # --- view transform ---------------------------------------------------
    def update_pos_int(self):
        self.cam_pos_int = [trunc16(v) for v in self.cam_pos]

    def compose(self, a, b):
        if self.flight_mode != 0:
            self.multiply(7, 2, 0)
            self.refresh_slot(7)
            a = 7
        A = self.slots[a].fixed
        B = self.slots[b].fixed
        for i in range(3):
            for j in range(3):
                self.rot[i][j] = w16(mulsh14(B[3 * i], A[3 * j]) + mulsh14(B[3 * i + 1], A[3 * j + 1])
                                     + mulsh14(B[3 * i + 2], A[3 * j + 2]))
        for i in range(3):
            self.rot_y_scaled[i] = trunc16(self.rot[i][1] * 0.8333333333333334)
        p = [w16(-v) for v in self.cam_pos_int]
        for j in range(3):
            self.offset[j] = w16(mulsh14(A[3 * j], p[0]) + mulsh14(A[3 * j + 1], p[1])
                                 + mulsh14(A[3 * j + 2], p[2]))
        self.offset_y_scaled = trunc16(self.offset[1] * 0.8333333333333334)

    # --- keyboard controls --------------------------------------------------
    TURN_KEYS = [
        (0x25, 'own', 'x', +1), (0x17, 'own', 'x', -1),
        (0x24, 'own', 'y', +1), (0x26, 'own', 'y', -1),
        (0x16, 'own', 'z', -1), (0x18, 'own', 'z', +1),
        (0x1F, 'ref', 'x', +1), (0x11, 'ref', 'x', -1),
        (0x1E, 'ref', 'y', +1), (0x20, 'ref', 'y', -1),
        (0x10, 'ref', 'z', -1), (0x12, 'ref', 'z', +1),
    ]
    MOVE_KEYS = [(0x50, 2, -1), (0x48, 2, +1), (0x4B, 0, -1), (0x4D, 0, +1),
                 (0x4A, 1, +1), (0x4E, 1, -1)]

    def read_controls(self, held):
        ks = held
        target = 0
        step = 1
        if ks[0x2A]:
            self.flight_speed = min(self.flight_speed + 10, 500)
            target = 1
        if ks[0x36]:
            self.flight_speed = max(self.flight_speed - 10, -500)
            target = 1
        if ks[0x47]:
            self.reset_slot(target)
            self.reset_slot(1)
            self.reset_slot(2)
            self.cam_pos_int = [0, 1000, -6000]
            self.cam_pos = [0.0, 1000.0, -6000.0]
            self.rotate_ref('x', -9, 0)
            self.focal_length = 220
            self.flight_speed = 30
        if self.speed_ramp > 5:
            step = 4
        for code, kind, axis, sign in self.TURN_KEYS:
            if ks[code]:
                self.speed_ramp = w16(self.speed_ramp + 2)
                if kind == 'own':
                    self.rotate_own(axis, sign * step, target)
                else:
                    self.rotate_ref(axis, sign * step, target)
        mstep = 30 if self.speed_ramp > 5 else 5
        for code, row, sign in self.MOVE_KEYS:
            if ks[code]:
                self.speed_ramp = w16(self.speed_ramp + 2)
                m = self.slots[0].m
                for i in range(3):
                    if sign > 0:
                        self.cam_pos[i] = self.cam_pos[i] + mstep * m[3 * row + i]
                    else:
                        self.cam_pos[i] = self.cam_pos[i] - mstep * m[3 * row + i]
                self.update_pos_int()
        if ks[0x3C]:
            self.light_azimuth += 10
            if self.light_azimuth > 359:
                self.light_azimuth -= 360
            self.reshade_flag = 1
        if ks[0x3B]:
            self.light_azimuth -= 10
            if self.light_azimuth < 0:
                self.light_azimuth += 360
            self.reshade_flag = 1
        if ks[0x3D]:
            self.light_elevation = min(self.light_elevation + 5, 90)
            self.reshade_flag = 1
        if ks[0x3E]:
            self.light_elevation = max(self.light_elevation - 5, 0)
            self.reshade_flag = 1
        if ks[0x2C]:
            v = (self.focal_length * 18000) >> 14
            self.focal_length = w16(min(v, 800))
        elif ks[0x2D]:
            v = (self.focal_length * 15000) >> 14
            self.focal_length = w16(max(v, 220))
        if self.speed_ramp > 0:
            self.speed_ramp -= 1
            if self.speed_ramp > 6:
                self.speed_ramp = 6
        result = -1
        if ks[0x01]:
            result = 27
        while self.bios:
            result = self.bios.pop(0)
        if result == 32:
            self.render_mode ^= 1
        elif result == 48:
            self.altitude_hold ^= 1
        elif result == 99:
            self.hidden_color ^= 0x0101
        elif result == 13:
            self.flight_mode ^= 1
            if self.flight_mode == 1:
                self.fold()
        return result

    def fold(self):
        self.reset_slot(2)
        M = self.slots[1].m
        p = self.cam_pos
        self.cam_pos = [M[3 * i] * p[0] + M[3 * i + 1] * p[1] + M[3 * i + 2] * p[2] for i in range(3)]
        self.update_pos_int()
        self.multiply_t(0, 0, 1)
        self.refresh_slot(0)
        self.reset_slot(1)

    # --- mouse --------------------------------------------------------------
    def query(self, kind):
        if kind == 11:
            h, v = self.drv_mx, self.drv_my
            self.drv_mx = self.drv_my = 0
            return 0, (0, h, v)
        if kind == 3:
            return 0, (self.drv_buttons & 7, None, None)
        if kind == 7:
            n = self.drv_right_presses
            self.drv_right_presses = 0
            return n, (self.drv_buttons & 2, None, None)
        raise ValueError(kind)

    def take(self, which):
        M = self.mickey_x if which == 'x' else self.mickey_y
        q = tdiv(M, 16)
        M = w16(M - 16 * q)
        if which == 'x':
            self.mickey_x = M
        else:
            self.mickey_y = M
        return q

    def _motion(self):
        _, st = self.query(11)
        self.mickey_x = w16(self.mickey_x + st[1])
        self.mickey_y = w16(self.mickey_y - st[2])

    def steer_free(self):
        self._motion()
        _, st = self.query(3)
        self.mouse_buttons = st[0] & 3
        b = self.mouse_buttons
        lim = lambda q: max(-19, min(19, q))
        if b == 0:
            q = lim(self.take('x'))
            if q != 0:
                self.rotate_ref('y', -q, 0)
            q = lim(self.take('y'))
            if q != 0:
                self.rotate_own('x', q, 0)
        elif b == 3:
            q = lim(self.take('x'))
            if q != 0:
                self.rotate_own('y', q, 1)
            q = lim(self.take('y'))
            if q != 0:
                self.rotate_ref('x', -q, 1)
        else:
            m0 = self.slots[0].m
            if self.mickey_x != 0:
                for i in range(3):
                    self.cam_pos[i] = self.cam_pos[i] + self.mickey_x * m0[i]
            if self.mickey_y != 0:
                if b == 1:
                    r = self.slots[0].m[6:9]
                else:
                    r = self.slots[1].m[3:6]
                for i in range(3):
                    self.cam_pos[i] = self.cam_pos[i] + self.mickey_y * r[i]
            self.update_pos_int()
            self.mickey_x = self.mickey_y = 0

    def steer_flight(self):
        self._motion()
        n, _ = self.query(7)
        if n != 0:
            self.pitch_invert ^= 1
            self.reset_slot(2)
        _, st = self.query(3)
        self.mouse_buttons = st[0] & 3
        b = self.mouse_buttons
        if b == 0:
            q = self.take('x')
            if q != 0:
                self.rotate_own('z', q, 0)
            q = self.take('y')
            if self.pitch_invert == 1:
                q = -q
            if q != 0:
                self.rotate_own('x', q, 0)
        elif b == 1:
            q = self.take('x')
            if q != 0:
                self.rotate_own('y', -q, 2)
            q = self.take('y')
            if q != 0:
                self.rotate_own('x', q, 2)
        else:
            self.mickey_x = self.mickey_y = 0
        self.rotate_ref_y_radians(0.05 * self.slots[0].m[1], 0)
        v = self.flight_speed
        m = self.slots[0].m
        self.cam_pos[0] = self.cam_pos[0] + v * m[6]
        self.cam_pos[2] = self.cam_pos[2] + v * m[8]
        if self.altitude_hold == 0:
            self.cam_pos[1] = self.cam_pos[1] + v * m[7]
        self.update_pos_int()

    # --- driver input (the emulated PC's counters) ------------------------
    def mouse_motion(self, dx, dy):
        self.drv_mx = w16(self.drv_mx + dx)
        self.drv_my = w16(self.drv_my + dy)

    def mouse_button(self, button, down):
        bit = 1 << button
        if down:
            self.drv_buttons |= bit
            if button == 1:
                self.drv_right_presses += 1
        else:
            self.drv_buttons &= ~bit

    # --- scan-byte decoder -----------------------------------------------------
    def decode_scan_byte(self, b):
        s = self.key_prefix
        if s == 0:
            if b < 0x80:
                self.key_state[b] = 1
            elif b == 0xF0:
                self.key_prefix = -1
            else:
                self.key_state[b & 0x7F] = 0
        elif s == -1:
            if b != 0xF0:
                self.key_state[b & 0x7F] = 0
                self.key_prefix = 1
        else:
            if b == 0xF0:
                self.key_prefix = -1
            else:
                self.key_state[b & 0x7F] = 1

    # --- one frame of the loop ----------------------------------------------
    def startup(self):
        for k in range(8):
            self.reset_slot(k)
        self.cam_pos_int = [0, 2000, -6000]
        self.cam_pos = [0.0, 2000.0, -6000.0]
        self.rotate_ref('x', -14, 0)

    def dump(self, result):
        parts = []
        for k in (0, 1, 2):
            s = self.slots[k]
            parts.append('s%d %s | %s' % (k, ' '.join('%016x' % dbits(x) for x in s.m),
                                          ' '.join(str(v) for v in s.fixed)))
        parts.append('vt %s | %s | %s | %d' % (
            ' '.join(str(self.rot[i][j]) for i in range(3) for j in range(3)),
            ' '.join(str(v) for v in self.rot_y_scaled),
            ' '.join(str(v) for v in self.offset), self.offset_y_scaled))
        parts.append('pos %s | %s' % (' '.join('%016x' % dbits(x) for x in self.cam_pos),
                                      ' '.join(str(v) for v in self.cam_pos_int)))
        parts.append('st %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d' % (
            self.focal_length, self.flight_speed, self.speed_ramp, self.light_azimuth,
            self.light_elevation, self.reshade_flag, self.altitude_hold, self.render_mode,
            self.flight_mode, self.hidden_color, self.mickey_x, self.mickey_y,
            self.pitch_invert, self.mouse_buttons, result))
        return ' ; '.join(parts)

    def frame(self, motions, buttons, held, chars):
        """motions: list of (dx, dy) driver motions; buttons: list of
        (button, down) events; held: set of scan codes; chars: characters the
        typed keys leave in the BIOS buffer."""
        for mv in motions:
            self.mouse_motion(*mv)
        for b, d in buttons:
            self.mouse_button(b, d)
        self.reshade_flag = 0
        if self.mouse_present != 0:
            if self.flight_mode != 0:
                self.steer_flight()
            else:
                self.steer_free()
        self.compose(0, 1)
        self.bios.extend(chars)
        ks = [0] * 128
        for c in held:
            ks[c] = 1
        r = self.read_controls(ks)
        return self.dump(r)
