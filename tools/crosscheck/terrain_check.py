#!/usr/bin/env python3
"""Cross-check of the terrain data path: our loader, band pass, band tables,
palette file, DAC ramps and shading against the independent model in
terrain_model.py, on generated mesh map and palette files.

Usage:
  cmake --build BUILD --target terrain_probe
  tools/crosscheck/terrain_check.py BUILD/terrain_probe [--cases N] [--seed S] [--jobs J]
  tools/crosscheck/terrain_check.py BUILD/terrain_probe --one SEED    (one case again)

Each case writes a map file, palette files and light directions, runs the
probe, runs the model, and compares the standard output text, the console
text (without the port's own notes) and every record. Failing cases are saved under /tmp/terrain_check_fail/
(the probe's inputs, run it as terrain_probe.cpp says).
"""

import argparse
import math
import multiprocessing
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terrain_model  # noqa: E402

FAIL_DIR = "/tmp/terrain_check_fail"

SPECIAL_FIELDS = [b"-9999", b"-1000", b" -999", b"-999 ", b"    9", b"00009", b"   10",
                  b"00010", b"     ", b"65534", b"65535", b"99999", b"01230", b"  123",
                  b" +123", b"+0012", b"  12a", b"\t 45", b"-0   ", b"  -  ", b"- 123",
                  b"1 2 3", b"x1234", b"  0  ", b"-1001", b"65533", b"32767", b"32768",
                  b"40001", b"41001", b"   1", b"1", b"  -10",
                  b"\r 123", b"\v 123", b"\f  12", b"12\x0034", b"\x00  12", b"\r\r\r\r5", b"+-5  ", b"--5  ", b"-+5  "]


def field_text(v, rnd):
    k = rnd.random()
    if k < 0.7:
        s = b"%5d" % v
    elif k < 0.85:
        s = b"%05d" % v if v >= 0 else b"%5d" % v
    else:
        s = b"%-5d" % v
    return s[-5:] if len(s) > 5 else s


def make_heights(a, rnd):
    """Rows of heights in tenths of a metre: a smooth relief of a random
    range, sometimes flat, sometimes huge."""
    kind = rnd.random()
    if kind < 0.05:
        v = rnd.choice([0, 5, 100, 5000, 65000])
        return lambda r, c: v
    if kind < 0.2:
        lo, hi = 0, rnd.randint(1, 2000)
    elif kind < 0.7:
        lo, hi = rnd.randint(-500, 5000), 0
        hi = lo + rnd.randint(500, 30000)
    elif kind < 0.85:
        lo = rnd.randint(30000, 60000)
        hi = min(99999, lo + rnd.randint(10, 20000))
    else:
        lo, hi = rnd.randint(-2000, 100), rnd.randint(60000, 99999)
    fx = [rnd.uniform(0.01, 0.3) for _ in range(3)]
    fy = [rnd.uniform(0.01, 0.3) for _ in range(3)]
    ph = [rnd.uniform(0, 6.3) for _ in range(6)]
    noise = rnd.random() < 0.3

    def h(r, c):
        s = (math.sin(r * fx[0] + ph[0]) * math.cos(c * fy[0] + ph[1])
             + 0.5 * math.sin(r * fx[1] + c * fy[1] + ph[2])
             + 0.25 * math.cos(r * fx[2] - c * fy[2] + ph[3]))
        s = (s + 1.75) / 3.5
        v = lo + (hi - lo) * s
        if noise:
            v += (hi - lo) * 0.02 * math.sin(r * 7.1 + c * 3.3)
        return int(v)
    return h


def coord_fields(rnd, a):
    """The twelve coordinate fields as header text (columns 29..56)."""
    def deg(lo, hi):
        return rnd.randint(lo, hi)

    lat1 = [deg(0, 89), rnd.randint(0, 59), rnd.randint(0, 59)]
    lon1 = [deg(0, 179), rnd.randint(0, 59), rnd.randint(0, 59)]
    mode = rnd.random()
    # North-south spacings spread from 1 m to 2 km, a few of them southwards.
    dlat = int(math.exp(rnd.uniform(0, math.log(2000))) * a / 30.864) * rnd.choice([1, 1, 1, -1])
    if mode < 0.1:
        dlat = 0  # equal latitudes
    elif mode < 0.15:
        dlat = rnd.randint(-2, 2)
    elif mode < 0.2:
        dlat = rnd.randint(200, 400) * a  # huge spacings, over 400 m
    t1 = lat1[0] * 3600 + lat1[1] * 60 + lat1[2]
    t2 = max(0, min(999 * 3600, t1 + dlat))
    lat2 = [t2 // 3600, (t2 // 60) % 60, t2 % 60]
    mode = rnd.random()
    if mode < 0.15:
        # Ratios near 2 at the equator, where the two spacings are exact
        # multiples of each other.
        lat1 = [0, 0, 0]
        d = rnd.randint(1, 3000)
        lat2 = [d // 3600, (d // 60) % 60, d % 60]
        e = 2 * d + rnd.choice([-1, 0, 0, 1])
        o1 = lon1[0] * 3600 + lon1[1] * 60 + lon1[2]
        o2 = o1 + e
        lon2 = [o2 // 3600, (o2 // 60) % 60, o2 % 60]
    else:
        o1 = lon1[0] * 3600 + lon1[1] * 60 + lon1[2]
        o2 = max(0, o1 + rnd.randint(-60 * a, 60 * a))
        lon2 = [o2 // 3600, (o2 // 60) % 60, o2 % 60]
    vals = lat1 + lon1 + lat2 + lon2
    widths = [3, 2, 2] * 4
    out = b""
    for v, w in zip(vals, widths):
        r = rnd.random()
        if r < 0.03:
            s = rnd.choice([b"-" + b"%d" % rnd.randint(0, 99), b" ", b"x", b"+5", b" -3"])
        elif r < 0.06:
            s = b"%d" % rnd.randint(0, 10 ** w - 1)
        else:
            s = b"%0*d" % (w, v)
        s = s[:w].rjust(w) if len(s) <= w else s[:w]
        out += s
    assert len(out) == 28
    return out


def make_map(rnd, a=None):
    if a is None:
        k = rnd.random()
        if k < 0.55:
            a = rnd.randint(80, 150)
        elif k < 0.85:
            a = rnd.randint(151, 330)
        else:
            a = rnd.choice([rnd.randint(331, 801), rnd.randint(790, 801), 640, 400])
    a_text = b"%03d" % a
    b_text = a_text
    k = rnd.random()
    if k < 0.03:
        b_text = b"%03d" % (a + rnd.choice([-1, 1]))
    elif k < 0.06:
        a_text = b"%3d" % a
        b_text = rnd.choice([b"%3d" % a, b"+%d" % a if a < 100 else a_text])
    elif k < 0.08:
        a_text = b_text = rnd.choice([b"079", b"802", b"000", b"   ", b"abc", b"-80", b"080", b"801"])
    label = rnd.choice([b"00000025000        1993", b" " * 23, b"x" * 23])
    header = label + a_text + b_text + coord_fields(rnd, a)
    header += b" " * (225 - len(header))
    flags = bytearray(b"1" * a)
    k = rnd.random()
    if k < 0.4:
        for _ in range(rnd.randint(1, 20)):
            flags[rnd.randrange(a)] = rnd.choice(b"0 2x")
    elif k < 0.45:
        for i in range(a):
            if rnd.random() < 0.5:
                flags[i] = ord("0")
    header += bytes(flags)
    k = rnd.random()
    if k < 0.6:
        header += b" " * max(0, 1009 - len(header))
    elif k < 0.7:
        header = header[:rnd.randint(0, len(header))]
    elif k < 0.8:
        header += b" " * rnd.choice([1017 - len(header), 1018 - len(header), 1019 - len(header),
                                      1020 - len(header), 1200 - len(header), 5000])
        header = header if len(header) > 0 else header
    # else: the flags end the line
    crlf = rnd.random() < 0.5
    heights = make_heights(a, rnd)
    special = rnd.choice([0.0, 0.0, 0.002, 0.02, 0.1])
    short = rnd.choice([0.0, 0.0, 0.0, 0.02, 0.2])
    lines = [header]
    nrows = sum(1 for f in flags if f == ord("1"))
    for i in range(nrows):
        row = bytearray(b"000100%03d" % ((i + 1) % 1000))
        for j in range(a):
            if special and rnd.random() < special:
                row += rnd.choice(SPECIAL_FIELDS)[:5].ljust(5)
            else:
                row += field_text(heights(i, j), rnd)
        if short and rnd.random() < short:
            row = row[:rnd.randint(0, len(row))]
        if rnd.random() < 0.005:
            row += b"9" * rnd.randint(3990 - len(row), 4100 - len(row)) if len(row) < 3990 else b"99999"
        lines.append(bytes(row))
    k = rnd.random()
    if k < 0.05:
        lines = lines[:rnd.randint(1, len(lines))]
    elif k < 0.08:
        lines += [b"000000001" + b"   50" * a] * rnd.randint(1, 3)
    end = b"\r\n" if crlf else b"\n"
    data = end.join(lines)
    if rnd.random() < 0.9:
        data += end
    if rnd.random() < 0.01:
        data = b""
    return data


def make_palette(rnd):
    lines = []
    for _ in range(rnd.choice([0, 0, 1, 3])):
        lines.append(rnd.choice([b";comment", b"   ; spaced comment", b";;", b"; 5 5"]))
    k = rnd.random()
    n = rnd.randint(1, 30)
    s = rnd.randint(1, max(1, 240 // n))
    bright = []
    if k < 0.5:
        head = b"%d %d" % (n, s)
    elif k < 0.65:
        head = rnd.choice([b"%d,%d" % (n, s), b"  %d\t%d" % (n, s), b"\t%d x%d" % (n, s),
                           b"+%d -%d" % (n, s), b"%dabc%d" % (n, s), b"%d" % n,
                           b"%d ;%d" % (n, s), b" %d %d junk 99" % (n, s)])
    elif k < 0.85:
        head = rnd.choice([b"240 1", b"16 15", b"16 16", b"241 1", b"0 8", b"1 240", b"240 240",
                           b"", b"   ", b"abc 3", b"-5 3", b"- 5 3", b"30 8", b"15 16",
                           b"65537 1", b"1 65537", b"1 65776", b"99999999999999999999 1",
                           b"65566 8", b"30 65544", b"8 30", b"2 120", b"120 2", b"3 80",
                           b"1 -1", b"1", b"x", b"32767 32767", b"-65535 1",
                           b"18446744073709551617 1", b"1 18446744073709551617",
                           b"4294967297 1", b"\v\f5 3", b"\t;5 3", b"5\r3",
                           b"36893488147419103233 2", b"-65531 2", b"5 3\x007"])
    elif k < 0.92:
        head = b"%d %d" % (rnd.randint(-5, 300), rnd.randint(-5, 300))
    else:
        # Long ramps of bright levels: the ramp products pass 16 bits.
        n = rnd.choice([1, 1, 2])
        head = b"%d %d" % (n, rnd.randint(100, 240 // n))
        bright = [b"%d %d %d" % (rnd.randint(128, 255), rnd.randint(0, 255), rnd.randint(200, 255))
                  for _ in range(n)]
    lines.append(head)
    lines += bright
    for _ in range(rnd.choice([0, 1, 5, 30, 30, 60, 300])):
        r = rnd.random()
        g, rr, b = rnd.randint(0, 63), rnd.randint(0, 63), rnd.randint(0, 63)
        if r < 0.6:
            line = b"%d %d %d" % (g, rr, b)
        elif r < 0.7:
            line = rnd.choice([b"%d,%d,%d", b"G%d R%d B%d", b" ;%d %d %d", b"%d-%d-%d",
                               b"\t%d\t%d\t%d"]) % (g, rr, b)
        elif r < 0.8:
            line = rnd.choice([b";comment", b"", b"1 2", b"7", b"  ", b";1 2 3", b"300 256 511",
                               b"%d %d %d" % (rnd.randint(0, 99999), rnd.randint(0, 999999),
                                              rnd.randint(0, 70000)),
                               b"123456789012345678901234 1 2", b"1\r2\r3", b"\r;1 2 3",
                               b"5 6\x00 7", b"18446744073709551617 1 1"])
        elif r < 0.9:
            pad = rnd.choice([110, 114, 115, 116, 117, 118, 119, 120, 130, 240])
            line = (b"%d %d %d " % (g, rr, b)).ljust(pad, b" ")
            if rnd.random() < 0.5:
                line += b"; 4 5 6"
            else:
                line += b"7 8 9"
        else:
            line = b"%d %d %d" % (rnd.randint(0, 255), rnd.randint(0, 255), rnd.randint(0, 255))
        lines.append(line)
    end = b"\r\n" if rnd.random() < 0.5 else b"\n"
    data = end.join(lines)
    if rnd.random() < 0.8:
        data += end
    return data


def corner_text(lat1, lon1, lat2, lon2):
    """Header columns 29..56 from four (degrees, minutes, seconds)."""
    return b"".join(b"%03d%02d%02d" % c for c in (lat1, lon1, lat2, lon2))


CONVERTER_CORNERS = corner_text((35, 0, 0), (0, 0, 0), (35, 8, 40), (1, 0, 0))


def gridconv_header(a=320, corners=CONVERTER_CORNERS, flags=None):
    """The header line as the converter writes it, with other counts,
    corners or presence flags when asked."""
    h = bytearray(b"00000025000" + b" " * 8 + b"1993" + b"%03d%03d" % (a, a) + corners)
    h += b" " * (225 - len(h))
    for col, text in ((57, b"1"), (78, b"1"), (99, b"0"), (120, b"0"), (141, b"0320")):
        h[col:col + len(text)] = text
    h += flags if flags is not None else b"1" * a
    h += b" " * max(0, 1009 - len(h))
    return bytes(h)


def data_lines(rows, a, value):
    return [b"000100%03d" % ((i + 1) % 1000) + b"".join(b"%5d" % value(i, j) for j in range(a))
            for i in range(rows)]


def directed_maps():
    """Worked examples and edges: (name, map text)."""
    out = []
    relief = lambda i, j: (i * 7 + j * 13) % 2000 * 10  # noqa: E731
    out.append(("converter file", b"\r\n".join([gridconv_header()] + data_lines(320, 320, relief)) + b"\r\n"))
    only = {(0, 0): 10, (0, 1): 20, (0, 2): 30}
    out.append(("cells 11 21 31", b"\n".join([gridconv_header(80)] + data_lines(
        80, 80, lambda i, j: only.get((i, j), -9999))) + b"\n"))
    only2 = {(3, 4): 40000, (50, 60): 41000}
    out.append(("cells 40001 41001", b"\n".join([gridconv_header(100)] + data_lines(
        100, 100, lambda i, j: only2.get((i, j), -1000))) + b"\n"))
    out.append(("cells 1 and 1001", b"\n".join([gridconv_header(90)] + data_lines(
        90, 90, lambda i, j: 1000 if (i + j) % 3 == 0 else 5)) + b"\n"))
    out.append(("no data at all", b"\n".join([gridconv_header(80)] + data_lines(
        80, 80, lambda i, j: -9999)) + b"\n"))
    for a in (79, 80, 200, 320, 321, 400, 640, 794, 795, 797, 798, 801, 802):
        flags = bytearray(b"1" * a)
        if a > 5:
            flags[5] = ord("0")
        out.append(("size %d, row 5 absent" % a, b"\n".join(
            [gridconv_header(a, flags=bytes(flags))] + data_lines(a - 1, a, relief)) + b"\n"))
    # Spacings: equal latitudes, one second over many rows, near 400 m.
    for corners in (corner_text((35, 0, 0), (0, 0, 0), (35, 0, 0), (1, 0, 0)),
                    corner_text((0, 0, 0), (0, 0, 0), (0, 0, 1), (0, 0, 2)),
                    corner_text((0, 0, 0), (0, 0, 0), (0, 0, 2), (0, 0, 4)),
                    corner_text((0, 0, 0), (0, 0, 0), (0, 0, 2), (0, 0, 5)),
                    corner_text((35, 0, 0), (0, 0, 0), (35, 0, 1), (0, 0, 0))):
        out.append(("corners %s" % corners.decode(), b"\n".join(
            [gridconv_header(100, corners=corners)] + data_lines(100, 100, relief)) + b"\n"))
    for a in (100, 125, 250):
        d = a * 1296 // 100  # 400 m a row, as near as whole seconds get
        corners = corner_text((0, 0, 0), (0, 0, 0), (d // 3600, d // 60 % 60, d % 60), (0, 0, 0))
        out.append(("about 400 m, size %d" % a, b"\n".join(
            [gridconv_header(a, corners=corners)] + data_lines(a, a, relief)) + b"\n"))
    return out


DIRECTED = directed_maps()

# Divergences already reported: kept out of the generated cases, run with
# --known to see them again.
KNOWN = [
    ("palette header starting with a lone CR", b"\r5 3\n1 2 3\n"),
]


def make_case(seed):
    if seed < 0:
        if -seed <= len(DIRECTED):
            name, data = DIRECTED[-seed - 1]
            return {"map": data, "palettes": [], "lights": [(60, 40), (0, 90), (90, 0)], "name": name}
        name, pal = KNOWN[-seed - 1 - len(DIRECTED)]
        return {"map": DIRECTED[1][1], "palettes": [pal], "lights": [(60, 40)], "name": name}
    rnd = random.Random(seed)
    case = {"map": make_map(rnd), "palettes": [], "lights": []}
    if rnd.random() < 0.02:
        case["map"] = None  # a file that does not exist
    for _ in range(rnd.choice([0, 0, 1, 1, 1, 2, 3])):
        case["palettes"].append(None if rnd.random() < 0.05 else make_palette(rnd))
    for _ in range(rnd.choice([1, 1, 2, 3])):
        r = rnd.random()
        if r < 0.2:
            case["lights"].append(rnd.choice([(60, 40), (0, 90), (0, 0), (90, 40), (180, 45),
                                              (270, 5), (350, 90)]))
        else:
            case["lights"].append((rnd.randrange(0, 360, rnd.choice([1, 10])), rnd.randrange(0, 91, rnd.choice([1, 5]))))
    return case


def write_case(case, d):
    paths = {}
    mp = os.path.join(d, "map.sem")
    if case["map"] is not None:
        with open(mp, "wb") as f:
            f.write(case["map"])
    paths["map"] = mp
    paths["palettes"] = []
    for i, p in enumerate(case["palettes"]):
        pp = os.path.join(d, "pal%d.txt" % i)
        if p is not None:
            with open(pp, "wb") as f:
                f.write(p)
        paths["palettes"].append(pp)
    return paths


def probe_command(probe, d, paths, lights):
    cmd = [probe, os.path.join(d, "results.txt"), paths["map"]]
    for p in paths["palettes"]:
        cmd += ["-p", p]
    for az, el in lights:
        cmd += ["-l", str(az), str(el)]
    return cmd


PORT_NOTE = re.compile(rb"terrview: [^\n]*\n")


def console_matches(ours, model):
    """The console text as the model gives it, once the port's own notes
    ("terrview: ..." lines on the same stream) are taken out. A note opens
    with a line end of its own when the console left the line unfinished, so
    the line end just before a note may be the port's too."""
    pieces = PORT_NOTE.split(ours)
    kept = b"".join(pieces)
    if kept == model:
        return True
    dropped = b"".join(piece[:-1] if i < len(pieces) - 1 and piece.endswith(b"\n") else piece
                       for i, piece in enumerate(pieces))
    return dropped == model


def run_one(args):
    probe, seed = args
    case = make_case(seed)
    d = tempfile.mkdtemp(prefix="terrain_check_")
    try:
        paths = write_case(case, d)
        cmd = probe_command(probe, d, paths, case["lights"])
        p = subprocess.run(cmd, capture_output=True, timeout=120)
        if p.returncode != 0:
            return seed, "probe exit %d: %s" % (p.returncode, p.stderr[-500:]), None
        with open(os.path.join(d, "results.txt")) as f:
            got = f.read().splitlines()
        dac0 = [[int(x) for x in e.split(",")] for e in got[0].split()[1:]]
        got = got[1:]
        want, out, con = terrain_model.run_case(case["map"], case["palettes"], case["lights"], dac0)
        problems = []
        if p.stdout.decode("latin-1") != out:
            problems.append("stdout differs:\n  ours  %r\n  model %r" % (p.stdout[:400], out[:400]))
        if not console_matches(p.stderr, con.encode("latin-1")):
            problems.append("console differs:\n  ours  %r\n  model %r" % (p.stderr[:400], con[:400]))
        for i in range(max(len(got), len(want))):
            g = got[i] if i < len(got) else "<none>"
            w = want[i] if i < len(want) else "<none>"
            if g != w:
                problems.append(describe(g, w))
                break
        summary = [w for w in want if w.startswith(("load", "palette", "grid"))]
        if problems:
            keep = os.path.join(FAIL_DIR, str(seed))
            shutil.rmtree(keep, ignore_errors=True)
            shutil.copytree(d, keep)
            return seed, "\n".join(problems), summary
        return seed, None, summary
    finally:
        shutil.rmtree(d, ignore_errors=True)


def describe(g, w):
    gt, wt = g.split(), w.split()
    if gt[:1] == wt[:1] and len(gt) == len(wt):
        for i, (x, y) in enumerate(zip(gt, wt)):
            if x != y:
                return "record %s differs at item %d: ours %s, model %s\n  ours  %s\n  model %s" % (
                    gt[0], i, x, y, g[:300], w[:300])
    return "record differs:\n  ours  %s\n  model %s" % (g[:300], w[:300])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("--cases", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=20240613)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--one", type=int, help="run the case of this seed only")
    ap.add_argument("--show", type=int, default=10, help="failures to show")
    ap.add_argument("--known", action="store_true", help="also run the reported divergences")
    a = ap.parse_args()
    probe = os.path.abspath(a.probe)
    if a.one is not None:
        seeds = [a.one]
    else:
        fixed = len(DIRECTED) + (len(KNOWN) if a.known else 0)
        seeds = [-1 - i for i in range(fixed)] + [a.seed * 100000 + i for i in range(a.cases)]
    fails = 0
    tally = {}
    with multiprocessing.Pool(a.jobs) as pool:
        for seed, problem, summary in pool.imap_unordered(run_one, [(probe, s) for s in seeds]):
            for w in summary or []:
                key = w if not w.startswith("grid") else \
                    "grid resampled" if int(w.split()[1]) == 320 else "grid <= 320"
                tally[key] = tally.get(key, 0) + 1
            if problem:
                fails += 1
                if fails <= a.show:
                    print("case %d (saved in %s/%d):\n%s\n" % (seed, FAIL_DIR, seed, problem))
    print("outcomes: " + ", ".join("%s: %d" % kv for kv in sorted(tally.items())))
    print("%d cases, %d differ" % (len(seeds), fails))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
