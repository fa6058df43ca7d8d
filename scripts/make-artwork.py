#!/usr/bin/env python3
"""Draws Fyro's pictures and writes them as PNG files.

f.png  72x72  the program's badge: a translucent black disc, a white ring and a bold white "F"
n.png  24x24  port closed: a grey ring
y.png  24x24  port open:   a green disc with a white tick
fyro.ico      the badge at 96x96, 32 bits with alpha, as a bitmap with its mask (Windows icon group)
icons/        the badge at 16, 32, 48, 64, 128 and 256 px for the desktop's icon theme, and
              fyro.svg, the same shapes as a scalable picture

Each pixel is supersampled 8x8 so edges are anti-aliased. Only the standard library is used.
"""
import os
import struct
import sys
import zlib

SS = 8  # samples per pixel edge


def png(path, size, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def render(size, shade):
    """shade(x, y) gives (r, g, b, a) floats 0..1 for a sample point in pixel units, or None."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    c = shade(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    if c:
                        r, g, b, a = c
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
            n = SS * SS
            a = acc[3] / n
            if a <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(v / acc[3] * 255)) for v in acc[:3]) + (int(round(a * 255)),))
        rows.append(row)
    return rows


def ico(path, size, pixels):
    """One image, stored as a bottom-up 32-bit DIB followed by its 1-bit AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    image = header + xor + bytes(mask)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(struct.pack("<HHH", 0, 1, 1) + entry + image)


def hexrgb(h):
    return tuple(int(h[i:i + 2], 16) / 255 for i in (1, 3, 5))


def badge(size):
    s = size / 72.0
    c = size / 2.0
    outer = size / 2.0
    ring = 4 * s
    # The letter: a bold block capital F, 32 wide and 37 high at 72 px.
    w, h, stem, bar = 32 * s, 37 * s, 11 * s, 9 * s
    left, top = c - w / 2 + 1 * s, c - h / 2

    def in_f(x, y):
        if not (top <= y <= top + h and left <= x <= left + w):
            return False
        if x <= left + stem:
            return True
        if y <= top + bar:
            return True
        mid = top + 15 * s
        return mid <= y <= mid + bar and x <= left + w - 5 * s

    def shade(x, y):
        d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
        if d > outer:
            return None
        if d > outer - ring or in_f(x, y):
            return (1, 1, 1, 1)
        return (0, 0, 0, 102 / 255)

    return render(size, shade)


def badge_svg():
    """The badge's shapes at 72 units, as the raster pictures draw them."""
    s, c = 1.0, 36.0
    w, h, stem, bar = 32 * s, 37 * s, 11 * s, 9 * s
    left, top = c - w / 2 + 1 * s, c - h / 2
    mid = top + 15 * s
    f = ("M{l:g},{t:g}h{w:g}v{bar:g}h{r1:g}v{m1:g}h{r2:g}v{bar:g}h{r3:g}v{rest:g}h{stemn:g}z").format(
        l=left, t=top, w=w, bar=bar, r1=-(w - stem), m1=mid - top - bar, r2=w - 5 * s - stem,
        r3=-(w - 5 * s - stem), rest=top + h - mid - bar, stemn=-stem)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="72" height="72" viewBox="0 0 72 72">\n'
            '  <title>Fyro</title>\n'
            '  <circle cx="36" cy="36" r="34" fill="#000" fill-opacity="0.4"/>\n'
            '  <circle cx="36" cy="36" r="34" fill="none" stroke="#fff" stroke-width="4"/>\n'
            '  <path fill="#fff" d="%s"/>\n'
            '</svg>\n') % f


def segment_distance(x, y, a, b):
    """How far (x, y) lies from the segment a-b."""
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return ((x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2) ** 0.5


def port_state(is_open):
    """Closed: a grey ring. Open: a green disc with a white tick. They differ in shape as well
    as in colour, so they are told apart without seeing colour."""
    size = 24
    c = size / 2.0
    grey, green, white = hexrgb("#7A7A7A"), hexrgb("#1F9A3C"), hexrgb("#FFFFFF")
    tick = [(7.0, 12.5), (10.5, 16.0), (17.0, 9.0)]

    def shade(x, y):
        d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
        if not is_open:
            return grey + (1,) if 8.3 <= d <= 10.8 else None
        if d > 10.8:
            return None
        near = min(segment_distance(x, y, tick[i], tick[i + 1]) for i in range(len(tick) - 1))
        return (white if near <= 1.45 else green) + (1,)

    return render(size, shade)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "pic")
    png(os.path.join(out, "f.png"), 72, badge(72))
    ico(os.path.join(out, "..", "windows", "fyro.ico"), 96, badge(96))
    png(os.path.join(out, "n.png"), 24, port_state(False))
    png(os.path.join(out, "y.png"), 24, port_state(True))
    icons = os.path.join(out, "..", "icons")
    for size in (16, 32, 48, 64, 128, 256):
        os.makedirs(os.path.join(icons, "%dx%d" % (size, size)), exist_ok=True)
        png(os.path.join(icons, "%dx%d" % (size, size), "fyro.png"), size, badge(size))
    with open(os.path.join(icons, "fyro.svg"), "w") as svg:
        svg.write(badge_svg())


if __name__ == "__main__":
    main()
