#!/usr/bin/env python3
"""Makes data/jacksboro.pmb from the raw elevation grid of the Jacksboro fault.

The raw file is 344 rows of 403 signed 16-bit little-endian heights in metres,
row 0 at the north edge, column 0 at the west edge. The PMB file is a 90-byte
header (columns and rows at bytes 81 and 84, corners at 69..80, mesh size at
87, each a 24-bit little-endian number) followed by the same words, row by row.

Corners are stored in seconds of arc (west longitude and north latitude of the
upper-left and lower-right corners) and the mesh size in seconds of arc too;
the converter only prints them in its summary.

Usage: tools/make_sample_pmb.py RAWFILE OUTFILE
"""
import hashlib
import struct
import sys

COLUMNS, ROWS = 403, 344
SHA256 = "0c7e9f894eb7c8d444ca4475e64249e060d96c90ab63fdf439a0381c590ed502"


def put24(header, at, value):
    header[at:at + 3] = struct.pack("<I", value)[:3]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    raw = open(sys.argv[1], "rb").read()
    if len(raw) != COLUMNS * ROWS * 2:
        sys.exit(f"{sys.argv[1]}: expected {COLUMNS * ROWS * 2} bytes, found {len(raw)}")
    if hashlib.sha256(raw).hexdigest() != SHA256:
        sys.exit(f"{sys.argv[1]}: not the expected elevation data (checksum differs)")
    header = bytearray(90)
    header[0:40] = b"Jacksboro fault DEM, USGS, 3 arc-second".ljust(40, b" ")
    put24(header, 69, round(84.41375 * 3600))     # upper-left: west longitude
    put24(header, 72, round(36.7329167 * 3600))   # upper-left: north latitude
    put24(header, 75, round(84.0779167 * 3600))   # lower-right: west longitude
    put24(header, 78, round(36.44625 * 3600))     # lower-right: north latitude
    put24(header, 81, COLUMNS)
    put24(header, 84, ROWS)
    put24(header, 87, 3)
    with open(sys.argv[2], "wb") as out:
        out.write(bytes(header))
        out.write(raw)


if __name__ == "__main__":
    main()
