"""Independent model of the viewer's terrain data path, written apart from
the viewer's C++ code: the mesh map
loader, the height bands and their two tables, the palette file, the DAC
ramps and the light-direction shading.

run_case(map_bytes, palette_list, lights, default_dac) returns the same
record of texts and numbers that terrain_probe prints (see format_result).
"""

import math

import libc_sin_cos

METRES_PER_ARC_SECOND = 30.864197530864196
RADIANS_PER_ARC_SECOND = 4.84813681109536e-06
DEGREES_TO_RADIANS = math.pi / 180.0

HEADER_BUFFER = 1020
DATA_BUFFER = 4000
PALETTE_BUFFER = 120


def wrap16(v):
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def tdiv(a, b):
    """Division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def text_mode(data):
    """Text-mode reading: CR LF is one line end."""
    return data.replace(b"\r\n", b"\n")


class LineReader:
    """Lines as the C library's line reading gives them: at most size-1
    characters, the line end counted as one. `skip_rest`: the rest of a longer
    line is dropped up to its end (the map reader); otherwise the rest becomes
    the next line (the palette reader). Returned lines keep no line end;
    `ended` tells whether the line end was inside the characters taken."""

    def __init__(self, data):
        self.data = text_mode(data)
        self.pos = 0

    def read(self, size, skip_rest):
        if self.pos >= len(self.data):
            return None
        limit = size - 1
        nl = self.data.find(b"\n", self.pos)
        if nl != -1 and nl - self.pos + 1 <= limit:
            line = self.data[self.pos:nl]
            self.pos = nl + 1
            return line
        end = min(self.pos + limit, len(self.data))
        line = self.data[self.pos:end]
        self.pos = end
        if skip_rest:
            nl = self.data.find(b"\n", self.pos)
            self.pos = len(self.data) if nl == -1 else nl + 1
        return line


def c_integer(text, pos=0, space=b" \t"):
    """A C integer conversion from pos: white space (`space`) skipped, an
    optional sign, the digits. Returns (value, end of digits or None)."""
    n = len(text)
    while pos < n and text[pos] in space:
        pos += 1
    sign = 1
    if pos < n and text[pos] in b"+-":
        sign = -1 if text[pos] == ord("-") else 1
        pos += 1
    start = pos
    v = 0
    while pos < n and 48 <= text[pos] <= 57:
        v = v * 10 + text[pos] - 48
        pos += 1
    if pos == start:
        return 0, None
    return sign * v, pos


C_SPACE = b" \t\n\v\f\r"


def parse_fixed_field(line, pos, width):
    # Map fields skip leading white space as the C library knows it.
    return c_integer(line[pos:pos + width], 0, C_SPACE)[0]


def cell_value(v):
    if v < -999:
        return 0
    if v < 10:
        return 1
    return min(v + 1, 65535)


class Terrain:
    def __init__(self):
        self.grid = [0] * (320 * 321)  # words of the block from the base
        self.grid_size = 0
        self.ns = 0.0
        self.ew = 0.0
        self.stdout = []
        self.console = []
        self.height_range = 0
        self.scale = [0] * 256
        self.band_color = [0] * 256
        # palette
        self.base = [[0, 0, 0] for _ in range(256)]
        for i, e in enumerate(BUILTIN):
            self.base[i] = list(e)
        self.count = 30
        self.shades = 8

    # ---- the mesh map loader -------------------------------------------
    @staticmethod
    def field_cell(line, j):
        """Cell of field j; a field that starts past the line end is no data."""
        p = 9 + 5 * j
        return cell_value(parse_fixed_field(line, p, 5)) if p < len(line) else 0

    def parse_map_row(self, r, line):
        n = self.grid_size
        row = r * 320
        if n <= 320:
            for j in range(n):
                self.grid[row + j] = self.field_cell(line, j)
        else:
            step = 320.0 / n
            acc = 1.0
            stored = 0
            for j in range(n):
                acc = acc + step
                if acc >= 1:
                    acc -= 1
                    if stored < 320:
                        self.grid[row + stored] = self.field_cell(line, j)
                        stored += 1

    def load_map_file(self, data):
        if data is None:
            return -1
        for i in range(320 * 320):
            self.grid[i] = 0
        out = self.stdout
        out.append("\nLOADING MAPFILE...\n")
        rd = LineReader(data)
        header = rd.read(HEADER_BUFFER, True)
        if header is None:
            header = b""
        a = parse_fixed_field(header, 23, 3)
        b = parse_fixed_field(header, 26, 3)
        if b != a or a < 80 or a > 801:
            return 1
        out.append("\nMap size =  %d * %d\n" % (a, b))
        self.grid_size = a
        f = [parse_fixed_field(header, p, w) for p, w in
             ((29, 3), (32, 2), (34, 2), (36, 3), (39, 2), (41, 2),
              (43, 3), (46, 2), (48, 2), (50, 3), (53, 2), (55, 2))]
        lat1 = wrap32(f[0] * 3600 + f[1] * 60 + f[2])
        lon1 = wrap32(f[3] * 3600 + f[4] * 60 + f[5])
        lat2 = wrap32(f[6] * 3600 + f[7] * 60 + f[8])
        lon2 = wrap32(f[9] * 3600 + f[10] * 60 + f[11])
        c = libc_sin_cos.cos(lat1 * RADIANS_PER_ARC_SECOND) * METRES_PER_ARC_SECOND
        ns = abs(wrap32(lat2 - lat1) * METRES_PER_ARC_SECOND / a)
        ew = abs(wrap32(lon2 - lon1) * c / a)
        if ns == 0.0:
            ew = 0.0  # q is infinite (or not a number with ew 0): both print 0
        else:
            q = ew / ns
            if q < 1:
                q = 1 / q if q != 0 else math.inf
            if q > 2:
                ew = ns
        self.ns, self.ew = ns, ew
        out.append("%d m * %d mesh\n" % (int(ns + 0.5), int(ew + 0.5)))
        if ns == 0.0:
            return 1
        out.append("\nReading....\n\n")
        out.append("." * ((a + 9) // 10) + "\r")

        def flag(i):
            p = 225 + i
            return p < len(header) and header[p] == ord("1")

        def next_line():
            line = rd.read(DATA_BUFFER, True)
            return b"" if line is None else line

        if a <= 320:
            for i in range(a):
                if flag(i):
                    self.parse_map_row(i, next_line())
                if (i + 1) % 10 == 0:
                    out.append("o")
        else:
            step = 320.0 / a
            acc = 1.0
            stored = 0
            for i in range(a):
                if flag(i):
                    line = next_line()
                    acc = acc + step
                    if acc >= 1:
                        acc -= 1
                        if stored < 320:
                            self.parse_map_row(stored, line)
                            stored += 1
                if (i + 1) % 10 == 0:
                    out.append("o")
            self.grid_size = 320
        return 0

    # ---- height bands ------------------------------------------------------
    def normalise_heights(self):
        n = self.grid_size
        g = self.grid
        self.stdout.append(" \n\n")
        self.console.append("." * ((n + 9) // 10) + "\r")
        mx, mn = 0, 32767
        for r in range(n):
            base = r * 320
            for c in range(n):
                w = g[base + c]
                if w:
                    if w > mx:
                        mx = w
                    if w < mn:
                        mn = w
        rr = (mx - mn + 1) & 0xFFFF
        if rr < 1000:
            rr = 1000
        self.height_range = rr
        out = 0
        for r in range(n):
            base = r * 320
            for c in range(n):
                w = g[base + c]
                band = 0 if w == 0 else ((w - mn) & 0xFFFF) * 254 // rr + 1
                g[out] = (g[out] & 0xFF00) | (band & 0xFF)
                out += 1
            if (r + 1) % 10 == 0:
                self.stdout.append("o")
        self.build_height_scale_table()

    def build_height_scale_table(self):
        ns = self.ns
        m = int(ns) if ns >= 1.0 else 1
        d = m * 256 // 5
        k = 3 if ns > 400.0 else 1
        self.scale[0] = 0
        for b in range(1, 256):
            e = self.height_range * (b - 1) * k // d
            self.scale[b] = min(e, 32767)

    def build_band_color_table(self):
        n, s = self.count, self.shades
        for b in range(256):
            t = (b * n * s) & 0xFFFF
            self.band_color[b] = (((t >> 8) // s) * s + 8) & 0xFFFF
        self.band_color[0] = 1
        for b in range(256):
            e = self.band_color[b]
            self.band_color[b] = (e | (e << 8)) & 0xFFFF

    # ---- palette file --------------------------------------------------------
    def load_palette_file(self, data):
        if data is None:
            return -1
        rd = LineReader(data)
        while True:
            line = rd.read(PALETTE_BUFFER, False)
            if line is None:
                return -1
            line = line.split(b"\0")[0]  # a NUL byte ends the text of a line
            p = 0
            while p < len(line) and line[p] == 32:
                p += 1
            if p < len(line) and line[p] == ord(";"):
                continue
            break
        count, end = c_integer(line, p, C_SPACE)
        count = wrap16(count)
        if end is None:
            return -1  # no count: reads as 0
        shades = digit_run(line, end)
        if shades is None:
            return -1
        shades = wrap16(shades[0])
        if count < 1 or count > 240 or shades < 1 or shades > 240 or count * shades > 240:
            return -1
        self.count, self.shades = count, shades
        entry = 0
        while entry < 256:
            line = rd.read(PALETTE_BUFFER, False)
            if line is None:
                break
            line = line.split(b"\0")[0]
            if line[:1] == b";":
                continue
            vals = []
            pos = 0
            for _ in range(3):
                got = digit_run(line, pos)
                if got is None:
                    break
                vals.append(got[0] & 0xFF)
                pos = got[1]
            if len(vals) < 3:
                continue  # a short colour line gives no entry
            self.base[entry] = vals
            entry += 1
        return 0

    def init_palette(self, dac):
        dac[0] = [0, 0, 0]
        dac[1] = [0, 0, 60]
        s = self.shades
        d = (2 * s - 1) & 0xFFFF
        for i in range(self.count):
            g, r, b = self.base[i]
            for k in range(s):
                j = (s + k) & 0xFFFF

                def level(c):
                    return ((c * j) & 0xFFFF) // d

                idx = (8 + i * s + k) & 0xFF
                dac[idx] = [level(r) & 0x3F, level(g) & 0x3F, level(b) & 0x3F]

    # ---- shading ---------------------------------------------------------------
    def shade_grid(self, az, el):
        a = az * DEGREES_TO_RADIANS
        e = el * DEGREES_TO_RADIANS
        lv = (libc_sin_cos.cos(a), -libc_sin_cos.sin(a), -libc_sin_cos.cos(e), libc_sin_cos.sin(e))
        shade_scale = -(self.shades - 0.5)
        n = self.grid_size
        g = self.grid
        hs = self.scale
        bc = self.band_color
        sqrt = math.sqrt

        def shade_cell(b0, b1, b2):
            d1 = wrap16(hs[b1] - hs[b0])
            d2 = wrap16(hs[b2] - hs[b0])
            x = 50.0 * d1
            z = 50.0 * d2
            ln = sqrt(x * x + 6250000.0 + z * z)
            nc = x / ln
            nu = -2500.0 / ln
            nr = z / ln
            s = nc * lv[1] + nr * lv[0]
            t = nu * lv[3] - s * lv[2]
            if t <= 0:
                return int(t * shade_scale)
            return 0

        for r in range(n - 1):
            row = r * n
            for c in range(n - 1):
                b = g[row + c] & 0xFF
                if b == 0:
                    col = 1
                else:
                    col = ((bc[b] & 0xFF) + shade_cell(b, g[row + c + 1] & 0xFF, g[row + n + c] & 0xFF)) & 0xFF
                g[row + c] = (col << 8) | b
            last = row + n - 1
            col = g[last - 1] >> 8
            if g[last] & 0xFF == 0:
                col = 1
            g[last] = (col << 8) | (g[last] & 0xFF)
        row = (n - 1) * n
        for c in range(n):
            b = g[row + c] & 0xFF
            col = 1 if b == 0 else g[row - n + c] >> 8
            g[row + c] = (col << 8) | b


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - 0x100000000 if v & 0x80000000 else v


def digit_run(line, pos):
    """The next run of the digits 0..9 at or after pos, within the line:
    (value, end) or None."""
    n = len(line)
    while pos < n and not (48 <= line[pos] <= 57):
        pos += 1
    if pos >= n:
        return None
    v = 0
    while pos < n and 48 <= line[pos] <= 57:
        v = v * 10 + line[pos] - 48
        pos += 1
    return v, pos


BUILTIN = [
    (58, 10, 10), (52, 15, 15), (47, 20, 10), (42, 28, 0), (44, 36, 0),
    (46, 40, 0), (48, 44, 0), (50, 48, 0), (52, 52, 0), (48, 50, 0),
    (44, 48, 0), (40, 46, 0), (36, 44, 0), (34, 42, 2), (32, 40, 4),
    (28, 38, 4), (24, 36, 4), (18, 34, 2), (12, 32, 0), (10, 30, 0),
    (8, 28, 0), (6, 26, 0), (4, 29, 0), (7, 32, 3), (10, 37, 5),
    (17, 39, 8), (22, 42, 11), (29, 45, 14), (40, 50, 17), (60, 60, 40),
]


def fnv(words):
    h = 0xCBF29CE484222325
    for w in words:
        h ^= w & 0xFF
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
        h ^= w >> 8
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def grid_lines(tag, t):
    n = t.grid_size
    return ["%s %d %016x" % (tag, r, fnv(t.grid[r * n:(r + 1) * n])) for r in range(n)]


def run_case(map_data, palettes, lights, default_dac):
    """Returns (result lines, stdout text, console text)."""
    t = Terrain()
    res = []
    r = t.load_map_file(map_data)
    res.append("load %d" % r)
    if r == 0:
        res.append("grid %d ns %.17g ew %.17g" % (t.grid_size, t.ns, t.ew))
        t.normalise_heights()
        res.append("range %d" % t.height_range)
        res.append("scale " + " ".join(str(v) for v in t.scale))
        res += grid_lines("bands", t)
    for p in palettes:
        res.append("palette %d" % t.load_palette_file(p))
    res.append("colours %d %d" % (t.count, t.shades))
    t.build_band_color_table()
    res.append("bandcolor " + " ".join("%04x" % v for v in t.band_color))
    dac = [list(x) for x in default_dac]
    t.init_palette(dac)
    res.append("dac " + " ".join("%d,%d,%d" % tuple(x) for x in dac))
    if r == 0:
        for az, el in lights:
            t.shade_grid(az, el)
            res.append("light %d %d" % (az, el))
            res += grid_lines("shade", t)
    return res, "".join(t.stdout), "".join(t.console)
