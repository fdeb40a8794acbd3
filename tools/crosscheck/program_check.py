#!/usr/bin/env python3
"""Whole-program cross-check: terrview run headless under random input scripts
against the independent model of program_model.py.

Usage:
  cmake --build BUILD --target terrview
  tools/crosscheck/program_check.py BUILD/terrview [--cases N] [--seed S] [--jobs J] [--threads T]
  tools/crosscheck/program_check.py BUILD/terrview --one SEED      (one case again, verbose)
  tools/crosscheck/program_check.py BUILD/terrview --dir DIR [--fps F] [--no-mouse] [ARGS...]
      (a case of your own: DIR/map.sem, DIR/script.txt, switches ARGS)

Each case writes a small random mesh map (N = 80..120, now and then 200), a
random script (held keys of every kind, Shift combinations, Home, typed
characters, mouse motion and buttons, light keys, zoom, screenshots at several
boundaries), runs `terrview MAP [switches] --headless --script S --screenshot F`,
decodes every PNG written and compares each pixel and each of the 256 palette
entries with the model. When the rate text is on, its cells are left out of
the pixel comparison; they must then hold only colors 0 and 15, and each
character must look the same wherever it shows in the case (so the figure's
timing and digits are checked without our font). A dozen directed scripts
(the script's end with a full keyboard buffer, Num Lock and Shift on the
keypad, Caps Lock, flight steering, Shift+Home, a long run into the first rate
windows) run before the random ones. The default 2,000 cases take some three
minutes on 15 cores. Failing cases are kept in /tmp/program_check_fail/.
"""

import argparse
import math
import multiprocessing
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import program_model as PM  # noqa: E402

FAIL_DIR = '/tmp/program_check_fail'


# ---------------------------------------------------------------- PNG reading

def read_png(path):
    """Returns (width, height, pixel bytes, palette as [r, g, b] lists)."""
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    pos = 8
    idat = b''
    plte = None
    w = h = None
    while pos < len(data):
        ln, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + ln]
        pos += 12 + ln
        if kind == b'IHDR':
            w, h, depth, ctype, _c, _f, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or ctype != 3 or interlace != 0:
                raise ValueError('not 8-bit indexed: depth %d type %d' % (depth, ctype))
        elif kind == b'PLTE':
            plte = [list(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    raw = zlib.decompress(idat)
    out = bytearray(w * h)
    prev = bytearray(w)
    stride = w + 1
    for y in range(h):
        f = raw[y * stride]
        line = bytearray(raw[y * stride + 1:(y + 1) * stride])
        for x in range(w):
            a = line[x - 1] if x > 0 else 0
            b = prev[x]
            c = prev[x - 1] if x > 0 else 0
            if f == 1:
                line[x] = (line[x] + a) & 0xFF
            elif f == 2:
                line[x] = (line[x] + b) & 0xFF
            elif f == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pr) & 0xFF
        out[y * w:(y + 1) * w] = line
        prev = line
    return w, h, bytes(out), plte


# ---------------------------------------------------------------- generation

def dms(total):
    d, rest = divmod(total, 3600)
    m, s = divmod(rest, 60)
    return d, m, s


def make_map(rnd, n):
    lat1 = rnd.choice([0, 35 * 3600, 43 * 3600 + 1234, 10 * 3600])
    lon1 = 135 * 3600
    ns = rnd.choice([30.0, 50.0, 90.0, 150.0, 450.0, rnd.uniform(20, 500)])
    rr = rnd.choice([1.0, 1.0, 0.6, 1.5, 1.9, rnd.uniform(0.5, 2.0)])
    dlat = max(1, int(round(ns * n / 30.864197530864196)))
    c = math.cos(lat1 * 4.84813681109536e-06) * 30.864197530864196
    dlon = max(1, int(round(ns * rr * n / c)))
    lat2, lon2 = lat1 + dlat, lon1 + dlon
    head = '00000025000' + ' ' * 8 + '1993' + '%03d%03d' % (n, n)
    for v in (lat1, lon1, lat2, lon2):
        d, m, s = dms(v)
        head += '%03d%02d%02d' % (d, m, s)
    head = head.ljust(225)
    flags = ['1'] * n
    if rnd.random() < 0.3:
        for _ in range(rnd.randint(1, 4)):
            flags[rnd.randrange(n)] = '0'
    head += ''.join(flags)
    head = head.ljust(1009)
    # smooth terrain: a few bumps, a slope, a little noise; some cells without data
    bumps = [(rnd.uniform(0, n), rnd.uniform(0, n), rnd.uniform(-8000, 15000),
              rnd.uniform(n / 12, n / 3)) for _ in range(rnd.randint(1, 6))]
    base = rnd.uniform(0, 5000)
    sx, sy = rnd.uniform(-40, 40), rnd.uniform(-40, 40)
    noise = rnd.choice([0, 20, 200])
    holes = []
    if rnd.random() < 0.5:
        for _ in range(rnd.randint(1, 3)):
            holes.append((rnd.randrange(n), rnd.randrange(n), rnd.randint(1, n // 6)))
    flat = rnd.random() < 0.05
    lines = [head]
    rec = 0
    for i in range(n):
        if flags[i] != '1':
            continue
        rec += 1
        fields = []
        for j in range(n):
            if any(abs(i - a) <= rad and abs(j - b) <= rad for a, b, rad in holes):
                fields.append('-9999')
                continue
            if flat:
                v = 1000
            else:
                v = base + sx * i + sy * j
                for (a, b, hgt, rad) in bumps:
                    d2 = ((i - a) ** 2 + (j - b) ** 2) / (rad * rad)
                    v += hgt * math.exp(-d2)
                v += rnd.uniform(-noise, noise)
            v = int(max(-999, min(60000, v)))
            fields.append('%5d' % v)
        lines.append('000100%03d' % (rec % 1000) + ''.join(fields))
    return ('\r\n'.join(lines) + '\r\n').encode()


TURN = ['K', 'I', 'J', 'L', 'U', 'O', 'S', 'W', 'A', 'D', 'Q', 'E']
MOVE = ['Up', 'Down', 'Left', 'Right', 'KPMinus', 'KPPlus',
        'GreyUp', 'GreyDown', 'GreyLeft', 'GreyRight']
LIGHT = ['F1', 'F2', 'F3', 'F4']
ZOOM = ['Z', 'X']
SHIFTS = ['LShift', 'RShift']
OTHER_HELD = ['Home', 'LCtrl', 'LAlt', 'RCtrl', 'KP5', 'F5', 'GreyHome', 'Esc']
TYPE_CHARS = 'abcdefghijklmnopqrstuvwxyz0123456789-=[];,./\'`\\ABCXYZ!@$%^&*()_+{}:"<>?~|'


def make_palette(rnd):
    count = rnd.choice([5, 10, 20, 29, 30])
    shades = rnd.choice([1, 4, 7, 8])
    while count * shades > 240:
        shades -= 1
    lines = ['; generated', '%d %d' % (count, shades)]
    for _ in range(count):
        lines.append('%d %d %d' % (rnd.randint(0, 63), rnd.randint(0, 63), rnd.randint(0, 80)))
    return ('\n'.join(lines) + '\n').encode()


def make_script(rnd):
    total = rnd.randint(5, 40)
    out = []
    held = set()
    shots = 0
    frames = 0
    # the first boundary already has commands now and then
    while frames < total:
        for _ in range(rnd.randint(0, 4)):
            u = rnd.random()
            if u < 0.22:
                k = rnd.choice(TURN + MOVE + LIGHT + ZOOM + SHIFTS + SHIFTS + OTHER_HELD[:-1]
                               + (['Esc'] if rnd.random() < 0.1 else []))
                out.append('press %s' % k)
                held.add(k)
            elif u < 0.36 and held:
                k = rnd.choice(sorted(held))
                out.append('release %s' % k)
                held.discard(k)
            elif u < 0.52:
                if rnd.random() < 0.3:
                    for _ in range(rnd.randint(1, 4)):
                        out.append('tap %s' % rnd.choice(['Space', 'KP5', 'Ins', 'End', 'C', 'F1']))
                k = rnd.choice(['Space', 'Space', '0', 'C', 'Enter', 'Ins', 'Ins', 'KPEnter',
                                'F9', 'GreyIns', 'B', 'Tab', 'Backspace', 'KP5', 'Del', 'Equals'])
                out.append('tap %s' % k)
            elif u < 0.58:
                k = rnd.choice(['CapsLock', 'NumLock', 'NumLock', 'ScrollLock'])
                out.append('tap %s' % k)
            elif u < 0.66:
                ln = rnd.choice([1, 1, 2, 3, 5, 14, 15, 16, 20])
                txt = ''.join(rnd.choice(TYPE_CHARS + '0c c') for _ in range(ln))
                txt = txt.strip() or 'c'
                out.append('type %s' % txt)
            elif u < 0.78:
                dx = rnd.choice([0, 5, -7, 16, -33, 47, 100, -250, 1000, rnd.randint(-400, 400)])
                dy = rnd.choice([0, 5, -9, 16, -33, 47, 100, -250, rnd.randint(-400, 400)])
                out.append('mouse %d %d' % (dx, dy))
            elif u < 0.88:
                out.append('button %s %s' % (rnd.choice(['left', 'right', 'right']),
                                             rnd.choice(['down', 'up'])))
            elif u < 0.96:
                out.append('screenshot shot%d.png' % shots)
                shots += 1
            else:
                out.append('# a comment')
        step = min(total - frames, rnd.choice([1, 1, 2, 3, 5, 8]))
        if rnd.random() < 0.05:
            step = 0
        out.append('frames %d' % step)
        frames += step
        if step == 0 and rnd.random() < 0.5:
            frames += 1
    # the end: sometimes commands at the last boundary, a long type or a quit
    u = rnd.random()
    if u < 0.2:
        out.append('screenshot shot%d.png' % shots)
    elif u < 0.3:
        out.append('type ' + 'c' * rnd.choice([14, 15, 16]))
        out.append('tap Space')
    elif u < 0.35:
        out.append('quit')
        out.append('tap Space')
    return '\n'.join(out) + '\n'


# Directed cases: (switches, fps, mouse, script)
DIRECTED = [
    (['/b'], 60, True, ''),
    (['/b'], 60, True, 'frames 2\nquit\nscreenshot never.png\n'),
    (['/b'], 60, True, 'press Esc\ntap Space\n'),
    (['/b'], 60, True, 'frames 1\ntype ' + 'c' * 16 + '\n'),
    (['/b'], 60, True, 'frames 1\ntype ' + 'c' * 14 + '\ntap F1\ntap Space\n'),
    (['/b'], 60, True, 'tap NumLock\ntap Ins\nframes 1\nscreenshot a.png\npress LShift\n'
                       'tap Ins\nframes 1\nrelease LShift\ntap Space\nframes 2\n'
                       'tap NumLock\npress RShift\ntap End\ntap KP5\nframes 1\n'),
    ([], 60, True, 'press Up\ntap Space\nframes 150\nscreenshot b.png\nframes 30\n'),
    ([], 3, False, 'press Down\nframes 30\nscreenshot b.png\ntap Space\nframes 10\n'),
    (['/b'], 60, True, 'tap Enter\nframes 2\nmouse 40 0\nframes 10\nbutton right down\n'
                       'frames 1\nbutton right up\nmouse 0 -50\nframes 5\ntap Space\n'
                       'button left down\nmouse 100 -70\nframes 4\n'),
    (['/b', '/s'], 60, True, 'press LShift\npress Home\nframes 3\nrelease Home\n'
                             'release LShift\ntap Space\nframes 3\ntap C\nframes 2\n'),
    (['/b'], 60, True, 'tap CapsLock\ntap C\nframes 1\ntap Space\nframes 1\npress RShift\n'
                       'type c\nframes 1\nrelease RShift\ntap CapsLock\ntype C\nframes 2\n'),
    (['/b'], 60, True, 'tap Space\nframes 1\nbutton left down\nbutton right down\n'
                       'mouse 1000 -1000\nframes 3\nbutton left up\nmouse -47 47\nframes 3\n'),
]


def make_case(seed):
    if seed < 0:
        args, fps, mouse, script = DIRECTED[-seed - 1]
        rnd = random.Random(seed)
        n = 100 if seed % 3 else 120
        return {'seed': seed, 'map': make_map(rnd, n), 'args': args, 'palettes': {},
                'script': script, 'fps': fps, 'mouse': mouse, 'n': n}
    rnd = random.Random(seed)
    n = rnd.randint(80, 120) if rnd.random() < 0.93 else 200
    mouse = rnd.random() < 0.85
    args = []
    rate = rnd.random() < 0.3
    if not rate:
        args.append(rnd.choice(['/b', '-B', '/bx']))
    if rnd.random() < 0.25:
        args.append(rnd.choice(['/s', '-S']))
    palettes = {}
    if rnd.random() < 0.15:
        palettes['pal.txt'] = make_palette(rnd)
        args.append('/ppal.txt')
    fps = rnd.choice([60, 60, 60, 60, 0, 30, 5, 2])
    if rate and rnd.random() < 0.7:
        fps = rnd.choice([1, 2, 3, 5])
    return {'seed': seed, 'map': make_map(rnd, n), 'args': args, 'palettes': palettes,
            'script': make_script(rnd), 'fps': fps, 'mouse': mouse, 'n': n}


# ---------------------------------------------------------------- running

def write_case(case, d):
    with open(os.path.join(d, 'map.sem'), 'wb') as f:
        f.write(case['map'])
    with open(os.path.join(d, 'script.txt'), 'w') as f:
        f.write(case['script'])
    for name, data in case['palettes'].items():
        with open(os.path.join(d, name), 'wb') as f:
            f.write(data)


# terrview's --threads for every case (None: its default).
THREADS = None


def command(binary, case):
    cmd = [binary, 'map.sem'] + case['args'] + ['--headless', '--script', 'script.txt',
                                                 '--screenshot', 'final.png']
    if THREADS is not None:
        cmd += ['--threads', str(THREADS)]
    if case['fps'] != 60:
        cmd += ['--fps', str(case['fps'])]
    if not case['mouse']:
        cmd.append('--no-mouse')
    return cmd


def compare(name, got_path, want, diffs, glyphs):
    """glyphs: character -> (8x8 cell, image) seen so far in this case, so that
    the rate text is checked for consistency: one look per character."""
    vga, dac, text = want
    cells = None if text is None else len(text)
    try:
        w, h, pix, plte = read_png(got_path)
    except (OSError, ValueError, zlib.error) as e:
        diffs.append('%s: cannot read: %s' % (name, e))
        return
    if (w, h) != (320, 200):
        diffs.append('%s: size %dx%d' % (name, w, h))
        return
    want_pal = [[PM.expand(v & 0x3F) for v in c] for c in dac]
    if plte is None or len(plte) != 256:
        diffs.append('%s: palette of %s entries' % (name, None if plte is None else len(plte)))
    else:
        bad = [i for i in range(256) if plte[i] != want_pal[i]]
        if bad:
            i = bad[0]
            diffs.append('%s: %d palette entries differ, first %d: got %s want %s (6-bit %s)'
                         % (name, len(bad), i, plte[i], want_pal[i], dac[i]))
    nbad = 0
    first = None
    for y in range(200):
        for x in range(320):
            if cells is not None and y < 8 and x < 8 * cells:
                continue
            gv = pix[y * 320 + x]
            wv = vga[y * 320 + x] if y < 199 else 0
            if y == 199:
                wv = 0
            if gv != wv:
                nbad += 1
                if first is None:
                    first = (x, y, gv, wv)
    if nbad:
        diffs.append('%s: %d pixels differ, first (%d, %d): got %d want %d'
                     % (name, nbad, *first))
    if cells is not None:
        # the text cells hold only the text's two colours
        odd = {pix[y * 320 + x] for y in range(8) for x in range(8 * cells)} - {0, 15}
        if odd:
            diffs.append('%s: rate text cells hold colours %s' % (name, sorted(odd)))
        for i, ch in enumerate(text):
            cell = bytes(pix[y * 320 + 8 * i + x] for y in range(8) for x in range(8))
            if ch != ' ' and 15 not in cell:
                diffs.append('%s: rate text %r: cell %d is empty' % (name, text, i))
            seen = glyphs.setdefault(ch, (cell, name))
            if seen[0] != cell:
                diffs.append('%s: rate text %r: %r looks unlike in %s' % (name, text, ch, seen[1]))
            other = [c for c, (g, _n) in glyphs.items() if g == cell and c != ch]
            if other:
                diffs.append('%s: rate text %r: %r looks like %r' % (name, text, ch, other[0]))


def run_case(binary, case, keep=False):
    d = tempfile.mkdtemp(prefix='program_check_')
    try:
        write_case(case, d)
        cmd = command(binary, case)
        try:
            p = subprocess.run(cmd, cwd=d, capture_output=True, timeout=300)
        except subprocess.TimeoutExpired:
            return ['timeout'], d, {}
        diffs = []
        if p.returncode != 0:
            diffs.append('exit status %d: %s' % (p.returncode, p.stderr.decode(errors='replace')[:300]))
        want = PM.run(case['map'], case['args'], case['script'], case['fps'], case['mouse'],
                      case['palettes'])
        cov = dict(want.coverage)
        glyphs = {}
        for name, shot in sorted(want.shots.items()):
            compare(name, os.path.join(d, name), shot, diffs, glyphs)
        for f in sorted(os.listdir(d)):
            if f.endswith('.png') and f != 'final.png' and f not in want.shots:
                diffs.append('%s left behind, the model never reaches it' % f)
        compare('final.png', os.path.join(d, 'final.png'), want.final, diffs, glyphs)
        cov['images'] = len(want.shots) + 1
        cov['frames'] = want.frames
        return diffs, d, cov
    finally:
        if not keep:
            shutil.rmtree(d, ignore_errors=True)


def job(args):
    binary, seed = args
    case = make_case(seed)
    try:
        diffs, _, cov = run_case(binary, case)
    except Exception:  # a model failure is a finding too
        import traceback
        diffs, cov = ['model error: %s' % traceback.format_exc()[-800:]], {}
    if diffs:
        d = os.path.join(FAIL_DIR, str(seed))
        os.makedirs(d, exist_ok=True)
        write_case(case, d)
        with open(os.path.join(d, 'command.txt'), 'w') as f:
            f.write(' '.join(command(binary, case)) + '\n')
    return seed, case['n'], diffs, cov


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('binary')
    ap.add_argument('--cases', type=int, default=2000)
    ap.add_argument('--seed', type=int, default=1993)
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 4)
    ap.add_argument('--one', type=int)
    ap.add_argument('--dir')
    ap.add_argument('--fps', type=int, default=60)
    ap.add_argument('--no-mouse', action='store_true')
    ap.add_argument('--threads', type=int, help="terrview's --threads for every case")
    ap.add_argument('--show', type=int, default=10)
    ap.add_argument('switches', nargs='*')
    a = ap.parse_args()
    global THREADS
    THREADS = a.threads
    binary = os.path.abspath(a.binary)
    if a.dir:
        d = a.dir
        case = {'map': open(os.path.join(d, 'map.sem'), 'rb').read(),
                'script': open(os.path.join(d, 'script.txt')).read(), 'args': a.switches,
                'fps': a.fps, 'mouse': not a.no_mouse, 'palettes': {}}
        for s in a.switches:
            if s[:2].lower() in ('/p', '-p') and os.path.exists(os.path.join(d, s[2:])):
                case['palettes'][s[2:]] = open(os.path.join(d, s[2:]), 'rb').read()
        diffs, _, cov = run_case(binary, case)
        print('\n'.join(diffs) if diffs else 'same')
        print('coverage', cov)
        return 1 if diffs else 0
    if a.one is not None:
        case = make_case(a.one)
        print('N %d args %s fps %d mouse %s' % (case['n'], case['args'], case['fps'], case['mouse']))
        print(case['script'])
        diffs, d, cov = run_case(binary, case, keep=True)
        print('\n'.join(diffs) if diffs else 'same')
        print('coverage', cov)
        print('files in', d)
        return 1 if diffs else 0
    seeds = [-1 - i for i in range(len(DIRECTED))]
    seeds += [a.seed * 100000 + i for i in range(a.cases)]
    fails = 0
    total = {}
    with multiprocessing.Pool(a.jobs) as pool:
        for seed, n, diffs, cov in pool.imap_unordered(job, [(binary, s) for s in seeds]):
            for k, v in cov.items():
                total[k] = total.get(k, 0) + v
                total['cases with ' + k] = total.get('cases with ' + k, 0) + 1
            if diffs:
                fails += 1
                if fails <= a.show:
                    print('case %d (N %d):' % (seed, n))
                    for x in diffs[:6]:
                        print('   ', x)
    print('coverage (frames, or cases):', ', '.join('%s %d' % kv for kv in sorted(total.items())))
    print('%d cases, %d differ%s' % (len(seeds), fails,
                                      ', kept in %s' % FAIL_DIR if fails else ''))
    return 1 if fails else 0


if __name__ == '__main__':
    sys.exit(main())
