#!/usr/bin/env python3
"""Cross-check of the raster back end against raster_model.py.

Usage:
  cmake --build BUILD --target raster_probe
  python3 tools/crosscheck/raster_check.py BUILD/raster_probe [--count N] [--seed S]
  python3 tools/crosscheck/raster_check.py BUILD/raster_probe --case "tri 0 257 10 10 20 10 15 20"

Generates the worked examples, edge cases and random lines, triangles,
quadrilaterals, edge walks and span fills (fixed seed), runs them through the
probe and the model, and reports each difference with the case line that
reproduces it and, for frame cases, the first differing pixels.
"""

import argparse
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from raster_model import Raster, SENTINEL_ROW, TAIL_BYTE  # noqa: E402


def new_raster():
    r = Raster()
    r.frame[:] = bytes([TAIL_BYTE]) * 65536
    r.init_raster(0)
    return r


def run_model(r, line):
    """Runs one case; returns (result line, frame bytes or None)."""
    parts = line.split()
    op = parts[0].lstrip("D")
    a = [int(p) for p in parts[1:] if p not in ("F", "B")]
    r.oob = []
    if op == "init":
        saved = r.frame_offset
        r.init_raster(a[0])
        rows = " ".join(str(v) for v in r.row_offset)
        out = "rows %s clip %d %d %d %d" % ((rows,) + r.clip)
        r.init_raster(saved)
        return out, None
    if op == "offset":
        r.init_raster(a[0])
        return "offset %d" % a[0], None
    if op in ("walk", "walkc"):
        r.fwd = [SENTINEL_ROW] * 202
        r.bwd = [SENTINEL_ROW] * 202
        table = r.fwd if parts[1] == "F" else r.bwd
        x0, y0, x1, y1 = a
        if op == "walk":
            ret = r.walk_edge(table, x0, y0, x1, y1)
        else:
            ret = r.walk_edge_clipped(x0, y0, x1, y1, table)
        f = "".join(" %d:%d" % (i, v) for i, v in enumerate(r.fwd) if v != SENTINEL_ROW)
        b = "".join(" %d:%d" % (i, v) for i, v in enumerate(r.bwd) if v != SENTINEL_ROW)
        return "ret %d F%s B%s" % (ret, f, b) + oob_note(r), None
    r.background = a[0] & 0xFFFF
    r.clear_frame()
    if op != "clear":
        r.draw_color = a[1] & 0xFFFF
        v = a[2:]
        if op == "line":
            r.draw_line(*v)
        elif op == "tri":
            r.fill_triangle(*v)
        elif op == "quadc":
            r.fill_quad_clipped(*v)
        elif op == "quad":
            r.fill_quad(*v)
        elif op in ("spans", "spansc"):
            ytop, ybot = v[0], v[1]
            r.fwd = v[2::2][:202]
            r.bwd = v[3::2][:202]
            if op == "spans":
                r.fill_spans(ytop, ybot)
            else:
                r.fill_spans_clipped(ytop, ybot)
    return "crc %08x" % r.frame_crc() + oob_note(r), bytes(r.frame)


def oob_note(r):
    return " MODEL-OOB %r" % (r.oob[:3],) if r.oob else ""


def run_probe(probe, lines):
    res = subprocess.run([probe], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=False)
    if res.returncode != 0:
        sys.stderr.write(res.stderr[-3000:])
    return res.stdout.splitlines()


def frame_diff(model_frame, probe_hex, limit=12):
    ours = bytes.fromhex(probe_hex)
    diffs = []
    for i in range(65536):
        if ours[i] != model_frame[i]:
            diffs.append(i)
    out = []
    for i in diffs[:limit]:
        where = "(%d,%d)" % (i % 320, i // 320) if i < 64000 else "tail+%d" % (i - 64000)
        out.append("%s model %02x ours %02x" % (where, model_frame[i], ours[i]))
    return len(diffs), out


# ---- case generation ---------------------------------------------------------

EXAMPLES = [
    "init 0", "init 4", "init 37",
    "clear 0", "clear 4660", "clear 65535",
    "line 0 257 0 0 9 1", "line 0 257 0 0 7 2", "line 0 257 0 0 2 7", "line 0 257 0 0 4 4",
    "line 0 257 50 50 50 50", "line 0 257 -10 5 0 5", "line 0 257 319 5 330 5",
    "line 0 257 100 -1 100 0", "line 0 257 100 0 100 -1", "line 0 257 10 0 15 -5",
    "line 0 257 10 -5 15 0", "line 0 257 10 204 15 199", "line 0 257 10 199 15 204",
    "line 0 257 -100 -1 1 0", "line 0 257 318 199 500 200", "line 0 257 1 0 -100 -1",
    "line 0 257 0 0 319 199", "line 0 257 319 0 0 199", "line 0 257 -400 -300 700 500",
    "walk F 0 0 10 2", "walk F 0 0 3 2", "walk F 10 0 0 2", "walk F 0 0 2 4",
    "walk B 10 5 -4 20", "walk F 5 5 9 5", "walk F 5 9 9 5", "walk B 7 0 7 198",
    "walkc F 10 5 -4 20", "walkc F -20 10 30 20", "walkc F 400 0 -100 10",
    "walkc F 50 -10 60 10", "walkc F 300 190 340 230", "walkc F 100 150 90 -20",
    "walkc F 100 250 90 210", "walkc B 0 0 0 199", "walkc F -50 0 -20 30",
    "walkc F 350 0 400 30",
    "tri 0 257 10 10 20 10 15 20", "quad 0 257 10 10 20 10 20 20 10 20",
    "quadc 0 257 10 10 20 10 20 20 10 20", "quad 0 257 10 50 20 50 15 50 12 50",
    "quadc 0 257 10 50 20 50 15 50 12 50", "quad 0 257 5 5 6 5 6 6 5 6",
    "quadc 0 257 5 5 6 5 6 6 5 6", "tri 0 257 -5 199 400 199 100 199",
    "quadc 0 257 -500 -500 900 -500 900 900 -500 900", "quad 0 257 0 0 319 0 319 199 0 199",
    "tri 0 257 0 0 0 20 0 40", "quad 0 257 0 0 0 20 0 40 0 60", "tri 0 257 0 0 1 30 0 60",
    "tri 0 257 -1 0 -1 50 -5 20", "tri 0 257 0 0 -1 50 -5 20",
    "quad 0 257 10 10 10 60 30 30 60 50", "quadc 0 257 10 10 10 60 30 30 60 50",
    "quad 0 257 10 10 50 10 10 50 50 50", "quadc 0 257 10 10 50 10 10 50 50 50",
    "quad 0 257 3 199 100 199 50 199 7 199", "quad 0 257 319 199 319 199 319 199 319 199",
    "quad 0 257 318 198 319 198 319 199 318 199",
    "quadc 0 257 100 100 150 180 120 250 130 199", "quadc 0 257 100 100 150 180 120 150 130 199",
]


def pt_scale(rng, scale):
    if scale == "tiny":
        cx, cy = rng.randint(-3, 322), rng.randint(-3, 202)
        return lambda: (cx + rng.randint(-3, 3), cy + rng.randint(-3, 3))
    if scale == "screen":
        return lambda: (rng.randint(0, 319), rng.randint(0, 199))
    if scale == "near":
        return lambda: (rng.randint(-120, 440), rng.randint(-80, 280))
    if scale == "edge":
        xs = [-2, -1, 0, 1, 2, 317, 318, 319, 320, 321]
        ys = [-2, -1, 0, 1, 2, 197, 198, 199, 200, 201]
        return lambda: (rng.choice(xs + [rng.randint(-5, 325)]),
                        rng.choice(ys + [rng.randint(-5, 205)]))
    if scale == "huge":
        return lambda: (rng.randint(-16000, 16000), rng.randint(-16000, 16000))
    # mixed: mostly near the screen, some far out
    def mixed():
        if rng.random() < 0.3:
            return rng.randint(-16000, 16000), rng.randint(-16000, 16000)
        return rng.randint(-400, 720), rng.randint(-300, 500)
    return mixed


SCALES = ["tiny", "screen", "near", "edge", "huge", "mixed"]


def polygon(rng, n, scale):
    gen = pt_scale(rng, scale)
    kind = rng.random()
    pts = [gen() for _ in range(n)]
    if kind < 0.08:  # repeated corner
        i, j = rng.sample(range(n), 2)
        pts[i] = pts[j]
    elif kind < 0.14:  # all on one row
        y = pts[0][1]
        pts = [(p[0], y) for p in pts]
    elif kind < 0.20:  # all on one column
        x = pts[0][0]
        pts = [(x, p[1]) for p in pts]
    elif kind < 0.26:  # collinear
        (x0, y0), (x1, y1) = pts[0], pts[1]
        ts = sorted(rng.random() for _ in range(n)) if rng.random() < 0.5 else \
            [rng.random() for _ in range(n)]
        pts = [(int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t)) for t in ts]
    elif kind < 0.40 and n == 4:  # convex: a rotated, stretched box
        cx, cy = gen()
        w, h = rng.randint(0, 60), rng.randint(0, 60)
        sx, sy = rng.randint(-30, 30), rng.randint(-30, 30)
        pts = [(cx, cy), (cx + w, cy + sy), (cx + w + sx, cy + sy + h), (cx + sx, cy + h)]
        if rng.random() < 0.5:
            pts.reverse()
    elif kind < 0.48:  # shared y values to exercise the tie rules
        ys = [p[1] for p in pts]
        pts = [(p[0], rng.choice(ys)) for p in pts]
    return pts


def clamp_pts(pts, lo, hi):
    return [(max(lo[0], min(hi[0], x)), max(lo[1], min(hi[1], y))) for x, y in pts]


def gen_cases(rng, count):
    cases = list(EXAMPLES)
    col = lambda: "%d %d" % (rng.randint(0, 65535), rng.randint(0, 65535))  # noqa: E731
    for _ in range(count):
        cases.append("line %s %d %d %d %d" % (col(), rng.randint(-400, 700), rng.randint(-300, 500),
                                               rng.randint(-400, 700), rng.randint(-300, 500)))
    for _ in range(count):
        pts = [pt_scale(rng, rng.choice(["tiny", "edge", "screen"]))() for _ in range(2)]
        if rng.random() < 0.25:  # vertical
            pts[1] = (pts[0][0], pts[1][1])
        cases.append("line %s %d %d %d %d" % ((col(),) + pts[0] + pts[1]))
    for _ in range(count):
        pts = polygon(rng, 3, rng.choice(SCALES))
        cases.append("tri %s " % col() + " ".join("%d %d" % p for p in pts))
    for _ in range(count):
        pts = polygon(rng, 4, rng.choice(SCALES))
        cases.append("quadc %s " % col() + " ".join("%d %d" % p for p in pts))
    for _ in range(count):
        scale = rng.choice(["tiny", "screen", "edge", "screen"])
        pts = clamp_pts(polygon(rng, 4, scale), (0, 0), (319, 199))
        cases.append("quad %s " % col() + " ".join("%d %d" % p for p in pts))
    for _ in range(count):
        gen = pt_scale(rng, rng.choice(["screen", "tiny", "edge"]))
        (x0, y0), (x1, y1) = clamp_pts([gen(), gen()], (0, 0), (319, 199))
        cases.append("walk %s %d %d %d %d" % (rng.choice("FB"), x0, y0, x1, y1))
    for _ in range(count):
        gen = pt_scale(rng, rng.choice(SCALES))
        (x0, y0), (x1, y1) = gen(), gen()
        cases.append("walkc %s %d %d %d %d" % (rng.choice("FB"), x0, y0, x1, y1))
    for _ in range(count // 5):
        clipped = rng.random() < 0.5
        if clipped:
            ytop, ybot = rng.randint(-50, 260), rng.randint(-50, 260)
        else:
            ytop = rng.randint(0, 198)
            ybot = rng.randint(ytop + 1, 199)
        vals = []
        for _ in range(202):
            r = rng.random()
            if r < 0.15:
                v = rng.choice([0, 319, 5])
                vals += [v, v]
            elif r < 0.25:
                v = rng.choice([0, 319])
                vals += [v, rng.randint(0, 319)] if rng.random() < 0.5 else [rng.randint(0, 319), v]
            else:
                vals += [rng.randint(0, 319), rng.randint(0, 319)]
        cases.append("%s %s %d %d " % ("spansc" if clipped else "spans", col(), ytop, ybot)
                     + " ".join(str(v) for v in vals))
    # the same kinds of case again with the frame buffer 4 bytes into its block
    shifted = [c for c in cases[len(EXAMPLES):] if not c.startswith("walk")]
    cases += ["offset 4"] + rng.sample(shifted, min(len(shifted), count // 2)) + ["offset 0"]
    return cases


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("--count", type=int, default=3000)
    ap.add_argument("--seed", type=int, default=20240611)
    ap.add_argument("--case", action="append")
    ap.add_argument("--show", type=int, default=10, help="differences to print")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    cases = args.case if args.case else gen_cases(rng, args.count)
    probe_out = run_probe(args.probe, cases)
    r = new_raster()
    diffs = []
    per_op = {}
    for i, line in enumerate(cases):
        ours = probe_out[i] if i < len(probe_out) else "<missing>"
        model, frame = run_model(r, line)
        op = line.split()[0]
        per_op.setdefault(op, [0, 0])[0] += 1
        if ours != model:
            per_op[op][1] += 1
            diffs.append((line, model, ours, frame))
    for line, model, ours, frame in diffs[:args.show]:
        print("DIFF case: %s" % (line if len(line) < 300 else line[:300] + " ..."))
        if frame is not None and ours.startswith("crc"):
            dump = run_probe(args.probe, ["D" + line])
            n, lst = frame_diff(frame, dump[1])
            print("  %d bytes differ; first: %s" % (n, "; ".join(lst)))
        else:
            print("  model: %s\n  ours:  %s" % (model[:400], ours[:400]))
    print("cases %d, differences %d" % (len(cases), len(diffs)))
    for op, (n, d) in sorted(per_op.items()):
        print("  %-7s %6d cases %5d differ" % (op, n, d))
    return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
