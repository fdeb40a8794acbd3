#!/usr/bin/env python3
"""Cross-check of the camera controls against an independent model.

Usage:
    cmake --build BUILD --target camera_probe
    python3 tools/crosscheck/camera_check.py BUILD/camera_probe [--seed N] [--cases N]

Compares, exactly: SetRotationAngle for every 16-bit angle, Orthonormalize on
random, near-degenerate and degenerate matrices, DecodeScanByte on random byte
strings, and long random frame sequences (held keys, typed characters, mouse
motion and buttons, free and flight mode) through steering, the view transform
and ReadControls. The model is camera_model.py. Prints the first differences
with the input that reproduces them.
"""

import argparse
import math
import random
import struct
import subprocess
import sys

sys.path.insert(0, __import__('os').path.dirname(__file__))
from camera_model import Camera, dbits, angle_exact  # noqa: E402
import libc_sin_cos  # noqa: E402

HELD_KEYS = [0x2A, 0x36, 0x47, 0x25, 0x17, 0x24, 0x26, 0x16, 0x18, 0x1F, 0x11, 0x1E, 0x20,
             0x10, 0x12, 0x50, 0x48, 0x4B, 0x4D, 0x4A, 0x4E, 0x3C, 0x3B, 0x3D, 0x3E, 0x2C, 0x2D,
             0x01]

# (keyboard bytes for the BIOS handler, characters they leave in the buffer)
TYPED = {
    'space': ([0x39, 0xB9], [32]),
    'zero': ([0x0B, 0x8B], [48]),
    'c': ([0x2E, 0xAE], [99]),
    'C': ([0x2A, 0x2E, 0xAE, 0xAA], [67]),
    'enter': ([0x1C, 0x9C], [13]),
    'kpenter': ([0xE0, 0x1C, 0xE0, 0x9C], [13]),
    'esc': ([0x01, 0x81], [27]),
    'a': ([0x1E], [97]),
    'F1': ([0x3B], [0, 59]),
    'kpup': ([0x48], [0, 72]),
    'greyup': ([0xE0, 0x48], [0, 72]),
    'rparen': ([0x2A, 0x0B, 0x8B, 0xAA], [41]),
    'one': ([0x02], [49]),
    'space2': ([0x39, 0x39, 0xB9], [32, 32]),
}
TYPED_WEIGHTS = {'space': 5, 'zero': 5, 'c': 5, 'C': 2, 'enter': 5, 'kpenter': 2, 'esc': 1,
                 'a': 2, 'F1': 2, 'kpup': 2, 'greyup': 1, 'rparen': 1, 'one': 2, 'space2': 2}


def hexs(v):
    return ','.join('%x' % b for b in v) if v else '-'


def gen_sequence(rng, nframes, mouse):
    """Returns a list of (probe line, model args)."""
    frames = []
    held = set()
    buttons = [False, False]
    style = rng.random()
    for _ in range(nframes):
        # held keys persist over frames, so the speed ramp builds up
        for k in HELD_KEYS:
            if k in held:
                if rng.random() < 0.25:
                    held.discard(k)
            else:
                p = 0.03
                if k == 0x47:
                    p = 0.006
                elif k == 0x01:
                    p = 0.01
                elif k in (0x2A, 0x36):
                    p = 0.04
                if rng.random() < p:
                    held.add(k)
        if rng.random() < 0.02:
            held.clear()
        # typed characters
        typed = []
        r = rng.random()
        if r < 0.12:
            names = list(TYPED_WEIGHTS)
            w = [TYPED_WEIGHTS[n] for n in names]
            typed = rng.choices(names, w, k=rng.choice([1, 1, 1, 2, 3, 4]))
        bytes_ = []
        chars = []
        for t in typed:
            bytes_ += TYPED[t][0]
            chars += TYPED[t][1]
        # mouse
        motions = []
        if mouse:
            r = rng.random()
            nm = 1 if r < 0.8 else (0 if r < 0.9 else rng.randint(2, 4))
            for _ in range(nm):
                r = rng.random()
                if r < 0.5:
                    d = (rng.randint(-40, 40), rng.randint(-40, 40))
                elif r < 0.75:
                    d = (rng.randint(-400, 400), rng.randint(-400, 400))
                elif r < 0.9:
                    d = (rng.randint(-3000, 3000), rng.randint(-3000, 3000))
                elif r < 0.97:
                    d = (rng.randint(-32768, 32767), rng.randint(-32768, 32767))
                else:
                    d = (rng.choice([-32768, 32767, 0]), rng.choice([-32768, 32767, 0]))
                if style < 0.3:  # gentle sequences
                    d = (d[0] % 64 - 32, d[1] % 64 - 32)
                motions.append(d)
        events = []
        if mouse:
            for b in (0, 1):
                if rng.random() < (0.08 if b == 0 else 0.06):
                    buttons[b] = not buttons[b]
                    events.append((b, buttons[b]))
                if rng.random() < 0.02:  # a click within the frame
                    if buttons[b]:
                        events += [(b, False), (b, True)]
                    else:
                        events += [(b, True), (b, False)]
                        if rng.random() < 0.5:
                            events += [(b, True), (b, False)]
        mot = ','.join('%d:%d' % d for d in motions) if motions else '-'
        btn = ','.join('%d%s' % (b, '+' if d else '-') for b, d in events) if events else '-'
        line = 'f %s %s %s %s' % (mot, btn, hexs(sorted(held)), hexs(bytes_))
        frames.append((line, (motions, events, set(held), chars)))
    return frames


def run_probe(probe, text):
    p = subprocess.run([probe], input=text, capture_output=True, text=True, check=True)
    return p.stdout.splitlines()


def fbits(x):
    return '%016x' % dbits(x)


def rand_matrix(rng):
    kind = rng.random()
    if kind < 0.4:
        return [rng.uniform(-1, 1) for _ in range(9)]
    if kind < 0.6:  # near a rotation
        c = Camera()
        for _ in range(3):
            c.rotate_own(rng.choice('xyz'), rng.randint(-180, 180), 0)
        return [x + rng.uniform(-1e-3, 1e-3) for x in c.slots[0].m]
    if kind < 0.7:  # huge / tiny values
        e = rng.choice([1e-160, 1e-300, 1e150, 1e300, 1e-310])
        return [rng.uniform(-1, 1) * e for _ in range(9)]
    # degenerate: zero rows, parallel rows, non-finite values
    m = [rng.uniform(-1, 1) for _ in range(9)]
    d = rng.randint(0, 5)
    if d == 0:
        m[0:3] = [0.0, 0.0, 0.0]
    elif d == 1:
        m[6:9] = [0.0, 0.0, 0.0]
    elif d == 2:
        f = rng.choice([2.0, -0.5, 1.0])
        m[0:3] = [f * x for x in m[6:9]]
    elif d == 3:
        m[rng.randint(0, 8)] = rng.choice([math.inf, -math.inf, math.nan])
    elif d == 4:
        m = [0.0] * 9
    else:
        m[3:6] = [0.0, 0.0, 0.0]  # row 1 is not used
    return m


def orth_model(m):
    c = Camera()
    mm = list(m)
    c.orthonormalize(mm)
    return ' '.join(fbits(x) for x in mm)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('probe')
    ap.add_argument('--seed', type=int, default=20240607)
    ap.add_argument('--cases', type=int, default=60)
    ap.add_argument('--frames', type=int, default=400)
    ap.add_argument('--show', type=int, default=3)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    failures = 0

    # 1. every angle
    lines = ['angle %d' % a for a in range(-32768, 32768)]
    out = run_probe(args.probe, '\n'.join(lines) + '\n')
    bad = []
    for a, got in zip(range(-32768, 32768), out):
        x = angle_exact(a)
        want = '%s %s' % (fbits(libc_sin_cos.sin(x)), fbits(libc_sin_cos.cos(x)))
        if got != want:
            bad.append((a, got, want))
    print('angles: %d compared, %d differ' % (len(out), len(bad)))
    for a, got, want in bad[:args.show]:
        print('  angle %d: ours %s model %s' % (a, got, want))
    failures += len(bad)

    # 2. Orthonormalize
    mats = [rand_matrix(rng) for _ in range(5000)]
    lines = ['orth ' + ' '.join(fbits(x) for x in m) for m in mats]
    out = run_probe(args.probe, '\n'.join(lines) + '\n')
    bad = [(ln, got, orth_model(m)) for ln, m, got in zip(lines, mats, out) if got != orth_model(m)]
    print('orthonormalize: %d compared, %d differ' % (len(out), len(bad)))
    for ln, got, want in bad[:args.show]:
        print('  %s\n    ours  %s\n    model %s' % (ln, got, want))
    failures += len(bad)

    # 3. DecodeScanByte
    seqs = []
    for _ in range(3000):
        n = rng.randint(1, 30)
        pool = [0xF0, 0xE0, rng.randint(0, 0x7F), rng.randint(0x80, 0xFF), 0x1E, 0x9E, 0x2A, 0xAA]
        seqs.append([rng.choice(pool) if rng.random() < 0.7 else rng.randint(0, 255) for _ in range(n)])
    seqs += [[0xF0, 0x1E, 0x9E], [0xF0, 0xF0, 0x1E], [0x1E, 0x1E], [0x9E], [0xE0, 0x48], [0x2A, 0x36]]
    out = run_probe(args.probe, ''.join('dec %s\n' % hexs(s) for s in seqs))
    bad = []
    for s, got in zip(seqs, out):
        c = Camera()
        for b in s:
            c.decode_scan_byte(b)
        want = '%d' % c.key_prefix + ''.join(' %x' % i for i in range(128) if c.key_state[i])
        if got != want:
            bad.append((s, got, want))
    print('decoder: %d compared, %d differ' % (len(out), len(bad)))
    for s, got, want in bad[:args.show]:
        print('  dec %s: ours "%s" model "%s"' % (hexs(s), got, want))
    failures += len(bad)

    # 4. frame sequences
    cases = []
    for i in range(args.cases):
        mouse = i % 6 != 5
        n = rng.randint(args.frames // 2, args.frames)
        cases.append((mouse, gen_sequence(rng, n, mouse)))
    text = ''.join('case %d\n' % m + ''.join(fr[0] + '\n' for fr in seq) for m, seq in cases)
    out = run_probe(args.probe, text)
    pos = 0
    nframes = 0
    ncase_bad = 0
    flight_frames = 0
    shown = 0
    for ci, (mouse, seq) in enumerate(cases):
        c = Camera(mouse)
        c.startup()
        got_lines = out[pos:pos + len(seq)]
        pos += len(seq)
        for fi, (line, margs) in enumerate(seq):
            if c.flight_mode:
                flight_frames += 1
            want = c.frame(*margs)
            nframes += 1
            got = got_lines[fi] if fi < len(got_lines) else '<missing>'
            if got != want:
                ncase_bad += 1
                if shown < args.show:
                    shown += 1
                    print('case %d frame %d differs. Reproducer:' % (ci, fi))
                    print('  case %d' % int(mouse))
                    for ln, _ in seq[max(0, fi - 4):fi + 1]:
                        print('  ' + ln)
                    if fi > 4:
                        print('  (%d earlier frames: rerun with --show to see the case)' % (fi - 4))
                    gp = got.split(' ; ')
                    wp = want.split(' ; ')
                    for g, w in zip(gp, wp):
                        if g != w:
                            print('    ours  %s\n    model %s' % (g, w))
                break
    print('frames: %d cases, %d frames compared (%d in flight mode), %d cases differ'
          % (len(cases), nframes, flight_frames, ncase_bad))
    failures += ncase_bad
    print('OK' if failures == 0 else 'DIFFERENCES: %d' % failures)
    return 0 if failures == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
