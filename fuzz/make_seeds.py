#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/:
valid files of each kind and a few edge cases. The files are kept in the
tree; run this again only to change the seeds (regression inputs found by
fuzzing are added by hand and are not made here)."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- mesh map files -------------------------------------------------------

def corner(d, m, s):
    return "%03d%02d%02d" % (d, m, s)


def map_header(size, present, second=None, lat2=(36, 43, 58), lat1=(36, 27, 58)):
    """A header line: counts at columns 23..28, corners at 29..56, the row
    presence flags from column 225 on."""
    text = "00000025000" + " " * 8 + "1993"
    text += "%03d%03d" % (size, size if second is None else second)
    text += corner(*lat1) + corner(84, 22, 46) + corner(*lat2) + corner(84, 6, 46)
    text = text.ljust(225)
    text += "".join("1" if present(i) else "0" for i in range(size))
    return text


def field(tenths):
    return "%5d" % tenths if tenths > -10000 else "-9999"


def map_row(n, size, value):
    return "000100%03d" % ((n + 1) % 1000) + "".join(value(n, c) for c in range(size))


def slope(r, c):
    return field(2360 + 40 * r + 25 * c + int(300 * math.sin(r * 0.3 + c * 0.2)))


def mesh_map(size, present=lambda i: True, value=slope, end="\n", rows=None, **header):
    lines = [map_header(size, present, **header)]
    for i in range(size):
        if present(i) and (rows is None or i in rows):
            lines.append(map_row(i, size, value))
    return end.join(lines) + end


put("map_file", "sem-80", mesh_map(80))
put("map_file", "crlf-absent-rows-100",
    mesh_map(100, present=lambda i: i % 4 == 0, end="\r\n",
             value=lambda r, c: "-9999" if (r + c) % 7 == 0 else slope(r, c)))
put("map_file", "resampled-400",
    mesh_map(400, present=lambda i: i % 40 == 0))
# 801 fields make a line of 4014 characters: cut at the reader's buffer.
put("map_file", "long-lines-801", mesh_map(801, present=lambda i: i in (0, 400, 800)))
put("map_file", "odd-fields-80",
    mesh_map(80, present=lambda i: i < 4,
             value=lambda r, c: ["99999", "65535", "65534", " -999", "-1000", "   +1", "  abc",
                                 "\t  12", "00009", "00010", "-0000"][c % 11]))
put("map_file", "truncated-90", mesh_map(90, rows=range(5)))
put("map_file", "counts-differ", map_header(80, lambda i: False, second=81) + "\n")
put("map_file", "same-latitude",
    map_header(80, lambda i: False, lat2=(36, 27, 58)) + "\n")
put("map_file", "short-header", map_header(80, lambda i: True)[:57] + "\n")
put("map_file", "empty", "")

# ---- palette files ----------------------------------------------------------

BUILT_IN = [(58, 10, 10), (52, 15, 15), (47, 20, 10), (42, 28, 0), (44, 36, 0), (46, 40, 0),
            (48, 44, 0), (50, 48, 0), (52, 52, 0), (48, 50, 0), (44, 48, 0), (40, 46, 0),
            (36, 44, 0), (34, 42, 2), (32, 40, 4), (28, 38, 4), (24, 36, 4), (18, 34, 2),
            (12, 32, 0), (10, 30, 0), (8, 28, 0), (6, 26, 0), (4, 29, 0), (7, 32, 3),
            (10, 37, 5), (17, 39, 8), (22, 42, 11), (29, 45, 14), (40, 50, 17), (60, 60, 40)]


def palette(count, shades, colors, end="\n", comments=()):
    lines = list(comments) + ["%d %d" % (count, shades)]
    lines += ["%d %d %d" % c for c in colors]
    return end.join(lines) + end


put("palette_file", "built-in-30x8",
    palette(30, 8, BUILT_IN, comments=["; the built-in colours", ";green red blue"]))
put("palette_file", "ramps-240x1", palette(240, 1, [(i % 64, (i * 7) % 64, (i * 13) % 64)
                                                     for i in range(240)]))
put("palette_file", "one-colour-240-shades", palette(1, 240, [(63, 63, 63)]))
put("palette_file", "crlf-comments-between",
    "; a palette\r\n  ; indented comment\r\n4,8\r\n10,20,30\r\n;between\r\n\r\n"
    "40 50 60\r\n1 2\r\n3 4 5\r\n7 8 9\r\n")
put("palette_file", "long-line", "2 4\n" + "1 " * 70 + "\n5 6 7\n")
put("palette_file", "levels-over-63", "3 3\n64 128 255\n300 1000 65599\n-5 -6 -7\n")
put("palette_file", "too-many-colours", "16 16\n1 2 3\n")
put("palette_file", "negative-count", "-5 8\n1 2 3\n")
put("palette_file", "no-count", "colours 8\n1 2 3\n")
put("palette_file", "empty", "")

# ---- input scripts ----------------------------------------------------------

for name, path in (("demo-flight", "data/demo-flight.txt"),
                   ("readme-pictures", "docs/readme-pictures.txt")):
    with open(os.path.join(ROOT, path), "rb") as f:
        put("input_script", name, f.read())
put("input_script", "every-command",
    "# every command once\npress LShift\nrelease lshift\ntap GreyPgDn\ntype Hello, World! ~|\n"
    "frames 0\nframes 1000000000\nmouse -32768 32767\nmouse +5 -0\nbutton left down\n"
    "button RIGHT up\nscreenshot shot.png\nQUIT\n")
put("input_script", "crlf-and-tabs",
    "\tpress\tKPPlus\r\n  frames 3 # held\r\n\r\nrelease KPPlus\r\ntype #not a comment\r\n")
put("input_script", "hold", "hold Up 10\nHOLD greyleft 1\nhold A 0\n")
put("input_script", "unknown-key", "frames 2\npress Hyper\n")
put("input_script", "number-out-of-range", "mouse 32768 0\n")
put("input_script", "extra-word", "tap Esc now\n")
put("input_script", "untypable", "type caf\xe9\n")

# ---- PMB files, behind the target's switch bytes ---------------------------

SUMMARY, SEM, TMODE, USAGE = 0, 1, 2, 3
X, Y, Z, H, DASHED, PIPE = 4, 8, 16, 32, 64, 128


def pmb(width, height, words, high=(0, 0)):
    header = bytearray(90)
    header[69:72] = (1000).to_bytes(3, "little")
    header[72:75] = (2000).to_bytes(3, "little")
    header[75:78] = (3000).to_bytes(3, "little")
    header[78:81] = (4000).to_bytes(3, "little")
    header[81:83] = struct.pack("<H", width & 0xFFFF)
    header[83] = high[0]
    header[84:86] = struct.pack("<H", height & 0xFFFF)
    header[86] = high[1]
    header[87:90] = (50).to_bytes(3, "little")
    return bytes(header) + struct.pack("<%dh" % len(words), *words)


def terrain(width, height):
    words = []
    for r in range(height):
        for c in range(width):
            v = 236 + 30 * r + 17 * c
            words.append(-1 if (r * width + c) % 23 == 0 else (-2 - v if c == 5 else v))
    return words


def seed(name, choice, file, x=0, y=0, z=0, h=0):
    put("pmb_file", name, bytes([choice]) + struct.pack("<hhhh", x, y, z, h) + file)


small = pmb(24, 18, terrain(24, 18))
seed("summary-24x18", SUMMARY, small)
seed("sem-24x18", SEM, small)
seed("sem-offsets", SEM | X | Y, small, x=3, y=5)
seed("sem-negative-offsets", SEM | X | Y, small, x=-7, y=-2)
seed("sem-fit-whole", SEM | Z, small, z=0)
seed("sem-z700", SEM | X | Z | DASHED, small, x=-4, z=700)
seed("sem-h-switch", SEM | H, small, h=5)
seed("tmode-24x18", TMODE, small)
seed("tmode-z512", TMODE | Z, small, z=512)
seed("sem-short-file", SEM, pmb(40, 40, terrain(40, 3)))
seed("sem-odd-byte", SEM, pmb(3, 1, [1, 2])[:-1])
seed("summary-extremes", SUMMARY, pmb(4, 2, [32767, -32768, -1, -2, 0, 1, 9999, 10000]))
seed("too-large", SEM, pmb(1, 1, [5], high=(1, 0)))
seed("pipe-sem-offsets", SEM | X | Y | PIPE, small, x=2, y=3)
seed("pipe-summary-short", SUMMARY | PIPE, pmb(30, 30, terrain(30, 2)))
seed("pipe-tmode-short", TMODE | PIPE, pmb(30, 30, terrain(30, 2)))
seed("pipe-tmode-z300-short", TMODE | Z | PIPE, pmb(30, 30, terrain(30, 2)), z=300)
seed("negative-width", SEM | X, pmb(-5, 4, [1] * 8), x=-32768)
seed("short-header", SUMMARY, pmb(24, 18, [])[:50])
seed("usage", USAGE | X, b"", x=7)

# Regression cases: 86 bytes whose header claims 32767 x 32767 heights once
# made the summary and the conversions loop over a billion missing words,
# and T-mode write gigabytes.
huge_claim = pmb(32767, 32767, [])[:86]
seed("regress-huge-claim-summary", SUMMARY, huge_claim)
seed("regress-huge-claim-sem-z0", SEM | Z, huge_claim, z=0)
seed("regress-huge-claim-sem-y32766", SEM | Y, huge_claim, y=32766)
seed("regress-huge-claim-tmode", TMODE, huge_claim)

# ---- FG-GML DEM XML ---------------------------------------------------------

def dem(columns, rows, tuples, start="0 0", srs="fguuid:jgd2011.bl", south=35.7,
        west=139.7125, cell=0.2 / 3600):
    """One DEM element of columns x rows points of 0.2 seconds."""
    return ("<DEM gml:id=\"DEM001\"><type>5mメッシュ（標高）</type><coverage>"
            "<gml:boundedBy><gml:Envelope srsName=\"%s\">"
            "<gml:lowerCorner>%.9f %.9f</gml:lowerCorner>"
            "<gml:upperCorner>%.9f %.9f</gml:upperCorner></gml:Envelope></gml:boundedBy>"
            "<gml:gridDomain><gml:Grid dimension=\"2\"><gml:limits><gml:GridEnvelope>"
            "<gml:low>0 0</gml:low><gml:high>%d %d</gml:high></gml:GridEnvelope>"
            "</gml:limits></gml:Grid></gml:gridDomain>"
            "<gml:rangeSet><gml:DataBlock><gml:tupleList>\n%s</gml:tupleList>"
            "</gml:DataBlock></gml:rangeSet><gml:coverageFunction><gml:GridFunction>"
            "<gml:sequenceRule order=\"+x-y\">Linear</gml:sequenceRule>"
            "<gml:startPoint>%s</gml:startPoint></gml:GridFunction></gml:coverageFunction>"
            "</coverage></DEM>\n" % (srs, south, west, south + rows * cell, west + columns * cell,
                                     columns - 1, rows - 1, tuples, start))


def dataset(*dems):
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Dataset xmlns:gml=\"http://www.opengis.net/gml/3.2\" "
            "gml:id=\"Dataset1\">\n"
            + "".join(dems) + "</Dataset>\n").encode("utf-8")


def tuples(count, kind=lambda i: "地表面"):
    return "".join("%s,%.2f\n" % (kind(i), 10 + i * 0.37) if kind(i) != "データなし"
                   else "データなし,-9999.\n" for i in range(count))


put("dem_xml", "grid-6x4", dataset(dem(6, 4, tuples(24))))
put("dem_xml", "start-point-and-short-list", dataset(dem(6, 4, tuples(12), start="2 1")))
put("dem_xml", "no-data-kinds", dataset(dem(5, 3, tuples(
    15, lambda i: ("地表面", "データなし", "内水面", "海水面", "表層面")[i % 5]))))
put("dem_xml", "two-tiles-jgd2000", dataset(dem(4, 2, tuples(8), srs="fguuid:jgd2000.bl"),
                                            dem(4, 2, tuples(8), west=139.7125 + 0.8 / 3600)))
put("dem_xml", "bad-tuple", dataset(dem(3, 2, "地表面,12.5\n地表面,abc\n")))
put("dem_xml", "too-many-tuples", dataset(dem(2, 2, tuples(5))))
put("dem_xml", "truncated", dataset(dem(6, 4, tuples(24)))[:700])
put("dem_xml", "not-dem", "<?xml version=\"1.0\"?>\n<VRTDataset rasterXSize=\"1\"/>\n")
