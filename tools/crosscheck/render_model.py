"""Independent model of the terrain renderer: map corners and draw order, the
traversal set-up of the eight walks, the band offsets and point projection,
point mode into a 64,000-byte frame buffer and surface mode as a log of fill
calls. Plain Python integers and doubles; every wrap and truncation explicit.
"""


def wrap16(v):
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - 0x100000000 if v & 0x80000000 else v


def trunc32(d):
    # double -> integer toward zero, low 32 bits
    return wrap32(int(d))


def trunc16(d):
    return wrap16(int(d))


def mulsh14(a, b):
    # 16-bit times 2.14, formed in 32 bits, arithmetic shift by 14
    return (a * b) >> 14


class View:
    def __init__(self, rot, rys, off, offys):
        self.rot = rot  # 3x3 list
        self.rys = rys  # 3
        self.off = off  # 3
        self.offys = offys


def init_map_corners(n):
    h = (n * 50) // 2  # positive, exact
    h = wrap16(h)
    return [(-h, h), (h, h), (h, -h), (-h, -h)]


def project_map_corners(corners, vt):
    return [wrap16(mulsh14(x, vt.rot[0][2]) + mulsh14(z, vt.rot[2][2])) for (x, z) in corners]


def choose_draw_order(depths):
    idx = [0, 1, 2, 3]
    d = list(depths)
    for p in range(3):
        best = p
        for q in range(p + 1, 4):
            if d[q] > d[best]:
                best = q
        d[p], d[best] = d[best], d[p]
        idx[p], idx[best] = idx[best], idx[p]
    f, s = idx[0], idx[1]
    if s == (f + 3) % 4:
        return 2 * f
    return 2 * f + 1


# order -> (points along, point start, lines along, line start)
# 'R' = along rows (world z), start 0 = row 0 / N-1 = 'last'; 'C' = along columns
WALKS = {
    0: ('R', 0, 'C', 0),
    1: ('C', 0, 'R', 0),
    2: ('C', 1, 'R', 0),
    3: ('R', 0, 'C', 1),
    4: ('R', 1, 'C', 1),
    5: ('C', 1, 'R', 1),
    6: ('C', 0, 'R', 1),
    7: ('R', 1, 'C', 0),
}

FIELDS = ['startX', 'pointStepY', 'lineStepZ', 'pointStepX', 'lineStepY', 'startZ',
          'lineStepX', 'startY', 'pointStepZ', 'firstPointOffset', 'pointStride',
          'firstLineOffset', 'lineStride']


def set_up_traversal(order, n, r, vt):
    """Returns (record dict, ColorFromNextLine, ColorFromNextPoint)."""
    rot, rys = vt.rot, vt.rys
    inv = 1.0 / (n - 1)
    pa, ps, la, ls = WALKS[order]

    def offset_stride(along, last):
        if along == 'R':
            return (n * (2 * n - 2) if last else 0), (-2 * n if last else 2 * n)
        return ((2 * n - 2) if last else 0), (-2 if last else 2)

    def span(along, last):
        if along == 'R':
            return wrap32(200 * n if last else -200 * n)
        return trunc32(-200.0 * n * r if last else 200.0 * n * r)

    def steps(along, last):
        s = span(along, last)
        axis = 2 if along == 'R' else 0
        comps = [wrap32(rot[axis][0] * s), wrap32(rys[axis] * s), wrap32(rot[axis][2] * s)]
        return [trunc32(c * inv) for c in comps]

    rec = {}
    rec['firstPointOffset'], rec['pointStride'] = offset_stride(pa, ps)
    rec['firstLineOffset'], rec['lineStride'] = offset_stride(la, ls)
    rec['pointStepX'], rec['pointStepY'], rec['pointStepZ'] = steps(pa, ps)
    rec['lineStepX'], rec['lineStepY'], rec['lineStepZ'] = steps(la, ls)
    # first point's world position
    rowlast = ps if pa == 'R' else ls
    collast = ps if pa == 'C' else ls
    b = wrap16(-25 * n if rowlast else 25 * n)
    a = trunc16(25.0 * n * r if collast else -25.0 * n * r)
    sx = wrap16(mulsh14(a, rot[0][0]) + vt.off[0] + mulsh14(b, rot[2][0]))
    sy = wrap16(mulsh14(a, rys[0]) + vt.offys + mulsh14(b, rys[2]))
    sz = wrap16(mulsh14(a, rot[0][2]) + vt.off[2] + mulsh14(b, rot[2][2]))
    rec['startX'] = wrap32(sx << 16)
    rec['startY'] = wrap32(sy << 16)
    rec['startZ'] = wrap32(sz << 16)
    cfl = 1 if order in (3, 4, 5, 6) else 0
    cfp = 1 if order in (2, 4, 5, 7) else 0
    return rec, cfl, cfp


def build_band_offsets(hst, vt):
    out = []
    for k in range(256):
        h = hst[k]
        out.append((wrap16(mulsh14(h, vt.rot[1][0])), wrap16(mulsh14(h, vt.rys[1])),
                    wrap16(mulsh14(h, vt.rot[1][2]))))
    return out


def project_point(cell, X, Y, Z, L, F, bo):
    """Returns None if too near, else (column, row) exact (unsaturated)."""
    b = bo[cell & 0xFF]
    x = wrap16((X >> 16) + b[0])
    y = wrap16((Y >> 16) + b[1])
    d = wrap16((Z >> 16) + b[2])
    if d >= F:
        pass
    elif d < L:
        return None
    elif not (-F <= x < F and -F <= y < F):
        return None
    q = float(F) / float(d)
    sy = round(y * q)  # Python round: nearest, halves to even
    sx = round(x * q)
    return 160 + sx, 100 - sy


def walk(n, r, vt, order, grid, F, L, hst, visit_line):
    """Walks all N lines; visit_line(i, points) with points a list of (cell, proj)."""
    bo = build_band_offsets(hst, vt)
    rec, cfl, cfp = set_up_traversal(order, n, r, vt)
    line = rec['firstLineOffset']
    for i in range(n):
        X, Y, Z = rec['startX'], rec['startY'], rec['startZ']
        pos = line + rec['firstPointOffset']
        pts = []
        for _ in range(n):
            cell = grid[pos // 2]
            pr = project_point(cell, X, Y, Z, L, F, bo)
            X = wrap32(X + rec['pointStepX'])
            Y = wrap32(Y + rec['pointStepY'])
            Z = wrap32(Z + rec['pointStepZ'])
            pos += rec['pointStride']
            pts.append((cell, pr))
        rec['startX'] = wrap32(rec['startX'] + rec['lineStepX'])
        rec['startY'] = wrap32(rec['startY'] + rec['lineStepY'])
        rec['startZ'] = wrap32(rec['startZ'] + rec['lineStepZ'])
        line += rec['lineStride']
        visit_line(i, pts)
    return cfl, cfp


def draw_points(n, r, vt, order, grid, F, hst):
    fb = bytearray(64000)
    rowoff = [320 * y for y in range(200)]
    count = [0]

    def visit(i, pts):
        for cell, pr in pts:
            if pr is None:
                continue
            col, row = pr
            if 0 <= row < 200 and 0 <= col < 320:
                fb[rowoff[row] + col] = (cell >> 8) & 0xFF
        count[0] = wrap32(count[0] + n)

    walk(n, r, vt, order, grid, F, 32, hst, visit)
    return fb, count[0]


LIMIT = 16000


def sat(v):
    return -LIMIT if v < -LIMIT else (LIMIT if v > LIMIT else v)


def draw_surface(n, r, vt, order, grid, F, hst, hidden):
    """Returns (log lines, PointCount, final DrawColor or None if never set)."""
    log = []
    state = {'count': 0, 'dc': None}
    rows = {}
    flags = set_up_traversal(order, n, r, vt)[1:]
    cfl, cfp = flags

    def to_vertices(pts):
        vs = []
        for cell, pr in pts:
            c = (cell >> 8) & 0xFF
            color = c * 257
            if pr is None:
                vs.append((16, color, None, None))
            else:
                sx, sy = sat(pr[0]), sat(pr[1])
                code = (2 if not (0 <= sy <= 199) else 0) + (1 if not (0 <= sx <= 319) else 0)
                vs.append((code, color, sx, sy))
        return vs

    def emit(P, Q):
        K = Q if cfl == 1 else P
        o = 1 if cfp == 1 else 0
        for k in range(n - 1):
            col = K[k + o][1]
            c4 = [P[k], Q[k], Q[k + 1], P[k + 1]]
            s = sum(v[0] for v in c4)
            if s < 12:
                state['dc'] = col
                if col == hidden:
                    continue
                name = 'Q' if s == 0 else 'C'
                log.append('%s %s %d' % (name, ' '.join('%d %d' % (v[2], v[3]) for v in c4), col))
            elif s >= 32:
                continue
            else:
                state['dc'] = col
                if col == hidden:
                    continue
                tri = None
                if P[k][0] == 16:
                    tri = [Q[k], Q[k + 1], P[k + 1]]
                elif Q[k][0] == 16:
                    tri = [P[k], Q[k + 1], P[k + 1]]
                elif P[k + 1][0] == 16:
                    tri = [P[k], Q[k], Q[k + 1]]
                elif Q[k + 1][0] == 16:
                    tri = [P[k], Q[k], P[k + 1]]
                if tri is None:
                    continue
                log.append('T %s %d' % (' '.join('%d %d' % (v[2], v[3]) for v in tri), col))

    def visit(i, pts):
        vs = to_vertices(pts)
        if i == 0:
            rows['prev'] = vs
            return
        state['count'] = wrap32(state['count'] + n)
        emit(rows['prev'], vs)
        rows['prev'] = vs

    walk(n, r, vt, order, grid, F, 16, hst, visit)
    return log, state['count'], state['dc']
