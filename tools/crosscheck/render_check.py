#!/usr/bin/env python3
"""Cross-check of the terrain renderer against an independent Python model.

Usage:
  cmake --build BUILD --target render_probe
  python3 tools/crosscheck/render_check.py BUILD/render_probe [cases] [seed]
  python3 tools/crosscheck/render_check.py BUILD/render_probe --file CASES.txt

Compares, per case: the map corner records, the draw orders of a few
orientations and of the case's view, the corner depths, the traversal records
and color-vertex flags of all eight walks, the point-mode frame buffer and
PointCount, and the surface-mode sequence of fill calls (kind, corners,
DrawColor), PointCount and the last DrawColor. The first differing case is
written to /tmp/render_repro.txt and shown down to its first differing pixel
or fill call.
"""
import math
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import render_model as M  # noqa: E402


def fnv(data):
    h = 1469598103934665603
    for b in data:
        h ^= b
        h = (h * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


# ---------------------------------------------------------------- generation

def camera_matrix(yaw, pitch, roll):
    """Rows: camera right, up, depth in world coordinates (x, height, z)."""
    cy, sy = math.cos(yaw), math.sin(yaw)
    cp, sp = math.cos(pitch), math.sin(pitch)
    cr, sr = math.cos(roll), math.sin(roll)
    fwd = (sy * cp, sp, cy * cp)
    right0 = (cy, 0.0, -sy)
    up0 = (-sy * sp, cp, -cy * sp)
    right = tuple(cr * right0[k] + sr * up0[k] for k in range(3))
    up = tuple(-sr * right0[k] + cr * up0[k] for k in range(3))
    return [right, up, fwd]


def view_from(A, p):
    """rot[i][j] = camera axis j's share of world axis i, 2.14, truncated."""
    Af = [[int(A[j][i] * 16384.0) for i in range(3)] for j in range(3)]
    rot = [[Af[j][i] for j in range(3)] for i in range(3)]
    rys = [int(rot[i][1] * 0.8333333333333334) for i in range(3)]
    neg = [M.wrap16(-v) for v in p]
    off = [M.wrap16(sum(M.mulsh14(Af[j][i], neg[i]) for i in range(3))) for j in range(3)]
    offys = int(off[1] * 0.8333333333333334)
    return rot, rys, off, offys


START_VIEW = ([[16384, 0, 0], [0, 15897, -3963], [0, 3963, 15897]], [0, 13247, 3302],
              [0, -490, 6304], -408)


def gen_case(rng, cid, n=None):
    if n is None:
        u = rng.random()
        n = rng.randint(2, 40) if u < 0.93 else (80 if u < 0.985 else 320)
    ns = rng.choice([30.0, 90.0, rng.uniform(10.0, 200.0)])
    rr = rng.choice([1.0, 2.0, 0.5, rng.uniform(0.5, 2.0), rng.uniform(0.5, 2.0)])
    ew = ns * rr
    f = rng.choice([220, 800, 724, 725, rng.randint(220, 800), rng.randint(220, 800)])
    hidden = rng.choice([0, 0x0101])
    half = 25 * n * max(rr, 1.0)
    kind = rng.random()
    if kind < 0.03:
        rot, rys, off, offys = START_VIEW
    else:
        if kind < 0.08:
            A = [(1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)]
        elif kind < 0.13:
            # straight down, turned about the vertical
            yaw = rng.uniform(-math.pi, math.pi)
            A = camera_matrix(yaw, -math.pi / 2, 0.0)
        elif kind < 0.20:
            A = camera_matrix(rng.randint(0, 7) * math.pi / 4, rng.uniform(-0.6, 0.2), 0.0)
        else:
            A = camera_matrix(rng.uniform(-math.pi, math.pi), rng.uniform(-1.5, 0.8),
                              rng.choice([0.0, rng.uniform(-math.pi, math.pi)]))
        pk = rng.random()
        if pk < 0.35:
            p = [rng.randint(-20000, 20000) for _ in range(3)]
        elif pk < 0.7:  # inside the terrain, low
            p = [int(rng.uniform(-half, half)), rng.randint(-200, 400), int(rng.uniform(-half, half))]
        elif pk < 0.85:  # behind a corner, moderate height
            p = [int(rng.uniform(-2, 2) * half), rng.randint(0, 3000), int(rng.uniform(-2, 2) * half)]
        else:
            p = [rng.randint(-3000, 3000), rng.randint(-50, 50), rng.randint(-3000, 3000)]
        if rng.random() < 0.55:  # aim at a point of the terrain
            tx, ty, tz = rng.uniform(-half, half), rng.uniform(0, 500), rng.uniform(-half, half)
            dx, dy, dz = tx - p[0], ty - p[1], tz - p[2]
            A = camera_matrix(math.atan2(dx, dz), math.atan2(dy, math.hypot(dx, dz) + 1e-9),
                              rng.choice([0.0, 0.0, rng.uniform(-0.5, 0.5)]))
        rot, rys, off, offys = view_from(A, p)
        if rng.random() < 0.04:  # arbitrary entries, not a rotation
            rot = [[rng.randint(-16384, 16384) for _ in range(3)] for _ in range(3)]
            rys = [int(rot[i][1] * 0.8333333333333334) for i in range(3)]
    extra = []
    for _ in range(rng.randint(0, 4)):
        c = rng.random()
        if c < 0.3:
            a = rng.choice([0, 1, -1, 16384, -16384, 11585, -11585])
            b = rng.choice([0, a, -a, 1, -1])
        else:
            a, b = rng.randint(-16384, 16384), rng.randint(-16384, 16384)
        extra.append((a, b))
    hk = rng.random()
    if hk < 0.4:
        step = rng.choice([1, 5, 20, 60, 128])
        hst = [M.wrap16(k * step) for k in range(256)]
    elif hk < 0.6:
        hst = [rng.randint(-32768, 32767) for _ in range(256)]
    else:
        hst = [rng.randint(-400, 3000) for _ in range(256)]
    if rng.random() < 0.2:
        for k in rng.sample(range(256), 6):
            hst[k] = rng.choice([-32768, 32767, -32767])
    gk = rng.random()
    cells = []
    colors = [1, 2, 3, 17, 255, 128]
    for i in range(n * n):
        if gk < 0.5:
            band = rng.randint(0, 254)
        else:
            r, c = divmod(i, n)
            band = int(127 + 120 * math.sin(r * 0.3) * math.cos(c * 0.23)) if rng.random() > 0.05 else 0
        col = 1 if band == 0 else (rng.choice(colors) if rng.random() < 0.5 else rng.randint(0, 255))
        cells.append((col << 8) | band)
    return {'id': str(cid), 'n': n, 'ew': ew, 'ns': ns, 'f': f, 'hidden': hidden, 'rot': rot,
            'rys': rys, 'off': off, 'offys': offys, 'extra': extra, 'hst': hst, 'cells': cells}


def directed_cases(rng):
    """Identity view over small flat grids, the view offset swept over the
    near limits (15, 16, 31, 32), the focal length, the x and y limits -F and
    F, depths of 2F and 4F (halves in the rounding) and the saturation."""
    out = []
    ident = [[16384, 0, 0], [0, 16384, 0], [0, 0, 16384]]
    for f in (220, 400, 724, 800):
        for d in (15, 16, 17, 31, 32, 33, f - 1, f, f + 1, 2 * f, 4 * f):
            for x in (-f - 1, -f, -f + 1, f - 1, f, 0, 1, 3, -3, 17):
                for y in (0, -f, f - 1, f, 7):
                    n = rng.choice([2, 3])
                    h = 25 * n  # corner row/column distance from the centre
                    c = {'id': 'dir%d' % len(out), 'n': n, 'ew': 50.0, 'ns': 50.0, 'f': f,
                         'hidden': rng.choice([0, 0x0101]), 'rot': ident, 'rys': [0, 13653, 0],
                         # the nearest row of points (z = -h) gets depth d, column 0 x
                         'off': [x + h, 0, d + h], 'offys': y, 'extra': [],
                         'hst': [0] * 256,
                         'cells': [(rng.choice([1, 5, 200]) << 8) for _ in range(n * n)]}
                    out.append(c)
    rng.shuffle(out)
    return out[:1500]


def case_line(c):
    t = [c['id'], str(c['n']), repr(c['ew']), repr(c['ns']), str(c['f']), str(c['hidden'])]
    t += [str(v) for row in c['rot'] for v in row]
    t += [str(v) for v in c['rys']] + [str(v) for v in c['off']] + [str(c['offys'])]
    t += [str(len(c['extra']))] + ['%d %d' % e for e in c['extra']]
    t += [str(v) for v in c['hst']]
    t += ['%x' % v for v in c['cells']]
    return ' '.join(t)


def parse_line(line):
    t = line.split()
    c = {'id': t[0], 'n': int(t[1]), 'ew': float(t[2]), 'ns': float(t[3]), 'f': int(t[4]),
         'hidden': int(t[5])}
    v = [int(x) for x in t[6:22]]
    c['rot'] = [v[0:3], v[3:6], v[6:9]]
    c['rys'], c['off'], c['offys'] = v[9:12], v[12:15], v[15]
    ne = int(t[22])
    k = 23
    c['extra'] = [(int(t[k + 2 * i]), int(t[k + 2 * i + 1])) for i in range(ne)]
    k += 2 * ne
    c['hst'] = [int(x) for x in t[k:k + 256]]
    k += 256
    c['cells'] = [int(x, 16) for x in t[k:k + c['n'] * c['n']]]
    return c


# ---------------------------------------------------------------- model output

def model_output(c, dump=False):
    n = c['n']
    r = c['ew'] / c['ns']
    vt = M.View(c['rot'], c['rys'], c['off'], c['offys'])
    out = ['C %s' % c['id']]
    corners = M.init_map_corners(n)
    out.append('K ' + ' '.join('%d %d' % xz for xz in corners))
    orders = []
    for a, b in c['extra']:
        ev = M.View([[0, 0, a], [0, 0, 0], [0, 0, b]], [0, 0, 0], [0, 0, 0], 0)
        orders.append(str(M.choose_draw_order(M.project_map_corners(corners, ev))))
    out.append('O' + ''.join(' ' + o for o in orders))
    depths = M.project_map_corners(corners, vt)
    out.append('D ' + ' '.join(str(d) for d in depths))
    order = M.choose_draw_order(depths)
    out.append('M %d' % order)
    for o in range(8):
        rec, cfl, cfp = M.set_up_traversal(o, n, r, vt)
        out.append('S%d ' % o + ' '.join(str(rec[k]) for k in M.FIELDS) + ' %d %d' % (cfl, cfp))
    fb, pc = M.draw_points(n, r, vt, order, c['cells'], c['f'], c['hst'])
    out.append('P %d %016x' % (pc, fnv(fb)))
    if dump:
        out += ['p %d %d' % (i, b) for i, b in enumerate(fb) if b]
    log, pc2, dc = M.draw_surface(n, r, vt, order, c['cells'], c['f'], c['hst'], c['hidden'])
    text = ''.join(x + '\n' for x in log).encode()
    out.append('F %d %d %d %016x' % (pc2, 0xBEEF if dc is None else dc, len(log), fnv(text)))
    if dump:
        out += log
    return out


def run_probe(probe, lines, dump=False):
    args = [probe] + (['dump'] if dump else [])
    res = subprocess.run(args, input=''.join(x + '\n' for x in lines), capture_output=True,
                         text=True, check=True)
    blocks, cur = [], None
    for ln in res.stdout.splitlines():
        if ln.startswith('C '):
            cur = [ln]
            blocks.append(cur)
        elif cur is not None:
            cur.append(ln)
    return blocks


def self_test():
    # worked example: identity view, N = 320, r = 1, order 1
    vt = M.View([[16384, 0, 0], [0, 16384, 0], [0, 0, 16384]], [0, 13653, 0], [7, 0, -9], 0)
    rec, _, _ = M.set_up_traversal(1, 320, 1.0, vt)
    assert rec['pointStepX'] == 3287072 and rec['pointStepY'] == 0 and rec['pointStepZ'] == 0
    assert rec['lineStepZ'] == -3287072 and rec['lineStepX'] == 0 and rec['lineStepY'] == 0
    assert rec['startX'] >> 16 == -8000 + 7 and rec['startZ'] >> 16 == 8000 - 9
    rec, _, _ = M.set_up_traversal(4, 7, 1.0, vt)
    assert rec['firstLineOffset'] + rec['firstPointOffset'] == 7 * 12 + 12
    # straight down: all depths 0 -> order 1
    assert M.choose_draw_order([0, 0, 0, 0]) == 1


def compare(probe, cases):
    lines = [case_line(c) for c in cases]
    blocks = run_probe(probe, lines)
    if len(blocks) != len(cases):
        print('probe gave %d blocks for %d cases' % (len(blocks), len(cases)))
    bad = 0
    for c, line, blk in zip(cases, lines, blocks):
        mine = model_output(c)
        if mine == blk:
            continue
        bad += 1
        if bad <= 5:
            print('=== case %s differs (N=%d F=%d hidden=%d)' % (c['id'], c['n'], c['f'],
                                                               c['hidden']))
            for a, b in zip(mine, blk):
                if a != b:
                    print('  model: ' + a[:300])
                    print('  ours : ' + b[:300])
            if bad == 1:
                with open('/tmp/render_repro.txt', 'w') as fh:
                    fh.write(line + '\n')
                dm = model_output(c, dump=True)
                dp = run_probe(probe, [line], dump=True)[0]
                shown = 0
                for i in range(max(len(dm), len(dp))):
                    a = dm[i] if i < len(dm) else '<none>'
                    b = dp[i] if i < len(dp) else '<none>'
                    if a != b:
                        print('  first detail difference at output line %d:' % i)
                        print('    model: ' + a)
                        print('    ours : ' + b)
                        shown += 1
                        if shown >= 3:
                            break
                print('  reproducer: /tmp/render_repro.txt')
    return bad


def main():
    probe = sys.argv[1]
    self_test()
    if len(sys.argv) > 3 and sys.argv[2] == '--file':
        with open(sys.argv[3]) as fh:
            cases = [parse_line(x) for x in fh if x.strip()]
    else:
        count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
        seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20240611
        rng = random.Random(seed)
        cases = [gen_case(rng, i) for i in range(count)]
        cases += directed_cases(rng)
        # the largest grids with the largest ratio and focal lengths
        for j, (rr, f) in enumerate([(2.0, 800), (0.5, 220), (1.0, 724), (2.0, 220)]):
            c = gen_case(rng, 'big%d' % j, n=320)
            c['ew'], c['ns'], c['f'] = 60.0 * rr, 60.0, f
            cases.append(c)
    bad = 0
    chunk = 200
    for i in range(0, len(cases), chunk):
        bad += compare(probe, cases[i:i + chunk])
    print('%d cases, %d differ' % (len(cases), bad))
    sys.exit(1 if bad else 0)


if __name__ == '__main__':
    main()
