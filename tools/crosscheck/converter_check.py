#!/usr/bin/env python3
"""Cross-check of gridconv against the independent model in converter_model.py.

Usage:
  tools/crosscheck/converter_check.py GRIDCONV_BINARY [--cases N] [--seed S] [--stop K]

Generates PMB files and argument words (fixed seed), runs the real binary in a
scratch folder (files named relatively, since every trailing word beginning
with "/" or "-" is a switch), runs the model on the same words and bytes, and
compares standard output bytes, exit status (zero / nonzero), the output
file bytes and the number of the port's notes on standard error. Prints the first differences with a reproducer (the words, the PMB
header fields and the place where the outputs part).
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import converter_model as model  # noqa: E402

SPECIAL_WORDS = [0, -1, -2, -3, -7, -32768, -32767, 1, 2, 9, 10, 999, 1000, 3776,
                 9999, 10000, 32767, -9999, -10000, -10001, -10002, 255, 256]


def pick_count(rng, large, typical):
    """A column or row count: edges, counts of 32768 and more, or random."""
    pick = rng.random()
    if pick < 0.15:
        return rng.choice([0, 1, 2, 319, 320, 321, typical, 640, 641, 400, 479, 480, 481])
    if pick < 0.2:
        return rng.choice([32768, 40000, 65535, 65000])
    return rng.randint(0, 1200 if large else 420)


def make_pmb(rng, w=None, h=None, large=False):
    if w is None:
        w = pick_count(rng, large, 300)
    if h is None:
        h = pick_count(rng, large, 200)
    hdr = bytearray(rng.randbytes(69))
    for off in (69, 72, 75, 78, 87):
        v = rng.choice([0, 123456, 0xFFFFFF, rng.randint(0, 0xFFFFFF)])
        hdr += bytes((v & 255, (v >> 8) & 255, (v >> 16) & 255))
        if off == 78:
            b83 = rng.randint(1, 255) if rng.random() < 0.05 else 0
            hdr += bytes((w & 255, (w >> 8) & 255, b83))
            b86 = rng.randint(1, 255) if rng.random() < 0.05 else 0
            hdr += bytes((h & 255, (h >> 8) & 255, b86))
    assert len(hdr) == 90
    # hdr order: 69..80 corners, 81..86 W/H, 87..89 mesh size
    hdr = bytes(hdr)
    ww = w if w < 32768 else 0
    hh = h if h < 32768 else 0
    n = ww * hh
    if n > 2_000_000:
        n = 2_000_000
    style = rng.random()
    if style < 0.3:
        body = bytearray(rng.randbytes(2 * n))
    elif style < 0.6:
        vals = [rng.choice(SPECIAL_WORDS) for _ in range(min(n, 200000))]
        body = bytearray(struct.pack("<%dh" % len(vals), *vals))
        body += bytes(2 * n - len(body))
    else:
        vals = [rng.randint(-20, 4000) for _ in range(min(n, 200000))]
        body = bytearray(struct.pack("<%dh" % len(vals), *vals))
        body += rng.randbytes(2 * n - len(body))
    # sprinkle special words
    for _ in range(min(n, 50)):
        i = rng.randrange(n)
        body[2 * i:2 * i + 2] = struct.pack("<h", rng.choice(SPECIAL_WORDS))
    data = hdr + bytes(body)
    r = rng.random()
    if r < 0.06:
        data = data[:rng.randint(0, 89)]
    elif r < 0.2 and len(data) > 90:
        data = data[:rng.randint(90, len(data))]
    elif r < 0.27:
        data = data + rng.randbytes(rng.randint(1, 9))
    return data, w, h


def pmb_of(w, h, words=None, rng=None, b83=0, b86=0, corner=0, length=None):
    hdr = bytearray(90)
    hdr[69:72] = bytes((corner & 255, (corner >> 8) & 255, corner >> 16))
    hdr[81:87] = bytes((w & 255, w >> 8 & 255, b83, h & 255, h >> 8 & 255, b86))
    n = w * h
    if w >= 32768 or h >= 32768:
        n = min(n, 1000)  # the count reads as negative: no word is read
    if words is None:
        body = rng.randbytes(2 * n)
    else:
        vals = (words * (n // max(1, len(words)) + 1))[:n]
        body = struct.pack("<%dh" % n, *vals)
    data = bytes(hdr) + body
    return data if length is None else data[:length]


def directed_cases(rng):
    """Documented examples and the edges that matter."""
    sample = [0, -1, -7, 3776, -2, -32768, 9999, 10000, 32767, 1, -3]
    r = [
        (pmb_of(300, 200, sample), ["in.pmb", "out.sem"]),
        (pmb_of(300, 200, sample), ["in.pmb", "out.sem", "/X-10"]),
        (pmb_of(300, 200, sample), ["in.pmb", "out.sem", "/Y5"]),
        (pmb_of(331, 20, list(range(1, 400))), ["in.pmb", "out.sem", "/X10"]),
        (pmb_of(1000, 800, rng=rng), ["in.pmb", "out.sem", "/Z0"]),
        (pmb_of(1000, 1000, rng=rng), ["in.pmb", "out.sem", "/Z400"]),
        (pmb_of(300, 200, sample), ["in.pmb", "out.sem", "/T"]),
        (pmb_of(1000, 800, rng=rng), ["in.pmb", "out.sem", "/T", "/Z0"]),
        (pmb_of(300, 200, sample), ["in.pmb", "out.sem", "/T", "/Z100"]),
        (pmb_of(1000, 800, rng=rng), ["in.pmb", "out.sem", "/T", "/X500", "/Z0"]),
        (pmb_of(3, 1200, sample), ["in.pmb", "out.sem", "/T"]),
        (pmb_of(3, 1200, sample), ["in.pmb", "out.sem", "/T", "/Z300"]),
        (pmb_of(10, 10, [-1]), ["in.pmb"]),
        (pmb_of(2, 2, [100, -1, -5, 2]), ["in.pmb"]),
        (pmb_of(300, 200, sample, corner=123456), ["in.pmb"]),
        (pmb_of(30, 20, sample), ["in.pmb", "out.sem", "/x10", "/y-5"]),
        (pmb_of(30, 20, sample), ["in.pmb", "out.sem", "-X10"]),
        (pmb_of(30, 20, sample), ["in.pmb", "/X10", "out.sem"]),
        (pmb_of(30, 20, sample), ["in.pmb", "out.sem", "/XY5"]),
        (pmb_of(30, 20, sample), ["in.pmb", "out.sem", "/Xy5"]),
        (pmb_of(30, 20, sample), ["in.pmb", "out.sem", "/H9", "/H"]),
        (pmb_of(30, 20, sample), ["in.pmb", "/Z400"]),
        (pmb_of(30, 20, sample), ["in.pmb", "out.sem", "/T-1"]),
        (pmb_of(30, 20, sample), ["in.pmb", "out.sem", "/T65535"]),
        (pmb_of(0, 20, sample), ["in.pmb", "out.sem", "/T"]),
        (pmb_of(0, 20, sample), ["in.pmb", "out.sem", "/T", "/Z300"]),
        (pmb_of(20, 0, sample), ["in.pmb", "out.sem", "/T", "/Z300"]),
        (pmb_of(20, 0, sample), ["in.pmb", "out.sem", "/T"]),
        (pmb_of(20, 5, sample, b83=1), ["in.pmb", "out.sem"]),
        (pmb_of(20, 5, sample, b86=1), ["in.pmb", "out.sem", "/T"]),
        (pmb_of(20, 5, sample, b86=1), ["in.pmb"]),
        (pmb_of(20, 5, sample), ["in.pmb", "in.pmb"]),
        (pmb_of(20, 5, sample), ["in.pmb", "./in.pmb", "/T"]),
        (pmb_of(20, 5, sample), ["in.pmb", "link.pmb"]),
        (pmb_of(20, 5, sample), ["in.pmb", "full"]),
        (pmb_of(20, 5, sample), ["in.pmb", "full", "/T"]),
        (pmb_of(20, 5, sample), ["in.pmb", "full", "/T", "/Z300"]),
        (pmb_of(20, 5, sample), ["in.pmb", "full", "/X30"]),
        (pmb_of(20, 5, sample, b83=2), ["in.pmb", "full"]),
        (pmb_of(20, 5, sample), ["missing.pmb", "old.sem"]),
        (pmb_of(20, 5, sample), ["in.pmb", "sub"]),
        (pmb_of(20, 5, sample), ["in.pmb", "nodir/out.sem"]),
        (pmb_of(20, 5, sample), ["missing.pmb"]),
        (pmb_of(20, 5, sample), []),
        (pmb_of(20, 5, sample), ["/X5", "-y"]),
        (pmb_of(20, 5, sample), ["a", "b", "c"]),
        (pmb_of(20, 5, sample), ["a", "b", "c", "/T"]),
        (pmb_of(20, 5, sample, length=0), ["in.pmb"]),
        (pmb_of(20, 5, sample, length=85), ["in.pmb"]),
        (pmb_of(20, 5, sample, length=85), ["in.pmb", "out.sem"]),
        (pmb_of(20, 5, sample, length=91), ["in.pmb", "out.sem", "/T"]),
        (pmb_of(20, 5, sample, length=101), ["in.pmb"]),
        (pmb_of(20, 5, sample, length=101), ["in.pmb", "out.sem"]),
        (pmb_of(32768, 5, sample), ["in.pmb", "out.sem"]),
        (pmb_of(32768, 5, sample), ["in.pmb", "out.sem", "/X1"]),
        (pmb_of(65535, 400, sample), ["in.pmb", "out.sem", "/X1", "/Z0"]),
        (pmb_of(40000, 40000, sample), ["in.pmb", "out.sem", "/X10000", "/Y10000"]),
        (pmb_of(40000, 40000, sample), ["in.pmb", "out.sem", "/X10000", "/Y10000", "/Z0"]),
        (pmb_of(40000, 40000, sample), ["in.pmb", "out.sem", "/T"]),
        (pmb_of(40000, 5, sample), ["in.pmb"]),
        (pmb_of(700, 30, rng=rng), ["in.pmb", "out.sem", "/X-32000"]),
        (pmb_of(700, 30, rng=rng), ["in.pmb", "out.sem", "/X-32000", "/Z0"]),
        (pmb_of(700, 30, rng=rng), ["in.pmb", "out.sem", "/X-32767", "/Z0"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/X-400"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/X-320"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/X-319"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/X-400", "/Z800"]),
        (pmb_of(100, 400, rng=rng), ["in.pmb", "out.sem", "/Y-400", "/Z800"]),
        (pmb_of(100, 400, rng=rng), ["in.pmb", "out.sem", "/Y-30", "/X-20"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/Z32767"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/T", "/Z32767"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/Z 400", "/X 3"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/Z\t400"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/Z\t400"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/Z66000"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/Z65856"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/X65546"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "--help", "/X5"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "", "/X5"]),
        (pmb_of(100, 30, rng=rng), ["", "out.sem"]),
        (pmb_of(100, 30, rng=rng), [""]),
        (pmb_of(100, 30, rng=rng), ["/"]),
        # The port's notes: an absolute path taken as a switch, windows partly
        # and wholly outside the input, a short input of each kind.
        (pmb_of(100, 30, rng=rng), ["in.pmb", "/tmp/out.sem"]),
        (pmb_of(100, 30, rng=rng), ["/maps/in.pmb", "/X5"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/X-320"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/Y-320", "/X-5"]),
        (pmb_of(400, 400, rng=rng), ["in.pmb", "out.sem", "/X80", "/Y80"]),
        (pmb_of(100, 30, rng=rng), ["in.pmb", "out.sem", "/Z32767"]),
        (pmb_of(100, 30, rng=rng, length=2000), ["in.pmb", "out.sem", "/T", "/Z300"]),
        (pmb_of(100, 30, rng=rng, length=2001), ["in.pmb", "out.sem", "/Z400"]),
    ]
    return [(d, [w.replace("\\t", "\t") for w in ws]) for d, ws in r]


def rand_number(rng, letter="X"):
    r = rng.random()
    if r < 0.1:
        return ""
    if r < 0.25:
        v = rng.choice([0, 1, 5, 10, -1, -2, -5, -10, 255, 256, 257, 318, 319, 320, 321,
                        399, 400, 401, 480, 512, 640, 1000, 2000, 32767, 32768, -32768,
                        -32769, 65535, 65536, 65856, 100000, 999999, -40000, -100])
    elif r < 0.6 and letter in "Zz":
        v = rng.choice([0, 0, 320, 321, rng.randint(1, 319), rng.randint(321, 2000),
                        rng.randint(321, 700), -rng.randint(1, 500)])
    elif r < 0.6 and letter in "XYxy":
        v = rng.randint(-350, 350) if rng.random() < 0.7 else rng.randint(-40, 40)
    elif r < 0.7:
        v = rng.randint(-50, 2100)
    else:
        v = rng.randint(-1300, 1300)
    s = str(abs(v))
    sign = "-" if v < 0 else rng.choice(["", "", "", "+"])
    pre = rng.choice(["", "", "", " ", "  ", "\t", " \t"])
    post = rng.choice(["", "", "", "", "x", " 5", "-3", "Y7", "Z400", ".5", "y2"])
    if rng.random() < 0.05:
        return pre + rng.choice(["+-3", "-+3", "--3", "++", "-", "+"]) + post
    return pre + sign + s + post


def rand_switch(rng):
    pre = rng.choice(["/", "/", "/", "-"])
    r = rng.random()
    if r < 0.05:
        return pre + rng.choice(["", "/", "-", "A5", "q", "--help", "-version", "Q10",
                                 "XYZ", "XYHZT", "tz", "ZT", "TZ0"])
    letters = rng.choice(["X", "Y", "Z", "Z", "T", "H", "x", "y", "z", "z", "t", "h"])
    s = pre + letters
    if rng.random() < 0.15:
        # a second letter directly behind the first
        s += rng.choice(["X", "Y", "Z", "T", "H", "x", "y", "z", "t"])
    s += rand_number(rng, s[-1])
    return s


def rand_words(rng):
    nfiles = rng.choice([0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 4])
    files = []
    if nfiles >= 1:
        files.append(rng.choice(["in.pmb"] * 12 + ["missing.pmb", "./in.pmb"]))
    if nfiles >= 2:
        files.append(rng.choice(["out.sem"] * 16 + ["nodir/out.sem", "full", "sub", "in.pmb",
                                                    "./in.pmb", "old.sem", "link.pmb"]))
    for _ in range(nfiles - 2):
        files.append(rng.choice(["a.sem", "b.sem", "out.sem"]))
    sws = []
    nsw = rng.choice([0, 1, 1, 2, 2, 3, 4])
    tmode = rng.random() < 0.35
    for _ in range(nsw):
        sws.append(rand_switch(rng))
    if tmode and not any(s[1:2] in "Tt" for s in sws):
        sws.insert(rng.randrange(len(sws) + 1), rng.choice(["/T", "/t", "-T", "/T1", "/T-1", "/T0"]))
    if nfiles >= 2 and rng.random() < 0.04:
        # a switch standing among the file names is a file name
        files.insert(rng.randrange(len(files)), rand_switch(rng))
    words = files + sws
    if len(words) == 1 and words[0] in ("--help", "--version"):
        words = []
    return words


def focused_words(rng, mode):
    z = rng.choice([0, rng.randint(321, 2000), rng.randint(321, 700), rng.randint(256, 330)])
    words = ["in.pmb", "out.sem", "/Z%d" % z]
    if rng.random() < 0.7:
        words.append("/X%d" % rng.randint(-300, 250))
    if rng.random() < 0.7:
        words.append("/Y%d" % rng.randint(-300, 250))
    if mode == "tmode":
        words.append("/T")
    tail = words[2:]
    rng.shuffle(tail)
    words[2:] = tail
    return words


class DirView(model.FileView):
    def __init__(self, d):
        self.d = d

    def p(self, n):
        return os.path.join(self.d, n)

    def read(self, n):
        p = self.p(n)
        if not n or not os.path.isfile(p):
            return None
        with open(p, "rb") as f:
            return f.read()

    def creatable(self, n):
        p = self.p(n)
        if not n:
            return False
        if os.path.isdir(p):
            return False
        return os.path.isdir(os.path.dirname(p) or self.d)

    def same(self, a, b):
        pa, pb = self.p(a), self.p(b)
        return os.path.exists(pa) and os.path.exists(pb) and os.path.samefile(pa, pb)

    def full(self, n):
        return n == "full"

    def existing(self, n):
        p = self.p(n)
        if n and os.path.isfile(p) and n != "full":
            with open(p, "rb") as f:
                return f.read()
        return None


def setup_dir(d, pmb, rng):
    for e in os.listdir(d):
        p = os.path.join(d, e)
        if os.path.isdir(p) and not os.path.islink(p):
            shutil.rmtree(p)
        else:
            os.unlink(p)
    with open(os.path.join(d, "in.pmb"), "wb") as f:
        f.write(pmb)
    os.mkdir(os.path.join(d, "sub"))
    os.symlink("/dev/full", os.path.join(d, "full"))
    os.symlink("in.pmb", os.path.join(d, "link.pmb"))
    with open(os.path.join(d, "old.sem"), "wb") as f:
        f.write(b"previous content\r\n")
    if rng.random() < 0.2:
        with open(os.path.join(d, "out.sem"), "wb") as f:
            f.write(b"stale output\r\n")


def run_binary(binary, d, words):
    p = subprocess.run([binary] + words, cwd=d, capture_output=True, timeout=120)
    return p.stdout, p.returncode, p.stderr


def first_diff(a, b):
    n = min(len(a), len(b))
    for i in range(n):
        if a[i] != b[i]:
            return i
    return n if len(a) != len(b) else -1


def describe(pmb):
    hdr = pmb[:90] + bytes(max(0, 90 - len(pmb)))
    return "len=%d W=%d H=%d b83=%d b86=%d" % (
        len(pmb), hdr[81] | hdr[82] << 8, hdr[84] | hdr[85] << 8, hdr[83], hdr[86])


def context(buf, i):
    return buf[max(0, i - 40):i + 40]


def category(out):
    t = out.decode("utf-8", "replace")
    names = [("usage", "使い方"), ("summary", "最高高度"), ("too large", "大きすぎ"),
             ("bad offset", "オフセット値"), ("not found", "見つかりません"),
             ("cannot create", "作れません"), ("cannot write", "書けません"),
             ("T-mode decimated", "圧縮変換中"), ("T-mode direct", "変換中"),
             ]
    for name, key in names:
        if key in t:
            if name == "T-mode direct" and "320 ：" in t:
                return "SEM direct" if "320 ： 320 " in t else "SEM decimated"
            return name
    return "silent" if not t else "other"


def outputs_of(d, words):
    k = len(words)
    while k > 0 and words[k - 1][:1] in ("/", "-"):
        k -= 1
    if k != 2:
        return None
    return words[1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--cases", type=int, default=3000)
    ap.add_argument("--seed", type=int, default=20240611)
    ap.add_argument("--stop", type=int, default=5)
    ap.add_argument("--focus", choices=["sem", "tmode"],
                    help="only decimating conversions of in.pmb into out.sem")
    ap.add_argument("--keep", help="folder to keep the PMB files of failing cases")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    rng = random.Random(args.seed)
    d = tempfile.mkdtemp(prefix="conv-check-")
    fails = 0
    statuses = {}
    cats = {}
    directed = directed_cases(rng)
    for case in range(args.cases):
        if case < len(directed):
            pmb, words = directed[case]
        else:
            large = case % 150 == 7
            pmb, w, h = make_pmb(rng, large=large)
            words = rand_words(rng) if not args.focus else focused_words(rng, args.focus)
        setup_dir(d, pmb, rng)
        view = DirView(d)
        m_out, m_st, m_file, m_notes = model.run(words, view)
        b_out, b_st, b_err = run_binary(binary, d, words)
        dst = outputs_of(d, words)
        b_file = view.existing(dst) if dst is not None else None
        if dst is None:
            m_file = None
        statuses[b_st] = statuses.get(b_st, 0) + 1
        cat = category(m_out)
        cats[cat] = cats.get(cat, 0) + 1
        problems = []
        if m_out != b_out:
            i = first_diff(m_out, b_out)
            problems.append("stdout differs at %d:\n  model: %r\n  ours:  %r" % (
                i, context(m_out, i).decode("utf-8", "replace"), context(b_out, i).decode("utf-8", "replace")))
        if (m_st == 0) != (b_st == 0):
            problems.append("status model %d ours %d" % (m_st, b_st))
        if m_file != b_file:
            if m_file is None or b_file is None:
                problems.append("output file model %s ours %s" % (
                    "absent" if m_file is None else "%d bytes" % len(m_file),
                    "absent" if b_file is None else "%d bytes" % len(b_file)))
            else:
                i = first_diff(m_file, b_file)
                problems.append("output differs at byte %d (model %d bytes, ours %d):\n  model: %r\n  ours:  %r" % (
                    i, len(m_file), len(b_file), context(m_file, i), context(b_file, i)))
        b_notes = b_err.decode("utf-8", "replace").splitlines()
        if len(b_notes) != m_notes or any(not n.startswith("gridconv: ") for n in b_notes):
            problems.append("%d notes on standard error expected, ours: %r" % (m_notes, b_err[:300]))
        if problems:
            fails += 1
            print("CASE %d: words=%r pmb %s" % (case, words, describe(pmb)))
            if b_err:
                print("  stderr: %r" % b_err[:300])
            for pr in problems:
                print("  " + pr)
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                with open(os.path.join(args.keep, "case%d.pmb" % case), "wb") as f:
                    f.write(pmb)
            if fails >= args.stop:
                break
    shutil.rmtree(d)
    print("%d cases, %d differing; exit statuses of ours: %s" % (case + 1, fails, dict(sorted(statuses.items()))))
    for c, n in sorted(cats.items()):
        print("  %-24s %d" % (c, n))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
