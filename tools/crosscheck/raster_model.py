"""Independent model of the raster back end: row table, clear, clipped line,
the two edge walkers, the two span fills and the three polygon fills, on a
65,536-byte frame block whose first 64,000 bytes are the frame buffer.

Every value is a plain Python int; 16-bit wraps, truncating divisions and
unsigned comparisons are explicit. Writes outside the 64,000 bytes are recorded
in `oob` instead of corrupting anything.
"""

import zlib

XMIN, XMAX, YMIN, YMAX = 0, 319, 0, 199
TABLE_ROWS = 202
SENTINEL_ROW = -12345
TAIL_BYTE = 0xEE


def w16(v):
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def u16(v):
    return v & 0xFFFF


def tdiv(a, b):
    # signed division truncated toward zero; the quotient is kept to 16 bits
    q = abs(a) // abs(b)
    if (a < 0) != (b < 0):
        q = -q
    return w16(q)


def udiv(a, b):
    return w16(a // b)


class Raster:
    def __init__(self):
        self.frame = bytearray(65536)
        self.row_offset = [0] * 200
        self.clip = (0, 0, 0, 0)
        self.draw_color = 0
        self.background = 0
        self.fwd = [SENTINEL_ROW] * TABLE_ROWS
        self.bwd = [SENTINEL_ROW] * TABLE_ROWS
        self.oob = []
        self.frame_offset = 0

    # ---- frame buffer -----------------------------------------------------
    def init_raster(self, frame_offset=0):
        self.frame_offset = frame_offset
        for y in range(200):
            self.row_offset[y] = u16(frame_offset + 320 * y)
        self.clip = (0, 319, 0, 199)

    def clear_frame(self):
        c = self.background & 0xFF
        base = self.frame_offset
        self.frame[base:base + 64000] = bytes([c]) * 64000

    def put(self, addr):
        if addr < 0 or addr >= 64000 + self.frame_offset or addr < self.frame_offset:
            self.oob.append(addr)
            return
        self.frame[addr] = self.draw_color & 0xFF

    def row_run(self, y, xl, xr):
        # one span xl..xr of row y, both included
        if not (0 <= y < 200):
            self.oob.append(("row", y, xl, xr))
            return
        if xr < xl:
            return
        base = self.row_offset[y]
        if xl < 0 or xr > 319:
            self.oob.append(("span", y, xl, xr))
            for x in range(xl, xr + 1):
                self.put(base + x)
            return
        self.frame[base + xl:base + xr + 1] = bytes([self.draw_color & 0xFF]) * (xr - xl + 1)

    def draw_line(self, x0, y0, x1, y1):
        xmin, xmax, ymin, ymax = self.clip
        if x0 >= x1:
            xR, yR, xL, yL = x0, y0, x1, y1
        else:
            xR, yR, xL, yL = x1, y1, x0, y0
        # left and right
        if xR < xmin:
            return
        if xL < xmin:
            yL = w16(yR - tdiv(w16(yR - yL) * w16(xR - xmin), w16(xR - xL)))
            xL = xmin
        elif xL > xmax:
            return
        if xR > xmax:
            yR = w16(yL - tdiv(w16(yL - yR) * w16(xmax - xL), w16(xR - xL)))
            xR = xmax
        # top and bottom
        if yL >= yR:
            if yL < ymin:
                return
            if yR < ymin:
                xR = w16(xL + tdiv(w16(xR - xL) * w16(yL - ymin), w16(yL - yR)))
                yR = ymin
            if yR > ymax:
                return
            if yL > ymax:
                xL = w16(xR + tdiv(w16(xR - xL) * w16(ymax - yR), w16(yR - yL)))
                yL = ymax
        else:
            if yR <= ymin:
                return
            if yL < ymin:
                xL = w16(xR - tdiv(w16(xR - xL) * w16(yR - ymin), w16(yR - yL)))
                yL = ymin
            if yL >= ymax:
                return
            if yR > ymax:
                xR = w16(xL + tdiv(w16(xR - xL) * w16(ymax - yL), w16(yR - yL)))
                yR = ymax
        dx = w16(xR - xL)
        dy = abs(w16(yR - yL))
        s = 1 if yL < yR else -1
        if not (0 <= yL < 200):
            self.oob.append(("line start", xL, yL))
            return
        addr = self.row_offset[yL] + xL
        x, y = xL, yL
        if dy < dx:
            e = dx >> 1
            for _ in range(dx + 1):
                self.put(addr)
                x += 1
                addr += 1
                e -= dy
                if e < 0:
                    e += dx
                    y += s
                    addr += 320 * s
        else:
            e = dy >> 1
            for _ in range(dy + 1):
                self.put(addr)
                y += s
                addr += 320 * s
                e -= dx
                if e < 0:
                    e += dy
                    x += 1
                    addr += 1

    # ---- edge tables ----------------------------------------------------------
    def store(self, table, y, x):
        if not (0 <= y < TABLE_ROWS):
            self.oob.append(("table", y, x))
            return
        table[y] = w16(x)

    def xmajor(self, table, xs, s, ax, dy, y0):
        x = xs
        e = w16((ax >> 1) - dy)
        for r in range(dy):
            while True:
                x += s
                e -= dy
                if e < 0:
                    break
            e += ax
            self.store(table, y0 + r, x)

    def ymajor(self, table, xs, s, ax, dy, y0, e0):
        x = xs
        e = e0
        for r in range(dy):
            self.store(table, y0 + r, x)
            e -= ax
            if e < 0:
                x += s
                e += dy

    def walk_edge(self, table, x0, y0, x1, y1):
        dy = w16(y1 - y0)
        if dy <= 0:
            return dy
        dxs = w16(x1 - x0)
        ax = abs(dxs)
        s = -1 if x1 < x0 else 1
        if ax > dy:
            self.xmajor(table, x0, s, ax, dy, y0)
        else:
            self.ymajor(table, x0, s, ax, dy, y0, dy >> 1)
        return 0

    def walk_edge_clipped(self, x0, y0, x1, y1, table):
        xmin, xmax, ymin, ymax = self.clip
        if y0 < ymin:
            if y1 <= ymin:
                return 0
            x0 = w16(x1 + tdiv(w16(x0 - x1) * w16(y1 - ymin), w16(y1 - y0)))
            y0 = ymin
        if y1 > ymax:
            if y0 >= ymax:
                return 0
            x1 = w16(x0 + tdiv(w16(x1 - x0) * w16(ymax - y0), w16(y1 - y0)))
            y1 = ymax
        DY = w16(y1 - y0)
        if DY <= 0:
            return DY
        DX = w16(x1 - x0)
        ax = abs(DX)
        left = DX < 0
        s = -1 if left else 1
        xmaj = ax > DY
        if left:
            E, X = xmax, xmin

            def beyondE(x):
                return x > xmax

            def beyondX(x):
                return x < xmin
        else:
            E, X = xmin, xmax

            def beyondE(x):
                return x < xmin

            def beyondX(x):
                return x > xmax

        def walk(xs, y_from, axp, dyp, e0_ymajor):
            if xmaj:
                self.xmajor(table, xs, s, axp, dyp, y_from)
            else:
                self.ymajor(table, xs, s, axp, dyp, y_from, e0_ymajor)

        if not beyondE(x0) and not beyondX(x1):
            walk(x0, y0, ax, DY, DY >> 1)
            return 0
        if beyondE(x0):
            if beyondE(x1):
                for y in range(y0, y1):
                    self.store(table, y, E)
                return 0
            q = udiv(DY * abs(w16(x1 - E)), ax)
            yc = w16(y1 - q)
            for y in range(y0, yc):
                self.store(table, y, E)
            x0, y0 = E, yc
        if not beyondX(x1):
            axp = abs(w16(x1 - x0))
            dyp = w16(y1 - y0)
            walk(x0, y0, axp, dyp, axp >> 1)
            return 0
        if beyondX(x0):
            for y in range(y0, y1):
                self.store(table, y, X)
            return 0
        q = udiv(w16(y1 - y0) * abs(w16(x0 - X)), abs(w16(x0 - x1)))
        yc = w16(y0 + q)
        axp = abs(w16(x0 - X))
        dyp = w16(yc - y0)
        walk(x0, y0, axp, dyp, axp >> 1)
        for y in range(yc, y1):
            self.store(table, y, X)
        return 0

    def span_row(self, y):
        a = self.fwd[y]
        b = self.bwd[y]
        ua, ub = u16(a), u16(b)
        lo, hi = (a, b) if ua <= ub else (b, a)
        return a, b, lo, hi

    def fill_spans_clipped(self, ytop, ybottom):
        xmin, xmax, ymin, ymax = self.clip
        y = max(ytop, ymin)
        yend = min(ybottom, ymax)
        while y < yend:
            if not (0 <= y < TABLE_ROWS):
                self.oob.append(("spanrow", y))
                y += 1
                continue
            a, b, lo, hi = self.span_row(y)
            if a == b and (a == xmin or a == xmax):
                pass
            else:
                self.row_run(y, lo, hi)
            y += 1

    def fill_spans(self, ytop, ybottom):
        for y in range(ytop, ybottom):
            if not (0 <= y < TABLE_ROWS):
                self.oob.append(("spanrow", y))
                continue
            a, b, lo, hi = self.span_row(y)
            self.row_run(y, lo, hi)

    # ---- polygon fills --------------------------------------------------------
    @staticmethod
    def tri_top_bottom(v):
        ys = [p[1] for p in v]
        lo, hi = min(ys), max(ys)
        t = max(i for i in range(3) if ys[i] == lo)
        b = min(i for i in range(3) if ys[i] == hi)
        if lo == hi:
            t, b = 2, 0
        return t, b

    @staticmethod
    def quad_top_bottom(v):
        def pair(i, j):
            if v[i][1] < v[j][1]:
                return i, j
            return j, i

        t1, b1 = pair(0, 1)
        t2, b2 = pair(2, 3)
        t = t1 if v[t1][1] <= v[t2][1] else t2
        b = b1 if v[b1][1] >= v[b2][1] else b2
        return t, b

    def fill_triangle(self, x1, y1, x2, y2, x3, y3):
        xmin, xmax, ymin, ymax = self.clip
        v = [(x1, y1), (x2, y2), (x3, y3)]
        minx = min(x1, x2, x3)
        maxx = max(x1, x2, x3)
        if minx > xmax or maxx < xmin:
            return
        t, b = self.tri_top_bottom(v)
        yt, yb = v[t][1], v[b][1]
        if yb < ymin or yt > ymax:
            return
        if yt == yb:
            self.row_run(y1, max(minx, xmin), min(maxx, xmax))
            return
        clipped = not (minx >= xmin and maxx <= xmax and yt >= ymin and yb <= ymax)

        def walk(p, q, table):
            if clipped:
                return self.walk_edge_clipped(p[0], p[1], q[0], q[1], table)
            return self.walk_edge(table, p[0], p[1], q[0], q[1])

        nxt = (t + 1) % 3
        prv = (t + 2) % 3
        # forward chain
        if nxt == b:
            walk(v[t], v[b], self.fwd)
        else:
            walk(v[t], v[nxt], self.fwd)
            walk(v[nxt], v[b], self.fwd)
        # backward chain
        if prv == b:
            walk(v[t], v[b], self.bwd)
        else:
            walk(v[t], v[prv], self.bwd)
            walk(v[prv], v[b], self.bwd)
        self.fill_spans_clipped(yt, yb)

    def quad_chains(self, v, t, b, walk):
        """Steps 5 to 7 shared by both quadrilateral fills. Returns False when
        the fallback to two triangles was taken (and drawn)."""
        nxt = (t + 1) % 4
        prv = (t + 3) % 4
        opp = (t + 2) % 4
        walk(v[t], v[nxt], self.fwd)
        walk(v[t], v[prv], self.bwd)
        if b == opp:
            walk(v[nxt], v[b], self.fwd)
            walk(v[prv], v[b], self.bwd)
            return True
        if b == nxt:
            n, table = prv, self.bwd
        else:
            n, table = nxt, self.fwd
        r1 = walk(v[n], v[opp], table)
        r2 = walk(v[opp], v[b], table)
        if r1 < 0 or r2 < 0:
            T, B, N, O = v[t], v[b], v[n], v[opp]
            self.fill_triangle(T[0], T[1], B[0], B[1], N[0], N[1])
            self.fill_triangle(O[0], O[1], N[0], N[1], B[0], B[1])
            return False
        return True

    def fill_quad_clipped(self, x1, y1, x2, y2, x3, y3, x4, y4):
        xmin, xmax, ymin, ymax = self.clip
        v = [(x1, y1), (x2, y2), (x3, y3), (x4, y4)]
        xs = [x1, x2, x3, x4]
        minx, maxx = min(xs), max(xs)
        if minx > xmax or maxx < xmin:
            return
        t, b = self.quad_top_bottom(v)
        yt, yb = v[t][1], v[b][1]
        if yb < ymin or yt > ymax:
            return
        if yt == yb:
            self.row_run(y1, max(minx, xmin), min(maxx, xmax))
            return
        clipped = not (minx >= xmin and maxx <= xmax and yt >= ymin and yb <= ymax)

        def walk(p, q, table):
            if clipped:
                return self.walk_edge_clipped(p[0], p[1], q[0], q[1], table)
            return self.walk_edge(table, p[0], p[1], q[0], q[1])

        if self.quad_chains(v, t, b, walk):
            self.fill_spans_clipped(yt, yb)

    def fill_quad(self, x1, y1, x2, y2, x3, y3, x4, y4):
        v = [(x1, y1), (x2, y2), (x3, y3), (x4, y4)]
        xs = [x1, x2, x3, x4]
        minx, maxx = min(xs), max(xs)
        t, b = self.quad_top_bottom(v)
        yt, yb = v[t][1], v[b][1]
        if yb - yt <= 1 and maxx - minx <= 1:
            self.row_run(yt, minx, minx)
            return
        if yt == yb:
            self.row_run(y1, minx, maxx - 1)
            return

        def walk(p, q, table):
            return self.walk_edge(table, p[0], p[1], q[0], q[1])

        if self.quad_chains(v, t, b, walk):
            self.fill_spans(yt, yb)

    def frame_crc(self):
        return zlib.crc32(bytes(self.frame)) & 0xFFFFFFFF
