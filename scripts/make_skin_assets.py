#!/usr/bin/env python3
"""Writes the skins' meshes (assets/models/*.obj) and textures (assets/Skins/tex/*.png).

Everything is made from code here, so the art can be regenerated and reviewed as a diff:
    python3 scripts/make_skin_assets.py
Meshes fit the unit cube (-0.5..0.5) like the built-in primitives, since each racer part scales
its mesh to the part's size. Leg meshes come in pairs: "_v" runs along y (the vertical leg) and
"_h" along z (the horizontal one). OBJ files are right-handed with counter-clockwise front faces.
"""

import math
import os
import random
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
MODELS = os.path.join(ROOT, "models")
TEXTURES = os.path.join(ROOT, "Skins", "tex")


# ---------------------------------------------------------------- meshes


class Mesh:
    def __init__(self, comment):
        self.comment = comment
        self.v, self.vt, self.vn, self.f = [], [], [], []

    def vertex(self, p, n, uv):
        self.v.append(p)
        self.vn.append(n)
        self.vt.append(uv)
        return len(self.v)  # OBJ indices start at 1

    def tri(self, a, b, c):
        self.f.append((a, b, c))

    def write(self, name):
        path = os.path.join(MODELS, name)
        with open(path, "w") as out:
            out.write("# %s\n# Written by scripts/make_skin_assets.py.\n\n" % self.comment)
            for p in self.v:
                out.write("v %.4f %.4f %.4f\n" % p)
            for uv in self.vt:
                out.write("vt %.4f %.4f\n" % uv)
            for n in self.vn:
                out.write("vn %.4f %.4f %.4f\n" % n)
            for a, b, c in self.f:
                out.write("f %d/%d/%d %d/%d/%d %d/%d/%d\n" % (a, a, a, b, b, b, c, c, c))


def normalize(v):
    length = math.sqrt(sum(c * c for c in v)) or 1.0
    return tuple(c / length for c in v)


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def flat_tri(mesh, a, b, c, uvs=((0, 0), (1, 0), (0.5, 1))):
    """One triangle with its own face normal, wound so it faces away from the origin."""
    n = normalize(cross(sub(b, a), sub(c, a)))
    centre = tuple((x + y + z) / 3 for x, y, z in zip(a, b, c))
    if sum(x * y for x, y in zip(n, centre)) < 0:
        b, c = c, b
        n = tuple(-x for x in n)
    mesh.tri(mesh.vertex(a, n, uvs[0]), mesh.vertex(b, n, uvs[1]), mesh.vertex(c, n, uvs[2]))


def tube(comment, sides, rings, radius_at, twist=0.0, axis="y", caps=True):
    """A closed tube of `sides` around the long axis, from -0.5 to 0.5 along it.

    radius_at(t, angle) gives the radius (0.5 = the part's full thickness) at t in 0..1 along the
    length. Normals are taken from the neighbouring ring points, so bulges and twists shade right.
    """
    mesh = Mesh(comment)

    def point(t, s):
        a = 2 * math.pi * s / sides + twist * t
        r = radius_at(t, a)
        x, w = r * math.cos(a), r * math.sin(a)
        h = t - 0.5
        return (x, h, w) if axis == "y" else (x, w, h)

    grid = [[point(i / rings, s) for s in range(sides + 1)] for i in range(rings + 1)]
    index = []
    for i in range(rings + 1):
        row = []
        for s in range(sides + 1):
            up = grid[min(i + 1, rings)][s]
            down = grid[max(i - 1, 0)][s]
            left = grid[i][(s - 1) % sides]
            right = grid[i][(s + 1) % sides]
            n = normalize(cross(sub(right, left), sub(up, down)))
            # Outward: away from the axis.
            p = grid[i][s]
            radial = (p[0], 0, p[2]) if axis == "y" else (p[0], p[1], 0)
            if sum(x * y for x, y in zip(n, radial)) < 0:
                n = tuple(-x for x in n)
            row.append(mesh.vertex(p, n, (s / sides, i / rings)))
        index.append(row)
    for i in range(rings):
        for s in range(sides):
            a, b = index[i][s], index[i][s + 1]
            c, d = index[i + 1][s + 1], index[i + 1][s]
            add_quad(mesh, a, b, c, d, axis)
    if caps:
        for i, sign in ((0, -1), (rings, 1)):
            n = (0, sign, 0) if axis == "y" else (0, 0, sign)
            centre = mesh.vertex(tuple(c * 0.5 for c in n), n, (0.5, 0.5))
            ring = [mesh.vertex(grid[i][s], n, (0.5, 0.5)) for s in range(sides)]
            for s in range(sides):
                orient(mesh, centre, ring[s], ring[(s + 1) % sides], n)
    return mesh


def orient(mesh, a, b, c, outward):
    pa, pb, pc = mesh.v[a - 1], mesh.v[b - 1], mesh.v[c - 1]
    n = cross(sub(pb, pa), sub(pc, pa))
    if sum(x * y for x, y in zip(n, outward)) < 0:
        b, c = c, b
    mesh.tri(a, b, c)


def add_quad(mesh, a, b, c, d, axis):
    pa, pb, pc = mesh.v[a - 1], mesh.v[b - 1], mesh.v[c - 1]
    mid = tuple((x + y) / 2 for x, y in zip(pa, pc))
    outward = (mid[0], 0, mid[2]) if axis == "y" else (mid[0], mid[1], 0)
    orient(mesh, a, b, c, outward)
    orient(mesh, a, c, d, outward)


def leg_pair(name, comment, **kw):
    for axis in ("y", "z"):
        tube(comment, axis=axis, **kw).write("%s_%s.obj" % (name, "v" if axis == "y" else "h"))


def sphere_points(rings, sides):
    for i in range(rings + 1):
        theta = math.pi * i / rings
        for s in range(sides + 1):
            phi = 2 * math.pi * s / sides
            yield i, s, (math.sin(theta) * math.cos(phi), math.cos(theta),
                         math.sin(theta) * math.sin(phi))


def lumpy_ball(name, comment, rings, sides, radius_at, long_axis="y"):
    """A closed ball whose radius varies with direction; smooth normals from the grid."""
    mesh = Mesh(comment)
    grid = {}
    for i, s, d in sphere_points(rings, sides):
        if long_axis == "x":  # poles on x: the lathe runs along the racer's roll axis
            d = (d[1], d[0], d[2])
        r = radius_at(d, i / rings)
        grid[i, s] = tuple(c * r for c in d)
    index = {}
    for i in range(rings + 1):
        for s in range(sides + 1):
            p = grid[i, s]
            up, down = grid[max(i - 1, 0), s], grid[min(i + 1, rings), s]
            left, right = grid[i, (s - 1) % sides], grid[i, (s + 1) % sides]
            n = normalize(cross(sub(right, left), sub(down, up)))
            if sum(x * y for x, y in zip(n, p)) < 0:
                n = tuple(-x for x in n)
            if i in (0, rings):
                n = normalize(p)
            index[i, s] = mesh.vertex(p, n, (s / sides, 1 - i / rings))
    for i in range(rings):
        for s in range(sides):
            a, b = index[i, s], index[i, s + 1]
            c, d = index[i + 1, s + 1], index[i + 1, s]
            for tri in ((a, b, c), (a, c, d)):
                pts = [mesh.v[k - 1] for k in tri]
                if len({p for p in pts}) < 3:
                    continue  # degenerate at a pole
                centre = tuple(sum(c) / 3 for c in zip(*pts))
                orient(mesh, tri[0], tri[1], tri[2], centre)
    mesh.write(name)


def noise3(rng_seed, count):
    rng = random.Random(rng_seed)
    return [(normalize((rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1))),
             rng.uniform(0.6, 1.0)) for _ in range(count)]


def make_meshes():
    os.makedirs(MODELS, exist_ok=True)
    # Plain round rods: stripes and wraps come from the texture.
    leg_pair("leg_round", "Round rod: a leg for striped and wrapped skins", sides=12, rings=1,
             radius_at=lambda t, a: 0.5)
    # Bamboo: nodes every fifth of the length.
    leg_pair("leg_bamboo", "Bamboo cane with five nodes: a leg", sides=12, rings=40,
             radius_at=lambda t, a: 0.42 + 0.08 * max(0.0, math.cos(t * 5 * 2 * math.pi)) ** 8)
    # A square bar twisted two full turns.
    leg_pair("leg_twist", "Square bar twisted twice: a leg", sides=4, rings=48, twist=4 * math.pi,
             radius_at=lambda t, a: 0.62)
    # Six-sided crystal column that narrows to points at both ends.
    leg_pair("leg_crystal", "Hexagonal crystal column with pointed ends: a leg", sides=6, rings=10,
             radius_at=lambda t, a: 0.5 * min(1.0, 8 * min(t, 1 - t) + 0.15))
    # Rough cooled rock: the radius wobbles around and along the leg.
    bumps = random.Random(3)
    table = [[bumps.uniform(0.36, 0.52) for _ in range(9)] for _ in range(17)]
    leg_pair("leg_rock", "Rough rock column: a leg", sides=8, rings=16,
             radius_at=lambda t, a: table[round(t * 16)][round(a / (2 * math.pi) * 8) % 8])

    lumps = noise3(11, 14)

    def rock(d, t):
        bump = sum(w * max(0.0, sum(x * y for x, y in zip(d, c)) - 0.6) for c, w in lumps)
        return 0.46 - 0.22 * bump

    lumpy_ball("rock.obj", "Lumpy rock: a skin body and feet", 10, 14, rock)

    spikes = [normalize(v) for v in ((1, 1, 1), (1, 1, -1), (1, -1, 1), (1, -1, -1), (-1, 1, 1),
                                     (-1, 1, -1), (-1, -1, 1), (-1, -1, -1), (0, 1, 0),
                                     (0, -1, 0), (0, 0, 1), (0, 0, -1), (1, 0, 0), (-1, 0, 0))]

    def star(d, t):
        best = max(sum(x * y for x, y in zip(d, s)) for s in spikes)
        return 0.24 + 0.27 * max(0.0, (best - 0.82) / 0.18) ** 1.5

    lumpy_ball("spike_star.obj", "Spiked star ball: skin feet", 24, 32, star)

    # A bee's body: an egg along the roll axis, poles on x.
    lumpy_ball("bee_body.obj", "Bee body, an egg along x: a skin body", 16, 20,
               lambda d, t: 0.5 * (0.78 + 0.22 * math.sin(math.pi * t)) * (1 - 0.1 * d[0]),
               long_axis="x")


# ---------------------------------------------------------------- textures


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b = pixel(x / width, y / height)
            rows += bytes((clamp(r), clamp(g), clamp(b)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(TEXTURES, name), "wb") as out:
        out.write(png)


def clamp(c):
    return max(0, min(255, int(round(c * 255))))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def smooth_band(v, width, soft=0.06):
    """1 inside a band of `width` (0..1 share of the period), 0 outside, soft edged."""
    d = abs((v % 1.0) - 0.5) * 2  # 0 at the band's middle, 1 at its far edge
    return max(0.0, min(1.0, (width - d) / soft + 0.5))


def value_noise(seed, cells):
    rng = random.Random(seed)
    grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def at(u, v):
        x, y = u * cells, v * cells
        x0, y0 = int(x) % cells, int(y) % cells
        fx, fy = x - int(x), y - int(y)
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        top = grid[y0][x0] * (1 - fx) + grid[y0][x1] * fx
        bottom = grid[y1][x0] * (1 - fx) + grid[y1][x1] * fx
        return top * (1 - fy) + bottom * fy

    return at


def make_textures():
    os.makedirs(TEXTURES, exist_ok=True)
    deep, sea, foam = (0.02, 0.25, 0.75), (0.08, 0.5, 1.0), (0.92, 0.97, 1.0)
    write_png("ocean_waves.png", 64, 64, lambda u, v: mix(
        mix(deep, sea, v), foam,
        smooth_band(v * 4 + 0.08 * math.sin(u * 4 * 2 * math.pi), 0.12, 0.1)))

    # Cream and cocoa, soft edged: a bee at a glance, never the walls' yellow and black stripes.
    write_png("bee_stripes.png", 32, 32, lambda u, v: mix(
        (1.0, 0.93, 0.68), (0.42, 0.24, 0.12), smooth_band(v * 4, 0.4, 0.25)))

    write_png("candy_cane.png", 32, 64, lambda u, v: mix(
        (0.98, 0.96, 0.96), (0.9, 0.08, 0.2), smooth_band(v * 5 + u, 0.4, 0.08)))

    def swirl(u, v):
        a = u * 2 * math.pi * 6 + v * 8
        return mix((1.0, 0.86, 0.93), (0.95, 0.25, 0.6), smooth_band(a / (2 * math.pi), 0.45, 0.1))

    write_png("candy_swirl.png", 64, 64, swirl)

    cracks = value_noise(5, 8)
    fine = value_noise(9, 16)

    def lava(u, v):
        n = cracks(u, v) * 0.7 + fine(u, v) * 0.3
        glow = max(0.0, 1 - abs(n - 0.5) * 6)
        return mix((0.16, 0.1, 0.09), (1.0, 0.55, 0.05), glow) if glow < 0.95 else (1, 0.9, 0.3)

    write_png("lava_cracks.png", 64, 64, lava)

    write_png("lime_stripes.png", 64, 64, lambda u, v: mix(
        (0.45, 0.85, 0.12), (0.16, 0.45, 0.06), smooth_band(u * 8, 0.35, 0.12)))

    def royal(u, v):
        edge = min(u, v, 1 - u, 1 - v)
        if edge < 0.08:
            return (1.0, 0.78, 0.15)
        # A gold diamond in the middle of each face, on velvet.
        d = abs(u - 0.5) + abs(v - 0.5)
        if d < 0.22:
            return mix((1.0, 0.85, 0.3), (0.85, 0.6, 0.08), d / 0.22)
        return mix((0.45, 0.12, 0.78), (0.33, 0.06, 0.6), edge * 2)

    write_png("royal_crest.png", 64, 64, royal)

    def ninja(u, v):
        # A red headband across the face with two eye slits below it.
        if 0.2 < v < 0.34:
            return (0.9, 0.08, 0.12)
        if 0.44 < v < 0.54 and (0.2 < u < 0.42 or 0.58 < u < 0.8):
            return (0.95, 0.9, 0.8)
        return (0.1, 0.1, 0.13)

    write_png("ninja_mask.png", 64, 64, ninja)

    write_png("ninja_wrap.png", 32, 64, lambda u, v: mix(
        (0.12, 0.12, 0.15), (0.9, 0.08, 0.12), smooth_band(v * 6 - u * 0.5, 0.25, 0.1)))

    frost = value_noise(21, 8)

    def arctic(u, v):
        # Snowflake: six thin arms around the middle over frosted ice.
        x, y = u - 0.5, v - 0.5
        r, a = math.hypot(x, y), math.atan2(y, x)
        arm = abs(math.sin(3 * a)) * r
        flake = r < 0.4 and (arm < 0.025 or (abs(r - 0.25) < 0.03 and arm < 0.08))
        ice = mix((0.72, 0.86, 1.0), (0.95, 0.98, 1.0), frost(u, v))
        return (0.2, 0.55, 0.95) if flake else ice

    write_png("arctic_flake.png", 64, 64, arctic)


if __name__ == "__main__":
    make_meshes()
    make_textures()
