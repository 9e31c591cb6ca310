#!/usr/bin/env python3
"""Draws the home-screen icons from the game's own look: the default skin's racer (its body,
legs and feet colours from assets/Skins) standing on its crossed stilts on the green track
under the game's sky.
    python3 web/make_icons.py SKIN_JSON OUT_DIR   (writes icon-192.png and icon-512.png)"""
import json
import math
import os
import struct
import sys
import zlib

# The scene renderer's sky (zenith to horizon) and track green.
SKY_TOP = (0.42, 0.66, 0.93)
SKY_LOW = (0.74, 0.86, 0.97)
TRACK = (0.47, 0.77, 0.42)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def box_distance(px, py, cx, cy, half, radius):
    qx, qy = abs(px - cx) - half + radius, abs(py - cy) - half + radius
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius


def draw(size, skin):
    body = skin["centerMaterials"][0]["color"]
    legs = skin["legMaterials"][0]["color"]
    feet = skin["footMaterials"][0]["color"]
    s = float(size)
    # Everything in unit coordinates, y down; distances turn into pixels for the edge blend.
    cx, cy = 0.5, 0.47
    ends = [(0.22, 0.16), (0.78, 0.16), (0.22, 0.80), (0.78, 0.80)]
    shapes = []
    shapes.append(("leg", (ends[0], ends[3]), legs))
    shapes.append(("leg", (ends[1], ends[2]), legs))
    for e in ends:
        shapes.append(("foot", e, feet))
    shapes.append(("body", (cx, cy), body))
    rows = []
    for j in range(size):
        y = (j + 0.5) / s
        row = bytearray([0])  # PNG filter byte: none
        for i in range(size):
            x = (i + 0.5) / s
            # The track narrows toward the horizon, as the camera sees it.
            horizon = 0.58
            if y > horizon:
                half = 0.08 + (y - horizon) * 1.25
                inside = half - abs(x - 0.5)
                k = max(0.0, min(1.0, inside * s + 0.5))
                sky = SKY_LOW
                c = [sky[n] + (TRACK[n] - sky[n]) * k for n in range(3)]
            else:
                t = y / horizon
                c = [SKY_TOP[n] + (SKY_LOW[n] - SKY_TOP[n]) * t for n in range(3)]
            for kind, where, colour in shapes:
                if kind == "leg":
                    (ax, ay), (bx, by) = where
                    d = segment_distance(x, y, ax, ay, bx, by) - 0.035
                    shade = 1.0
                elif kind == "foot":
                    d = box_distance(x, y, where[0], where[1], 0.06, 0.015)
                    shade = 1.0
                else:
                    d = box_distance(x, y, where[0], where[1], 0.15, 0.03)
                    # Lit from above: the top of the box a little brighter.
                    shade = 1.12 - 0.25 * max(0.0, min(1.0, (y - (where[1] - 0.15)) / 0.3))
                k = max(0.0, min(1.0, 0.5 - d * s))
                if k > 0:
                    c = [c[n] + (min(1.0, colour[n] * shade) - c[n]) * k for n in range(3)]
            row += bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in c)
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def png(width, height, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_icons.py SKIN_JSON OUT_DIR")
    with open(sys.argv[1]) as f:
        skin = json.load(f)
    os.makedirs(sys.argv[2], exist_ok=True)
    for size in (192, 512):
        path = os.path.join(sys.argv[2], f"icon-{size}.png")
        with open(path + ".tmp", "wb") as f:
            f.write(draw(size, skin))
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
