#!/usr/bin/env python3
"""Prints what a PNG picture of the program's window shows, one fact a line,
for the main job's test: its size, how many colours it holds, the share of
the panel that is blue, and the share of its bottom rows in the status bar's
dark colours. Reads 8-bit RGB or RGBA pictures, not interlaced (what
qrv_x11_screenshot writes).

    picture-facts.py FILE.png
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, header, idat = 8, None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise ValueError("only 8-bit RGB or RGBA, not interlaced")
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def main():
    width, height, rows = read_png(sys.argv[1])
    pixels = [p for row in rows for p in row]
    colours = {(r >> 3, g >> 3, b >> 3) for r, g, b in pixels}
    blue = sum(1 for r, g, b in pixels if b > r + 40 and b > g + 15)
    green = sum(1 for r, g, b in pixels if g > r + 15 and g > b + 5)
    bottom = [p for row in rows[height - max(1, height // 40):] for p in row]
    # The status bar runs from 0x1a211f at its top to 0x0f1413 at its bottom.
    dark = sum(1 for r, g, b in bottom if 5 <= r <= 40 and 10 <= g <= 48 and 9 <= b <= 45 and g >= r and g >= b)
    print("size %d %d" % (width, height))
    print("colours %d" % len(colours))
    print("blue_percent %d" % (100 * blue // len(pixels)))
    print("green_percent %d" % (100 * green // len(pixels)))
    print("status_bar_percent %d" % (100 * dark // len(bottom)))


if __name__ == "__main__":
    main()
