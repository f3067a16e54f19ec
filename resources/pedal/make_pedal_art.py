#!/usr/bin/python3
"""Draws the pedal view's artwork: the enclosure, its printed legends, the knob strip, the footswitches,
the lit lamps and the toggle levers, as PNG files beside this script.

Everything is drawn at twice the view's resolution, at the places the view draws it (all coordinates below
are in those pixels). Light comes from the upper left; shadows fall to the lower right. Lettering is taken
from the fonts in ../fonts. Lines are at least 3 pixels wide, since the smallest zoom draws the art at 0.45.

Needs Debian's python3-cairo, python3-numpy and python3-fonttools (plus python3-pil for --preview). The
build uses the committed PNGs; run this again only to change the art:  ./make_pedal_art.py [--preview]
"""

import math
import pathlib
import sys

import cairo
import numpy as np
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

HERE = pathlib.Path(__file__).resolve().parent
FONTS = HERE.parent / "fonts"

# ---------------------------------------------------------------------------------------------- geometry
WIDTH, HEIGHT = 920, 1548
HIDDEN_ROWS = 88                                   # the view's top 44 design pixels lie above the content

KNOB_REFERENCES = [(241.3, 278.3), (460.0, 278.3), (678.7, 278.3),
                   (241.3, 584.8), (460.0, 584.8), (678.7, 584.8)]
KNOB_NAMES = ["GLITTER", "SWIRL", "BLOOM", "MASSIVE", "MOON", "MIX"]
KNOB_FRAME_SIZE = (303, 312)
KNOB_FRAMES = 81
KNOB_FRAME_OFFSET = (120.0, 128.8)                 # reference point minus the frame's top left
KNOB_PIVOT = (120.0, 117.4)                        # turning centre within a frame
KNOB_RADIUS = 80.0                                 # the knob's hit circle is 84
KNOB_SWEEP = math.radians(270.0)

FOOT_SIZE = (278, 288)
FOOT_ORIGINS = [(131.0, 1207.0), (568.4, 1207.0)]
FOOT_CAP = (111.0, 109.0)                          # switch centre within its image; hit radius 92

LAMP_SIZE = (115, 117)
LAMP_ORIGINS = [(184.0, 1131.0), (621.0, 1131.0)]

TOGGLE_ORIGINS = [(163.0, 766.0), (382.0, 766.0), (601.0, 766.0)]
TOGGLE_SIZES = [(269, 229), (269, 229), (268, 229)]
TOGGLE_LABEL_X = [303.5, 522.1, 740.8]             # text starts here; click boxes start 8 px left
TOGGLE_ROWS = [832.8, 861.5, 890.2]                # one per position, top to bottom
TOGGLE_BOX = (104.0, 28.0)
TOGGLE_PIVOT_X = 64.0                              # lever pivot within a toggle image
TOGGLE_LEVER = 52.0                                # the ball stays clear of the labels
TOGGLE_NAMES = ["MOON", "NOTES", "TAIL"]
TOGGLE_LABELS = [["ECHO", "SHIMMER", "DEEP"], ["MAJOR", "ALL", "MINOR"], ["SHORT", "NORMAL", "ENDLESS"]]

PLATE = (148.0, 1000.0, 770.0, 1104.0)
ENCLOSURE = (12.0, 100.0, 908.0, 1534.0)
ENCLOSURE_CORNER = 44.0

LIGHT = np.array([-0.42, -0.62, 0.66]) / np.linalg.norm([-0.42, -0.62, 0.66])
SHADOW_DIRECTION = (0.55, 0.83)                    # away from the light, per pixel of height

# ---------------------------------------------------------------------------------------------- palette
BACKGROUND = (0x09 / 255, 0x0b / 255, 0x10 / 255)  # the editor's background, around the enclosure
PAINT = (0.062, 0.092, 0.190)                      # midnight-blue powder coat
PRINT = (0.92, 0.89, 0.80)                         # legends: warm white ink
PRINT_DIM = (0.60, 0.62, 0.66)
ALUMINIUM = (0.80, 0.81, 0.83)
CHROME = (0.92, 0.93, 0.95)
LAMP_COLOURS = [((1.00, 0.24, 0.16), (0.22, 0.03, 0.03)),     # bypass: red (lit, unlit glass)
                ((0.45, 0.85, 1.00), (0.03, 0.08, 0.16))]     # freeze: ice blue

RNG = np.random.default_rng(2310)


# ---------------------------------------------------------------------------------------------- basics
def grid(width, height, origin=(0.0, 0.0)):
    """Pixel-centre coordinates of an image whose top left lies at origin."""
    ys, xs = np.mgrid[0:height, 0:width].astype(np.float64)
    return xs + 0.5 + origin[0], ys + 0.5 + origin[1]


def polar(width, height, centre):
    """Pixel grid of an image around centre: absolute and centred coordinates, radius, outward unit vector."""
    xs, ys = grid(width, height)
    x, y = xs - centre[0], ys - centre[1]
    r = np.hypot(x, y)
    return xs, ys, x, y, r, x / (r + 1e-9), y / (r + 1e-9)


def coverage(distance):
    """Anti-aliased coverage of a shape from its signed distance (negative inside)."""
    return np.clip(0.5 - distance, 0.0, 1.0)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def layer(width, height):
    return np.zeros((height, width, 4))


def over(dst, rgb, alpha):
    """Lays colour rgb (H×W×3 or a triple) with coverage alpha over the premultiplied dst."""
    a = np.asarray(alpha)[..., None]
    rgb = np.broadcast_to(np.asarray(rgb, dtype=np.float64), dst[..., :3].shape)
    dst[..., :3] = rgb * a + dst[..., :3] * (1 - a)
    dst[..., 3:] = a + dst[..., 3:] * (1 - a)


def over_layer(dst, src, dx=0, dy=0):
    """Premultiplied src over dst, src's top left at whole pixel (dx, dy) of dst."""
    h, w = src.shape[:2]
    region = dst[dy:dy + h, dx:dx + w]
    region[:] = src + region * (1 - src[..., 3:])


def blur(a, radius):
    """Three box blurs along each axis: close to a Gaussian of sigma ~ radius."""
    r = max(1, int(round(radius / 1.73)))
    out = a.astype(np.float64)
    for axis in (0, 1):
        for _ in range(3):
            pad = [(0, 0)] * out.ndim
            pad[axis] = (r + 1, r)
            c = np.cumsum(np.pad(out, pad, mode="edge"), axis=axis)
            n = out.shape[axis]
            hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
            lo = np.take(c, np.arange(0, n), axis=axis)
            out = (hi - lo) / (2 * r + 1)
    return out


def shifted(a, dx, dy):
    """a moved by whole pixels, zeros coming in."""
    out = np.zeros_like(a)
    h, w = a.shape[:2]
    xs, xd = (0, dx) if dx >= 0 else (-dx, 0)
    ys, yd = (0, dy) if dy >= 0 else (-dy, 0)
    out[yd:h - ys if ys else h, xd:w - xs if xs else w] = a[ys:h - yd if yd else h, xs:w - xd if xd else w]
    return out


def drop_shadow(dst, mask, dx, dy, radius, strength):
    shadow = blur(shifted(mask, dx, dy), radius) * strength
    over(dst, (0.0, 0.0, 0.0), np.clip(shadow, 0, 1))


def normalise(nx, ny, nz):
    length = np.sqrt(nx * nx + ny * ny + nz * nz) + 1e-12
    return nx / length, ny / length, nz / length


def studio(rx, ry, rz):
    """What a mirror sees in the direction (rx, ry, rz): a bright ceiling with a soft box up left, a dark
    band at the horizon, a dim floor."""
    rise = -ry * 0.85 - rx * 0.3
    sky = 0.10 + 0.80 * smoothstep(-0.02, 0.45, rise)
    floor = 0.28 * smoothstep(-0.30, -0.75, rise)
    box = np.exp(-((rx + 0.30) ** 2 + (ry + 0.45) ** 2) / 0.03) * 0.9
    return np.clip(sky + floor + box, 0, 1.6)


CAMERA_DISTANCE = 260.0


def shade(n, albedo, mirror, shine=40.0, ambient=0.28, position=None):
    """Colour of a surface with normal n: Lambert plus a highlight, blended with the studio's reflection.
    position (x, y from the object's centre) bends the view ray as a camera close by would."""
    nx, ny, nz = n
    ndl = np.clip(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0, 1)
    hv = LIGHT + np.array([0, 0, 1.0])
    hv = hv / np.linalg.norm(hv)
    ndh = np.clip(nx * hv[0] + ny * hv[1] + nz * hv[2], 0, 1)
    diffuse = ambient + (1 - ambient) * ndl
    specular = ndh ** shine
    if position is None:
        vx = vy = 0.0
        vz = 1.0
    else:
        vx, vy, vz = normalise(-position[0] / CAMERA_DISTANCE, -position[1] / CAMERA_DISTANCE,
                               np.ones_like(position[0]))
    ndv = nx * vx + ny * vy + nz * vz
    rx, ry, rz = 2 * ndv * nx - vx, 2 * ndv * ny - vy, 2 * ndv * nz - vz
    env = studio(rx, ry, rz)
    albedo = np.asarray(albedo, dtype=np.float64)
    out = albedo * (diffuse * (1 - mirror) + env * mirror)[..., None] + (specular * 0.55)[..., None]
    return np.clip(out, 0, 1)


# ---------------------------------------------------------------------------------------------- lettering
class CairoPen(BasePen):
    def __init__(self, glyph_set, ctx, scale, x, y):
        super().__init__(glyph_set)
        self.ctx, self.s, self.x, self.y = ctx, scale, x, y

    def _p(self, pt):
        return self.x + pt[0] * self.s, self.y - pt[1] * self.s

    def _moveTo(self, pt):
        self.ctx.move_to(*self._p(pt))

    def _lineTo(self, pt):
        self.ctx.line_to(*self._p(pt))

    def _curveToOne(self, a, b, c):
        self.ctx.curve_to(*self._p(a), *self._p(b), *self._p(c))

    def _qCurveToOne(self, a, b):
        x0, y0 = self.ctx.get_current_point()
        ax, ay = self._p(a)
        bx, by = self._p(b)
        self.ctx.curve_to(x0 + 2 / 3 * (ax - x0), y0 + 2 / 3 * (ay - y0),
                          bx + 2 / 3 * (ax - bx), by + 2 / 3 * (ay - by), bx, by)

    def _closePath(self):
        self.ctx.close_path()


class Face:
    def __init__(self, file_name):
        self.font = TTFont(str(FONTS / file_name))
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.upm = self.font["head"].unitsPerEm
        self.advances = self.font["hmtx"]

    def width(self, text, size, tracking=0.0):
        names = [self.cmap[ord(c)] for c in text]
        total = sum(self.advances[n][0] for n in names) * size / self.upm
        return total + tracking * size * (len(text) - 1)

    def cap_height(self, size):
        return self.font["OS/2"].sCapHeight * size / self.upm

    def path(self, ctx, text, size, x, baseline, tracking=0.0):
        scale = size / self.upm
        for c in text:
            name = self.cmap[ord(c)]
            self.glyphs[name].draw(CairoPen(self.glyphs, ctx, scale, x, baseline))
            x += self.advances[name][0] * scale + tracking * size


INTER_BOLD = Face("Inter-Bold.otf")
MICHROMA = Face("Michroma-Regular.ttf")


def text_mask(width, height, items, origin=(0.0, 0.0)):
    """Coverage of text items (face, text, size, x, centre y, tracking, alignment 'l'/'c')."""
    surface = cairo.ImageSurface(cairo.FORMAT_A8, width, height)
    ctx = cairo.Context(surface)
    ctx.translate(-origin[0], -origin[1])
    for face, text, size, x, cy, tracking, align in items:
        w = face.width(text, size, tracking)
        left = x - w / 2 if align == "c" else x
        face.path(ctx, text, size, left, cy + face.cap_height(size) / 2, tracking)
    ctx.fill()
    surface.flush()
    stride = surface.get_stride()
    data = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(height, stride)[:, :width]
    return data.astype(np.float64) / 255.0


# ---------------------------------------------------------------------------------------------- files
def save(image, name):
    """Writes premultiplied float RGBA as an 8-bit PNG (un-premultiplied, as PNG wants)."""
    from PIL import Image
    a = np.clip(image[..., 3], 0, 1)
    rgb = np.where(a[..., None] > 1e-6, image[..., :3] / np.maximum(a[..., None], 1e-6), 0)
    out = np.round(np.dstack([np.clip(rgb, 0, 1), a]) * 255).astype(np.uint8)
    Image.fromarray(out, "RGBA").save(HERE / name, optimize=True)
    return out


def segment_distance(xs, ys, a, b):
    """Distance of every point to the segment a-b."""
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = np.clip(((xs - ax) * dx + (ys - ay) * dy) / (dx * dx + dy * dy), 0, 1)
    return np.hypot(xs - ax - t * dx, ys - ay - t * dy)


def ring_texture(r, step, amount, seed):
    """Concentric turning marks: a smooth random brightness per radius."""
    rng = np.random.default_rng(seed)
    values = rng.normal(0, 1, int(r.max() / step) + 3)
    values = np.convolve(values, [0.25, 0.5, 0.25], mode="same")
    k = r / step
    i = np.floor(k).astype(int)
    f = k - i
    return 1 + amount * (values[i] * (1 - f) + values[i + 1] * f)


# ---------------------------------------------------------------------------------------------- knob
KNOB_TOP = 54.0           # polished top face
KNOB_CHAMFER = 60.0       # bevel between top and skirt
KNOB_KNURLS = 44
POINTER = (10.0, 49.0, 4.2)  # engraved pointer line: from, to, half width


def knob_frame(turn):
    """One frame of the knob strip, turned to turn (0..1) of its travel."""
    w, h = KNOB_FRAME_SIZE
    xs, ys, x, y, r, ux, uy = polar(w, h, KNOB_PIVOT)
    phi = np.arctan2(y, x)
    angle = -KNOB_SWEEP / 2 + turn * KNOB_SWEEP        # 0 at twelve o'clock, clockwise
    pointer_phi = angle - math.pi / 2
    out = layer(w, h)

    body = coverage(r - KNOB_RADIUS)
    drop_shadow(out, body, 10, 15, 13, 0.62)
    drop_shadow(out, body, 3, 4, 3, 0.55)

    tx, ty = -uy, ux                                   # along the turning direction

    # knurled skirt: a flaring cone whose ridges turn with the knob
    psi = KNOB_KNURLS * (phi - angle)
    ridge = np.clip(1.7 * np.sin(psi), -1, 1)
    lip = smoothstep(KNOB_RADIUS - 5, KNOB_RADIUS, r)
    slope = 0.45 + 0.45 * lip
    n = normalise(ux * slope + tx * ridge * 0.55, uy * slope + ty * ridge * 0.55, np.full_like(r, 0.8))
    valley = 0.78 + 0.22 * np.abs(ridge)
    skirt = shade(n, ALUMINIUM, 0.5, shine=30, position=(x, y)) * valley[..., None] * 0.92
    over(out, skirt, body)

    # chamfer, polished: a bright edge toward the light, dark away from it
    n = normalise(ux * 0.75, uy * 0.75, np.full_like(r, 0.66))
    chamfer = shade(n, CHROME, 0.8, shine=60, position=(x, y))
    over(out, chamfer, coverage(r - KNOB_CHAMFER))

    # top face: turned aluminium, its highlight a bow-tie across the light's direction
    dome = 0.12 * r / KNOB_TOP
    n = normalise(ux * dome, uy * dome, np.ones_like(r))
    top = shade(n, ALUMINIUM, 0.35, shine=18, ambient=0.45, position=(x, y))
    light_phi = math.atan2(LIGHT[1], LIGHT[0])
    across = np.sin(phi - light_phi)
    toward = np.cos(phi - light_phi)
    bow = np.exp(-across ** 2 / 0.03) * np.where(toward > 0, 0.34, 0.20) * smoothstep(4, 30, r)
    top = np.clip(top * ring_texture(r, 0.9, 0.035, 7)[..., None] + bow[..., None], 0, 1)
    over(out, top, coverage(r - KNOB_TOP))

    # the pointer: an engraved black line, and its mark carried down the skirt
    px, py = math.cos(pointer_phi), math.sin(pointer_phi)
    a = (KNOB_PIVOT[0] + px * POINTER[0], KNOB_PIVOT[1] + py * POINTER[0])
    b = (KNOB_PIVOT[0] + px * POINTER[1], KNOB_PIVOT[1] + py * POINTER[1])
    d = segment_distance(xs, ys, a, b) - POINTER[2]
    over(out, (0.0, 0.0, 0.0), coverage(d + 1.5) * 0.35)
    over(out, (0.035, 0.035, 0.04), coverage(d))
    lit = segment_distance(xs - 1.2, ys - 1.6, a, b) - POINTER[2]
    over(out, (0.55, 0.56, 0.58), np.clip(coverage(d) - coverage(lit + 0.6), 0, 1) * 0.8)
    c = (KNOB_PIVOT[0] + px * (KNOB_CHAMFER + 3), KNOB_PIVOT[1] + py * (KNOB_CHAMFER + 3))
    e = (KNOB_PIVOT[0] + px * (KNOB_RADIUS - 3), KNOB_PIVOT[1] + py * (KNOB_RADIUS - 3))
    over(out, (0.035, 0.035, 0.04), coverage(segment_distance(xs, ys, c, e) - 3.6) * body)
    return out


def knob_strip():
    frames = [knob_frame(f / (KNOB_FRAMES - 1)) for f in range(KNOB_FRAMES)]
    return np.concatenate(frames, axis=0)


# ---------------------------------------------------------------------------------------------- footswitch
WASHER_RADIUS = 86.0
NUT_RADIUS = 70.0          # hexagon corner radius
NUT_FLAT_TOP = 60.0        # chamfer circle of the nut's top face
BUSHING_RADIUS = 45.0
CAP_RADIUS = 34.0


def hexagon_distance(x, y, corner_radius):
    """Signed distance to a hexagon with corners at corner_radius, flats at top and bottom."""
    apothem = corner_radius * math.cos(math.pi / 6)
    ax, ay = np.abs(x), np.abs(y)
    # the three edge normals of one quadrant's half
    d = np.maximum(ay, ax * math.cos(math.pi / 6) + ay * 0.5)
    return d - apothem


def footswitch(down):
    w, h = FOOT_SIZE
    xs, ys, x, y, r, ux, uy = polar(w, h, FOOT_CAP)
    out = layer(w, h)

    washer = coverage(r - WASHER_RADIUS)
    drop_shadow(out, washer, 6, 9, 9, 0.6)
    drop_shadow(out, washer, 2, 3, 2, 0.5)
    n = normalise(ux * 0.18 * smoothstep(60, 86, r), uy * 0.18 * smoothstep(60, 86, r), np.ones_like(r))
    over(out, shade(n, CHROME, 0.85, shine=50, position=(x, y)) * ring_texture(r, 1.1, 0.05, 3)[..., None], washer)
    over(out, (0, 0, 0), coverage(np.abs(r - WASHER_RADIUS + 1.5) - 1.5) * 0.4)

    nut = coverage(hexagon_distance(x, y, NUT_RADIUS))
    drop_shadow(out, nut, 4, 6, 5, 0.55)
    chamfer = smoothstep(NUT_FLAT_TOP - 1.0, NUT_FLAT_TOP + 1.0, r)
    n = normalise(ux * 0.8 * chamfer, uy * 0.8 * chamfer, np.ones_like(r))
    face = shade(n, CHROME, 0.9, shine=70, position=(x, y))
    # the six flats catch the light unevenly, as machined faces do
    sector = np.floor((np.arctan2(y, x) + math.pi) / (math.pi / 3)).astype(int) % 6
    face *= (np.array([1.0, 0.93, 0.85, 0.9, 1.04, 1.08])[sector] * chamfer + (1 - chamfer))[..., None]
    over(out, np.clip(face, 0, 1), nut)
    edge = coverage(np.abs(hexagon_distance(x, y, NUT_RADIUS) + 0.5) - 1.5)
    over(out, (0.15, 0.16, 0.18), edge * 0.5)

    # threaded bushing with the plunger cap in it; held down, the cap sits lower and casts no shadow
    bushing = coverage(r - BUSHING_RADIUS)
    drop_shadow(out, bushing, 3, 4, 4, 0.5)
    threads = np.sin(r * 2 * math.pi / 3.4)
    rim = smoothstep(BUSHING_RADIUS - 6, BUSHING_RADIUS, r)
    n = normalise(ux * (0.25 * threads * (1 - rim) + 0.7 * rim), uy * (0.25 * threads * (1 - rim) + 0.7 * rim),
                  np.ones_like(r))
    over(out, shade(n, CHROME, 0.85, shine=60, position=(x, y)), bushing)
    over(out, (0, 0, 0), coverage(r - (CAP_RADIUS + 3)) * 0.75)
    if down:
        # pressed, the cap sinks into the bushing: a deep dark gap opens around it
        over(out, (0, 0, 0), coverage(r - (CAP_RADIUS + 5)) * 0.6)

    cap_radius = CAP_RADIUS - (5.0 if down else 0.0)
    cx, cy = (1.5, 2.5) if down else (0.0, 0.0)
    x2, y2 = x - cx, y - cy
    r2 = np.hypot(x2, y2)
    cap = coverage(r2 - cap_radius)
    if not down:
        drop_shadow(out, cap, 4, 6, 4, 0.7)
    k = np.clip(r2 / cap_radius, 0, 0.985)
    tilt = k / np.sqrt(1 - k * k) * 0.55
    n = normalise(x2 / (r2 + 1e-9) * tilt, y2 / (r2 + 1e-9) * tilt, np.ones_like(r2))
    dome = shade(n, CHROME, 0.92, shine=90, position=(x2, y2))
    if down:
        dome *= 0.62
    over(out, dome, cap)
    return out


# ---------------------------------------------------------------------------------------------- lamps
LAMP_LENS = 17.0
LAMP_BEZEL = 25.0
LAMP_FACETS = 8


def lamp_centre_in(origin):
    return origin[0] + LAMP_SIZE[0] / 2, origin[1] + LAMP_SIZE[1] / 2


def jewel(out, x, y, colour, glow):
    """A faceted glass lens: glow 0 is unlit glass, 1 a lit lamp with a hot core."""
    r = np.hypot(x, y)
    phi = np.arctan2(y, x)
    facet = np.abs(((phi / (2 * math.pi) * LAMP_FACETS) % 1.0) - 0.5) * 2     # 0 at a facet's middle
    light = np.cos(phi - math.atan2(LIGHT[1], LIGHT[0]))
    colour = np.asarray(colour)
    if glow > 0:
        core = np.exp(-(r / (LAMP_LENS * 0.55)) ** 2)
        glass = colour * (0.75 + 0.25 * facet)[..., None] + (core * 0.85)[..., None] * (1 - colour * 0.3)
    else:
        glass = colour * (0.7 + 0.6 * facet + 0.5 * light * smoothstep(4, 17, r))[..., None]
    lens = coverage(r - LAMP_LENS)
    over(out, np.clip(glass, 0, 1), lens)
    # a bright reflection of the soft box and a dark rim where the glass meets the bezel
    spot = coverage(np.hypot(x + 6.0, y + 6.5) - 4.2)
    over(out, (1.0, 1.0, 1.0), spot * (0.85 if glow == 0 else 0.95))
    over(out, (0, 0, 0), coverage(np.abs(r - LAMP_LENS + 0.5) - 1.5) * 0.45)


def lamp(index):
    """The lit lamp: glowing lens and its halo; the bezel stays the base's."""
    w, h = LAMP_SIZE
    xs, ys = grid(w, h)
    x, y = xs - w / 2, ys - h / 2
    r = np.hypot(x, y)
    lit, _ = LAMP_COLOURS[index]
    out = layer(w, h)
    # light on the bezel close by, and a wider, fainter spill onto the paint that fades out before the edge
    halo = (0.70 * np.exp(-(r / 24.0) ** 2) + 0.30 * np.exp(-(r / 44.0) ** 2)) * smoothstep(58.0, 46.0, r)
    over(out, lit, halo)
    jewel(out, x, y, lit, 1.0)
    return out


# ---------------------------------------------------------------------------------------------- toggles
# Small enough that the widest label of the toggle to the left (SHIMMER) keeps clear of the washer.
TOGGLE_NUT = 29.0
TOGGLE_WASHER = 34.0
TOGGLE_BUSHING = 15.0
BAT_ROOT, BAT_END, BALL = 10.0, 7.0, 12.0


def toggle_tip(index, position):
    ox, oy = TOGGLE_ORIGINS[index]
    pivot_y = TOGGLE_ROWS[1] - oy
    dy = TOGGLE_ROWS[position] - oy - pivot_y
    dx = math.sqrt(TOGGLE_LEVER ** 2 - dy ** 2)
    return (TOGGLE_PIVOT_X, pivot_y), (TOGGLE_PIVOT_X + dx, pivot_y + dy)


def tapered_capsule(xs, ys, a, b, ra, rb):
    """Signed distance to a rod from a (radius ra) to b (radius rb), and how far along it each point is."""
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = np.clip(((xs - ax) * dx + (ys - ay) * dy) / (dx * dx + dy * dy), 0, 1)
    return np.hypot(xs - ax - t * dx, ys - ay - t * dy) - (ra + (rb - ra) * t), t


def toggle(index, position):
    w, h = TOGGLE_SIZES[index]
    pivot, tip = toggle_tip(index, position)
    xs, ys, x, y, r, ux, uy = polar(w, h, pivot)
    out = layer(w, h)

    washer = coverage(r - TOGGLE_WASHER)
    drop_shadow(out, washer, 3, 5, 4, 0.6)
    n = normalise(ux * 0.2, uy * 0.2, np.ones_like(r))
    over(out, shade(n, CHROME, 0.8, shine=40, position=(x, y)) * 0.8, washer)
    nut = coverage(hexagon_distance(y, x, TOGGLE_NUT))
    drop_shadow(out, nut, 2, 3, 3, 0.5)
    apothem = TOGGLE_NUT * math.cos(math.pi / 6)
    chamfer = smoothstep(apothem - 3, apothem - 1, r)
    n = normalise(ux * 0.8 * chamfer, uy * 0.8 * chamfer, np.ones_like(r))
    over(out, shade(n, CHROME, 0.9, shine=70, position=(x, y)), nut)
    over(out, (0.1, 0.1, 0.12), coverage(np.abs(hexagon_distance(y, x, TOGGLE_NUT) + 0.5) - 1.5) * 0.45)
    bushing = coverage(r - TOGGLE_BUSHING)
    rim = smoothstep(TOGGLE_BUSHING - 7, TOGGLE_BUSHING, r)
    n = normalise(ux * 0.6 * rim, uy * 0.6 * rim, np.ones_like(r))
    over(out, shade(n, CHROME, 0.9, shine=60, position=(x, y)), bushing)

    # the bat stands up out of the bushing: its shadow falls long, away from the light
    rod, t = tapered_capsule(xs, ys, pivot, tip, BAT_ROOT, BAT_END)
    ball = np.hypot(xs - tip[0], ys - tip[1]) - BALL
    bat = coverage(np.minimum(rod, ball))
    drop_shadow(out, bat, 7, 11, 5, 0.6)
    ax, ay = tip[0] - pivot[0], tip[1] - pivot[1]
    length = math.hypot(ax, ay)
    ax, ay = ax / length, ay / length
    across = ((xs - pivot[0]) * -ay + (ys - pivot[1]) * ax) / (BAT_ROOT + (BAT_END - BAT_ROOT) * t)
    across = np.clip(across, -0.97, 0.97)
    lift = 0.35                                               # the bat leans toward the viewer
    n = normalise(-ay * across + ax * lift * 0.2, ax * across + ay * lift * 0.2, np.sqrt(1 - across ** 2))
    over(out, shade(n, CHROME, 0.9, shine=80, position=(x, y)), coverage(rod))
    bx, by = xs - tip[0], ys - tip[1]
    k = np.clip(np.hypot(bx, by) / BALL, 0, 0.985)
    tilt = k / np.sqrt(1 - k * k) * 0.6
    rb = np.hypot(bx, by) + 1e-9
    n = normalise(bx / rb * tilt, by / rb * tilt, np.ones_like(bx))
    over(out, shade(n, CHROME, 0.92, shine=90, position=(bx, by)), coverage(ball))
    return out


# ---------------------------------------------------------------------------------------------- base
def rounded_rect_distance(xs, ys, box, corner):
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - corner, (y1 - y0) / 2 - corner
    qx, qy = np.abs(xs - cx) - hx, np.abs(ys - cy) - hy
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    return outside + np.minimum(np.maximum(qx, qy), 0) - corner


def bevel_normal(distance, width, steepness):
    """Normals of a rounded edge running width pixels in from a shape's outline."""
    gy, gx = np.gradient(distance)
    length = np.hypot(gx, gy) + 1e-9
    inner = np.clip(-distance / width, 0, 1)
    slope = steepness * (1 - inner) ** 2
    return normalise(gx / length * slope, gy / length * slope, np.ones_like(distance))


def knob_centre(index):
    cx, cy = KNOB_REFERENCES[index]
    return cx, cy - KNOB_FRAME_OFFSET[1] + KNOB_PIVOT[1]


def foot_centre(index):
    return FOOT_ORIGINS[index][0] + FOOT_CAP[0], FOOT_ORIGINS[index][1] + FOOT_CAP[1]


def knob_scale(out, xs, ys, centre):
    """Eleven printed ticks around a knob's travel, the ends and the middle longer."""
    mask = np.zeros(xs.shape)
    for k in range(11):
        a = -KNOB_SWEEP / 2 + k / 10 * KNOB_SWEEP
        dx, dy = math.sin(a), -math.cos(a)
        outer = 104.0 if k in (0, 5, 10) else 99.0
        p0 = (centre[0] + dx * 91.0, centre[1] + dy * 91.0)
        p1 = (centre[0] + dx * outer, centre[1] + dy * outer)
        mask = np.maximum(mask, coverage(segment_distance(xs, ys, p0, p1) - 1.8))
    over(out, PRINT, mask * 0.9)


def screw(out, xs, ys, centre, slot_angle):
    x, y = xs - centre[0], ys - centre[1]
    r = np.hypot(x, y)
    head = coverage(r - 11.0)
    drop_shadow(out, head, 2, 3, 2, 0.6)
    k = np.clip(r / 11.0, 0, 0.98)
    tilt = k / np.sqrt(1 - k * k) * 0.35
    n = normalise(x / (r + 1e-9) * tilt, y / (r + 1e-9) * tilt, np.ones_like(r))
    over(out, shade(n, CHROME, 0.8, shine=50, position=(x, y)) * 0.9, head)
    for a in (slot_angle, slot_angle + math.pi / 2):
        d = segment_distance(xs, ys, (centre[0] - 7 * math.cos(a), centre[1] - 7 * math.sin(a)),
                             (centre[0] + 7 * math.cos(a), centre[1] + 7 * math.sin(a))) - 1.6
        over(out, (0.05, 0.05, 0.06), coverage(d) * head)


def name_plate(out, xs, ys):
    x0, y0, x1, y1 = PLATE
    d = rounded_rect_distance(xs, ys, PLATE, 12.0)
    plate = coverage(d)
    drop_shadow(out, plate, 4, 7, 6, 0.7)
    # brushed: noise stretched along the plate
    h, w = xs.shape
    noise = RNG.normal(0, 1, (h, w // 8 + 2))
    cols = np.linspace(0, w // 8, w)
    i = np.floor(cols).astype(int)
    f = cols - i
    brushed = noise[:, i] * (1 - f) + noise[:, i + 1] * f
    n = bevel_normal(d, 7.0, 1.6)
    metal = shade(n, ALUMINIUM, 0.45, shine=25, ambient=0.5,
                  position=((xs - (x0 + x1) / 2) * 0.35, (ys - (y0 + y1) / 2) * 0.35))
    sheen = 0.10 * np.exp(-((xs - (x0 + 0.3 * (x1 - x0))) / 180.0) ** 2)
    metal = np.clip(metal * (1 + 0.035 * brushed)[..., None] + sheen[..., None], 0, 1)
    over(out, metal, plate)
    over(out, (0.0, 0.0, 0.0), coverage(np.abs(d + 1.5) - 1.5) * 0.5)

    # engraved lettering, filled with the enclosure's paint: a shadow inside its upper left, a lit lower edge
    size, tracking = 58.0, 0.08
    cy = (y0 + y1) / 2
    letters = text_mask(xs.shape[1], xs.shape[0], [(MICHROMA, "VELDORAN", size, (x0 + x1) / 2, cy, tracking, "c")],
                        origin=(xs[0, 0] - 0.5, ys[0, 0] - 0.5))
    lower_edge = np.clip(shifted(letters, -1, -2) - letters, 0, 1)
    over(out, (1.0, 1.0, 1.0), lower_edge * 0.55 * plate)
    over(out, np.asarray(PAINT) * 0.75, letters)
    inner_shadow = np.clip(letters - shifted(letters, 2, 3), 0, 1)
    over(out, (0.0, 0.0, 0.0), inner_shadow * 0.5)
    for sx in (x0 + 34, x1 - 34):
        screw(out, xs, ys, (sx, cy), 0.35 if sx < 460 else 1.1)


def bezel(out, xs, ys, centre, unlit):
    x, y = xs - centre[0], ys - centre[1]
    r = np.hypot(x, y)
    ring = coverage(r - LAMP_BEZEL)
    drop_shadow(out, ring, 3, 4, 3, 0.6)
    ux, uy = x / (r + 1e-9), y / (r + 1e-9)
    bulge = np.clip((r - LAMP_LENS) / (LAMP_BEZEL - LAMP_LENS), 0, 1) * 2 - 1
    n = normalise(ux * bulge * 0.9, uy * bulge * 0.9, np.ones_like(r))
    over(out, shade(n, CHROME, 0.9, shine=60, position=(x, y)), ring)
    jewel(out, x, y, unlit, 0.0)


STAR_COUNT = 70


def star_field_clear(x, y):
    """Whether a printed star at (x, y) keeps off the controls, the legends and the plate."""
    x0, y0, x1, y1 = ENCLOSURE
    if not (x0 + 48 < x < x1 - 48 and y0 + 48 < y < y1 - 48):
        return False
    for i in range(len(KNOB_REFERENCES)):
        cx, cy = knob_centre(i)
        if math.hypot(x - cx, y - cy) < 118 or (abs(x - cx) < 90 and 0 < y - cy < 140):
            return False
    if 160 < x < 880 and 760 < y < 920:            # toggles and their legends
        return False
    if PLATE[0] - 30 < x < PLATE[2] + 30 and PLATE[1] - 30 < y < PLATE[3] + 30:
        return False
    for i in range(2):
        cx, cy = foot_centre(i)
        if math.hypot(x - cx, y - cy) < 130 or (abs(x - cx) < 90 and cy < y < cy + 150):
            return False
        lx, ly = lamp_centre_in(LAMP_ORIGINS[i])
        if math.hypot(x - lx, y - ly) < 60:
            return False
    if 320 < x < 600 and 1250 < y < 1430:          # the moon and its words
        return False
    return True


def stars(out, xs, ys):
    """A sparse sky printed faintly on the paint: a few brighter stars among many dim ones."""
    rng = np.random.default_rng(61)
    mask = np.zeros(xs.shape)
    placed = 0
    while placed < STAR_COUNT:
        x, y = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT)
        if not star_field_clear(x, y):
            continue
        bright = rng.uniform() < 0.2
        radius = 2.6 if bright else 1.7
        sub = (slice(int(y) - 6, int(y) + 7), slice(int(x) - 6, int(x) + 7))
        star = coverage(np.hypot(xs[sub] - x, ys[sub] - y) - radius) * (0.75 if bright else 0.4)
        mask[sub] = np.maximum(mask[sub], star)
        placed += 1
    over(out, PRINT, mask)


def base():
    xs, ys = grid(WIDTH, HEIGHT)
    out = layer(WIDTH, HEIGHT)
    over(out, BACKGROUND, np.ones(xs.shape))

    d = rounded_rect_distance(xs, ys, ENCLOSURE, ENCLOSURE_CORNER)
    body = coverage(d)
    drop_shadow(out, body, 8, 14, 16, 0.85)
    n = bevel_normal(d, 26.0, 2.2)
    # powder coat: a little sheen, a pool of light toward the upper left, and a fine flake
    paint = shade(n, np.asarray(PAINT) * 1.7, 0.04, shine=12, ambient=0.35)
    pool = np.exp(-(((xs - 250) / 650.0) ** 2 + ((ys - 300) / 850.0) ** 2)) * 0.5 + 0.62
    flake = blur(RNG.normal(0, 1, xs.shape), 0.6) * 0.03
    paint = np.clip(paint * (pool + flake)[..., None], 0, 1)
    over(out, paint, body)
    edge = coverage(np.abs(d + 1.5) - 1.5)
    over(out, (0.0, 0.0, 0.0), edge * 0.6)

    # printed border and section rule
    frame = rounded_rect_distance(xs, ys, (ENCLOSURE[0] + 30, ENCLOSURE[1] + 30, ENCLOSURE[2] - 30,
                                           ENCLOSURE[3] - 30), ENCLOSURE_CORNER - 22)
    over(out, PRINT_DIM, coverage(np.abs(frame) - 1.6) * 0.45)

    for i in range(len(KNOB_REFERENCES)):
        knob_scale(out, xs, ys, knob_centre(i))
    stars(out, xs, ys)

    px0, py0, px1, py1 = PLATE
    pad = 40
    sub = (slice(int(py0) - pad, int(py1) + pad), slice(int(px0) - pad, int(px1) + pad))
    region = out[sub]
    name_plate(region, xs[sub], ys[sub])

    for i in range(2):
        cx, cy = lamp_centre_in(LAMP_ORIGINS[i])
        sub = (slice(int(cy) - 45, int(cy) + 45), slice(int(cx) - 45, int(cx) + 45))
        bezel(out[sub], xs[sub], ys[sub], (cx, cy), LAMP_COLOURS[i][1])
    return out


# ---------------------------------------------------------------------------------------------- labels
def labels():
    items = []
    for i, name in enumerate(KNOB_NAMES):
        cx, cy = knob_centre(i)
        items.append((INTER_BOLD, name, 25.0, cx, cy + 116.0, 0.14, "c"))
    for t in range(3):
        pivot_x = TOGGLE_ORIGINS[t][0] + TOGGLE_PIVOT_X
        items.append((INTER_BOLD, TOGGLE_NAMES[t], 23.0, pivot_x + 66.0, 790.0, 0.16, "c"))
        for p in range(3):
            items.append((INTER_BOLD, TOGGLE_LABELS[t][p], 19.5, TOGGLE_LABEL_X[t], TOGGLE_ROWS[p], 0.02, "l"))
    for i, name in enumerate(["BYPASS", "FREEZE"]):
        cx, cy = foot_centre(i)
        items.append((INTER_BOLD, name, 25.0, cx, cy + 122.0, 0.16, "c"))
    items.append((INTER_BOLD, "IN-KEY", 21.0, 460.0, 1378.0, 0.14, "c"))
    items.append((INTER_BOLD, "GRANULAR REVERB", 21.0, 460.0, 1410.0, 0.14, "c"))
    mask = text_mask(WIDTH, HEIGHT, items)

    # the moon: a printed crescent between the footswitches
    xs, ys = grid(WIDTH, HEIGHT)
    full = np.hypot(xs - 460, ys - 1300) - 30
    bite = np.hypot(xs - 474, ys - 1290) - 26
    crescent = coverage(np.maximum(full, -bite))
    out = layer(WIDTH, HEIGHT)
    over(out, PRINT, np.maximum(mask, crescent))
    return out


# ---------------------------------------------------------------------------------------------- all
def write_all():
    save(base(), "base.png")
    save(labels(), "labels.png")
    save(knob_strip(), "knob.png")
    save(footswitch(False), "foot_up.png")
    save(footswitch(True), "foot_down.png")
    for i in range(2):
        save(lamp(i), f"led{i}_on.png")
    for t in range(3):
        for p in range(3):
            save(toggle(t, p), f"toggle{t}_{p}.png")


def preview():
    """The parts laid together as the view draws them at rest, halved, into preview.png (not committed)."""
    from PIL import Image

    def load(name):
        a = np.asarray(Image.open(HERE / name)).astype(np.float64) / 255
        a[..., :3] *= a[..., 3:]
        return a

    canvas = load("base.png")
    for i in range(2):
        x, y = LAMP_ORIGINS[i]
        over_layer(canvas, load(f"led{i}_on.png"), int(x), int(y))
    for t in range(3):
        x, y = TOGGLE_ORIGINS[t]
        over_layer(canvas, load(f"toggle{t}_{t}.png"), int(x), int(y))
    strip = load("knob.png")
    fh = KNOB_FRAME_SIZE[1]
    for i, (cx, cy) in enumerate(KNOB_REFERENCES):
        f = [0, 20, 40, 60, 70, 80][i]
        over_layer(canvas, strip[f * fh:(f + 1) * fh], int(round(cx - KNOB_FRAME_OFFSET[0])),
                   int(round(cy - KNOB_FRAME_OFFSET[1])))
    for i in range(2):
        x, y = FOOT_ORIGINS[i]
        over_layer(canvas, load("foot_down.png" if i else "foot_up.png"), int(round(x)), int(y))
    over_layer(canvas, load("labels.png"))
    rgb = np.round(np.clip(canvas[HIDDEN_ROWS:, :, :3], 0, 1) * 255).astype(np.uint8)
    Image.fromarray(rgb).resize((WIDTH // 2, (HEIGHT - HIDDEN_ROWS) // 2), Image.BILINEAR).save("/tmp/pedal-preview.png")


if __name__ == "__main__":
    if "--preview-only" not in sys.argv:
        write_all()
    if "--preview" in sys.argv or "--preview-only" in sys.argv:
        preview()
