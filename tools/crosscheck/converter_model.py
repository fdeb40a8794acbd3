"""Independent model of gridconv: argument words and PMB bytes in, standard
output bytes, exit status and output file bytes out.

Used by converter_check.py. Standard library only.

run(words, fs) -> (stdout_bytes, status, output, notes)
  words   the argument words after the program's own word
  fs      a small file-system view (see FileView): reading the input bytes,
          whether an output name can be created, whether it names the input
  output  None when no output file is created or touched, else its bytes
          (CR LF line ends)
  notes   how many lines the port writes to standard error ("gridconv: ...")
"""


def wrap16(v):
    v &= 0xFFFF
    return v - 0x10000 if v >= 0x8000 else v


def parse_number(text):
    """The number behind a switch letter: spaces and tabs skipped, one sign,
    digits to the first non-digit, wrapped to 16 bits."""
    i = 0
    while i < len(text) and text[i] in " \t":
        i += 1
    neg = False
    if i < len(text) and text[i] in "+-":
        neg = text[i] == "-"
        i += 1
    n = 0
    while i < len(text) and "0" <= text[i] <= "9":
        n = n * 10 + (ord(text[i]) - 48)
        i += 1
    return wrap16(-n if neg else n)


def number_extent(text):
    """Where the number behind a switch letter lies: (digits, end, magnitude,
    negative), end the index after its last character taken."""
    i = 0
    while i < len(text) and text[i] in " \t":
        i += 1
    neg = i < len(text) and text[i] == "-"
    if i < len(text) and text[i] in "+-":
        i += 1
    first = i
    mag = 0
    while i < len(text) and "0" <= text[i] <= "9":
        mag = mag * 10 + (ord(text[i]) - 48)
        i += 1
    return i - first, i, mag, neg


MSG_NOT_FOUND = "ファイルが見つかりません\n"
MSG_CANNOT_CREATE = "書き込みファイルが作れません\n"
MSG_CANNOT_WRITE = "書き込みファイルに書けません\n"
MSG_TOO_LARGE = "データファイルが大きすぎます\n"
MSG_BAD_OFFSET = "オフセット値が異常です\n"
MSG_CONVERTING = "変換中・・・\n"
MSG_COMPRESSING = "圧縮変換中・・・\n"

USAGE = (
    "  QV用ファイル(*.PMB) ＞ 数値地図フォーマット(*.SEM)　コンバータ(V1.0)　使い方\n"
    "　GRIDCONV [PMBfile] [SEMfile] [/Xn] [/Yn] [/Zn]\n"
    "            PMBfile   : 入力PMBファイル名\n"
    "            SEMfile   : 出力SEMファイル名\n"
    "            /Xn       : Ｘ座標オフセット\n"
    "            /Yn       : Ｙ座標オフセット\n"
    "            /Zn       : 圧縮スケール（320/n 倍）\n"
    "\n  経緯度は未記入なので適当な値を設定してください\n"
)

SEM_HEADER = (
    "00000025000" + " " * 8 + "1993" + "320" + "320"
    + "0350000" + "0000000" + "0350840" + "0010000"
    + "1" + " " * 20 + "1" + " " * 20 + "0" + " " * 20 + "0" + " " * 20
    + "0320" + " " * 80 + "1" * 320 + " " * 464
)
assert len(SEM_HEADER) == 1009


class Pmb:
    """Forward reader over the PMB bytes."""

    def __init__(self, data):
        self.data = data
        hdr = data[:90] + bytes(max(0, 90 - len(data)))
        self.hdr = hdr
        self.pos = 90 if len(data) >= 90 else len(data)

    def u24(self, at):
        h = self.hdr
        return h[at] | (h[at + 1] << 8) | (h[at + 2] << 16)

    def w(self):
        return wrap16(self.hdr[81] | (self.hdr[82] << 8))

    def h(self):
        return wrap16(self.hdr[84] | (self.hdr[85] << 8))

    def too_large(self):
        return self.hdr[83] != 0 or self.hdr[86] != 0

    def short(self):
        """The port's check: fewer bytes than the header and W x H words."""
        return len(self.data) < 90 + 2 * max(self.w(), 0) * max(self.h(), 0)

    def word(self):
        d = self.data
        p = self.pos
        if p >= len(d):
            return -1
        if p + 1 >= len(d):
            self.pos = p + 1
            return d[p]
        self.pos = p + 2
        return wrap16(d[p] | (d[p + 1] << 8))

    def skip(self, n):
        """Read and discard n words (n may be 0 or negative: none)."""
        if n <= 0:
            return
        # Equivalent to n word reads: each takes 2 bytes, the last partial
        # word 1 byte, then nothing.
        self.pos = min(len(self.data), self.pos + 2 * n) if self.pos < len(self.data) else self.pos


def field(h):
    if h == 0:
        return "-9999"
    if h > 9999:
        return "99990"
    return "%04d0" % h


def sem_field(v):
    if v == -1:
        return "-9999"
    return field(-v if v < 0 else v)


def tmode_field(v):
    return field(-v if v < 0 else v)


def size_line(w, h):
    return "ファイルサイズ: %4d × %4d \n" % (w, h)


def summary(data):
    out = []
    if data is None:
        return MSG_NOT_FOUND, 1
    p = Pmb(data)
    w, h = p.w(), p.h()
    out.append("左上絶対座標　: %8d , %8d \n" % (p.u24(69), p.u24(72)))
    out.append("右下絶対座標　: %8d , %8d \n" % (p.u24(75), p.u24(78)))
    out.append("メッシュ大きさ: %8d\n" % p.u24(87))
    out.append(size_line(w, h))
    out.append("読み出し中・・・\n")
    mx, mn = 0, 32767
    for _r in range(h):
        for _c in range(w):
            v = p.word()
            if v == -1:
                continue
            if v < -1:
                v = wrap16(-2 - v)
            if v > mx:
                mx = v
            if v < mn:
                mn = v
    out.append("最高高度: %5d ｍ\n" % mx)
    out.append("最低高度: %5d ｍ\n" % mn)
    return "".join(out), 1 if p.short() else 0


def open_conversion(data, X, Y, Z, one_to_one):
    """Header check, size line and the scale of both conversions.
    Returns (reader, W, H, Z, stdout lines) or None when the data is too large."""
    p = Pmb(data)
    if p.too_large():
        return None
    W, H = p.w(), p.h()
    E = wrap16(W - X)
    if wrap16(H - Y) > E:
        E = wrap16(H - Y)
    if Z == 0:
        Z = E
    if Z < one_to_one:
        Z = one_to_one
    return p, W, H, Z, [size_line(W, H)]


def lines_with_data(first, size, Z):
    """How many of the 320 output rows (columns) hold input cells: the lines
    the scale takes from first on, 320 at most, that lie in 0..size-1."""
    if Z == 320:
        return len([i for i in range(first, first + 320) if 0 <= i < size])
    acc, taken, inside = Z // 2, 0, 0
    i = first
    while i < size and taken < 320:
        acc -= 320
        if acc < 0:
            acc += Z
            taken += 1
            inside += 1 if i >= 0 else 0
        i += 1
    return inside


def convert_sem(data, X, Y, Z):
    """Returns (stdout text, status, output text, notes)."""
    opened = open_conversion(data, X, Y, Z, 320)
    if opened is None:
        return MSG_TOO_LARGE, 1, "", 0
    p, W, H, Z, out = opened
    notes = 1 if p.short() else 0
    out.append("圧縮スケール:   320 ： %d \n" % Z)
    if wrap16(W - X) <= 0 or wrap16(H - Y) <= 0:
        out.append(MSG_BAD_OFFSET)
        return "".join(out), 1, "", notes
    out.append(MSG_CONVERTING)
    # The port's note on a window that reaches beyond the input; a window
    # wholly outside it ends with status 1.
    cols, rows = lines_with_data(X, W, Z), lines_with_data(Y, H, Z)
    notes += 1 if cols < 320 or rows < 320 else 0
    wholly = cols == 0 or rows == 0
    f = [SEM_HEADER]
    if Y > 0 and W > 0:
        p.skip(Y * W)
    if Z == 320:
        for n in range(1, 321):
            r = Y + n - 1
            inr = 0 <= r < H
            if inr and X > 0:
                p.skip(X)
            f.append("\n000100%03d" % n)
            for c in range(X, X + 320):
                if inr and 0 <= c < W:
                    f.append(sem_field(p.word()))
                else:
                    f.append("-9999")
            if inr and X + 320 >= 0:
                p.skip(W - (X + 320))
    else:
        ar = Z // 2
        rows = 0
        rec = 1
        r = Y
        while r < H:
            inr = r >= 0
            ar -= 320
            if ar >= 0:
                if inr:
                    p.skip(W)
                r += 1
                continue
            ar += Z
            if rows >= 320:
                r += 1
                continue
            if inr and X > 0:
                p.skip(X)
            f.append("\n000100%03d" % rec)
            rec += 1
            ac = Z // 2
            nf = 0
            for c in range(X, W):
                ac -= 320
                ok = inr and 0 <= c < W
                if ac < 0:
                    ac += Z
                    v = p.word() if ok else -1
                    if nf < 320:
                        f.append(sem_field(v))
                        nf += 1
                else:
                    if ok:
                        p.word()
            while nf < 320:
                f.append("-9999")
                nf += 1
            rows += 1
            r += 1
        pad = 1
        while rows < 320:
            f.append("\n000000%03d" % pad)
            f.append("-9999" * 320)
            pad += 1
            rows += 1
    f.append("\n")
    return "".join(out), 1 if p.short() or wholly else 0, "".join(f), notes


def convert_tmode(data, X, Y, Z):
    opened = open_conversion(data, X, Y, Z, 256)
    if opened is None:
        return MSG_TOO_LARGE, 1, ""
    p, W, H, Z, out = opened
    f = []
    if Z == 256:
        out.append(MSG_CONVERTING)
        for r in range(H):
            f.append("000000%03d" % (r + 1))
            for c in range(W):
                f.append(tmode_field(p.word()))
                if c == W - 1:
                    f.append("\n")
    else:
        out.append("圧縮スケール:   256 ： %d \n" % Z)
        out.append(MSG_COMPRESSING)
        ar = Z // 2
        rows = 0
        nf = 0
        for r in range(H):
            ar -= 256
            if ar >= 0:
                p.skip(W)
                continue
            ar += Z
            f.append("000000%03d" % (rows + 1))
            ac = Z // 2
            nf = 0
            for c in range(W):
                ac -= 256
                if ac < 0:
                    ac += Z
                    f.append(tmode_field(p.word()))
                    nf += 1
                else:
                    p.word()
            f.append("\n")
            rows += 1
        out.append("出力ファイルサイズ: %4d × %4d\n" % (nf, rows))
    return "".join(out), 0, "".join(f)


class FileView:
    """What the model needs to know of the files before the run.

    read(name) -> bytes or None (cannot be opened)
    creatable(name) -> bool
    same(a, b) -> bool (both names the same existing file)
    full(name) -> bool (opening works, writing fails)
    existing(name) -> bytes or None (current content of the output name)
    """


def run(words, fs):
    X, Y, Z, T = 0, 0, 256, -1
    i = len(words)  # index of the last word, word 0 being the program
    misuse = 0  # the port's notes on the command line; any of them: status 2
    notes = 0  # the port's notes on switch words that do not say what they do
    while i > 0 and words[i - 1][:1] in ("/", "-"):
        sw = words[i - 1]
        path = sw[:1] == "/" and "/" in sw[1:]
        if path:
            misuse += 1
        cur = 1
        chars = list(sw)
        if cur < len(chars) and "a" <= chars[cur] <= "z":
            chars[cur] = chars[cur].upper()
        s = "".join(chars)

        def at(k):
            return s[k] if k < len(s) else "\0"

        matched, end, without_digits, wide = False, 1, False, 0

        def taken(letter):
            # The extent of the number behind the letter just passed.
            nonlocal matched, end, without_digits, wide
            matched = True
            digits, e, mag, neg = number_extent(s[cur:])
            if digits == 0:
                end = max(end, cur)
                without_digits = without_digits or letter in "XYZ"
            else:
                end = max(end, cur + e)
                wide += 1 if mag > (32768 if neg else 32767) else 0

        if at(cur) == "X":
            cur += 1
            X = parse_number(s[cur:])
            taken("X")
        if at(cur) == "Y":
            cur += 1
            Y = parse_number(s[cur:])
            taken("Y")
        if at(cur) == "H":
            cur += 1
            hv = parse_number(s[cur:])
            if hv > 1:
                hv = 1
            taken("H")
        if at(cur) == "Z":
            cur += 1
            Z = parse_number(s[cur:])
            if Z != 0 and Z < 320:
                Z = 320
            taken("Z")
        if at(cur) == "T":
            cur += 1
            T = parse_number(s[cur:])
            taken("T")
        if not path:
            # An option word, an unknown letter, a number without digits or
            # with characters after it: one note; a number beyond 16 bits: one.
            if sw[:2] == "--":
                notes += 1
            else:
                notes += wide + (1 if not matched or without_digits or end < len(sw) else 0)
        i -= 1
    k = i
    if k >= 3:
        misuse += 1
    st, text, output, file_notes = run_files(words, k, X, Y, Z, T, fs)
    return text, 2 if misuse or k <= 0 else st, output, notes + file_notes + misuse


def run_files(words, k, X, Y, Z, T, fs):
    """What the words before the switches ask for: (status, stdout, output, notes)."""
    if k <= 0:
        return 2, USAGE.encode(), None, 2  # the usage and summary in English
    if k == 1:
        data = fs.read(words[0])
        text, st = summary(data)
        # A short input and a missing one each get a note.
        return st, text.encode(), None, st
    if k >= 3:
        return 2, b"", None, 0
    src, dst = words[0], words[1]
    data = fs.read(src)
    if data is None:
        return 1, MSG_NOT_FOUND.encode(), fs.existing(dst), 1
    # The port notes a short input; it refuses T-mode on one after the size
    # line, before the output is opened.
    p = Pmb(data)
    short = not p.too_large() and p.short()
    if T != -1 and short:
        return 1, size_line(p.w(), p.h()).encode(), fs.existing(dst), 1
    # An output that cannot be written gets a note saying why, after the
    # original message.
    if fs.same(src, dst) or not fs.creatable(dst):
        return 1, MSG_CANNOT_CREATE.encode(), fs.existing(dst), 1
    if T == -1:
        text, st, body, notes = convert_sem(data, X, Y, Z)
    else:
        text, st, body = convert_tmode(data, X, Y, Z)
        notes = 0
    outb = body.replace("\n", "\r\n").encode()
    if fs.full(dst):
        if outb:
            text += MSG_CANNOT_WRITE
            st = 1
            notes += 1
        return st, text.encode(), None, notes
    return st, text.encode(), outb, notes
