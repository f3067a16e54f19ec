#!/usr/bin/env python3
"""Draws the maker's two wordmark SVGs: the plain lettering and the boxed one.

The boxed wordmark holds the same lettering moved 18.72 down, with its leading glyphs cut out of a
rounded box. The logo drawing code relies on that relation and on the sizes below, so change them together.
Everything is filled with currentColor so the drawing code can recolour it.
"""

import math
import pathlib

HEIGHT = 146.43                  # lettering: ascender top at 0, baseline here
X_HEIGHT = 108.0
TOP = HEIGHT - X_HEIGHT          # top of the lower-case letters
STROKE = 22.0
OUTER_RADIUS = 30.0
INNER_RADIUS = 8.0
LETTER_GAP = 24.17

BOX_WIDTH = 246.17
BOX_HEIGHT = 181.44
BOX_RADIUS = 12.7
BOXED_WIDTH = 782.48
LETTERING_DROP = 18.72           # how far the lettering sits below the top of the boxed wordmark
BOX_PADDING = 36.0               # left edge of the box to the first glyph
LEADING_GLYPHS = 2               # glyphs that sit inside the box


def fmt(v):
    text = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def rounded_polygon(points):
    """points: (x, y, corner radius). Returns one closed subpath with circular corners."""
    n = len(points)
    out = []
    for i, (x, y, r) in enumerate(points):
        px, py, _ = points[i - 1]
        nx, ny, _ = points[(i + 1) % n]
        if r <= 0:
            out.append(("L", x, y))
            continue
        ax, ay = px - x, py - y
        bx, by = nx - x, ny - y
        la, lb = math.hypot(ax, ay), math.hypot(bx, by)
        ax, ay, bx, by = ax / la, ay / la, bx / lb, by / lb
        angle = math.acos(max(-1.0, min(1.0, ax * bx + ay * by)))
        t = r / math.tan(angle / 2)
        # y points down: a positive cross product is a clockwise turn, SVG's sweep flag 1
        cross = (x - px) * (ny - y) - (y - py) * (nx - x)
        out.append(("L", x + ax * t, y + ay * t))
        out.append(("A", r, 1 if cross > 0 else 0, x + bx * t, y + by * t))
    parts = []
    for k, seg in enumerate(out):
        if seg[0] == "L":
            parts.append(("M" if k == 0 else "L") + f"{fmt(seg[1])} {fmt(seg[2])}")
        else:
            _, r, sweep, ex, ey = seg
            parts.append(f"A{fmt(r)} {fmt(r)} 0 0 {sweep} {fmt(ex)} {fmt(ey)}")
    return " ".join(parts) + " Z"


def rect(x0, y0, x1, y1):
    return [(x0, y0, 0), (x1, y0, 0), (x1, y1, 0), (x0, y1, 0)]


def letter_b(w):
    s, ro, ri = STROKE, OUTER_RADIUS, INNER_RADIUS
    outer = [(0, 0, 0), (s, 0, 0), (s, TOP, 0), (w, TOP, ro), (w, HEIGHT, ro), (0, HEIGHT, 0)]
    counter = [(s, TOP + s, 0), (w - s, TOP + s, ri), (w - s, HEIGHT - s, ri), (s, HEIGHT - s, 0)]
    return [outer, counter]


def letter_r(w):
    s = STROKE
    return [[(0, HEIGHT, 0), (0, TOP, OUTER_RADIUS), (w, TOP, 0), (w, TOP + s, 0),
             (s, TOP + s, INNER_RADIUS), (s, HEIGHT, 0)]]


def letter_e(w):
    s, ro, ri = STROKE, OUTER_RADIUS, INNER_RADIUS
    bar_top = TOP + X_HEIGHT / 2 - s / 2
    bar_bottom = bar_top + s
    outer = [(0, TOP, ro), (w, TOP, ro), (w, bar_bottom, 0), (s, bar_bottom, 0), (s, HEIGHT - s, ri),
             (w, HEIGHT - s, 0), (w, HEIGHT, 0), (0, HEIGHT, ro)]
    counter = [(s, TOP + s, ri), (w - s, TOP + s, ri), (w - s, bar_top, 0), (s, bar_top, 0)]
    return [outer, counter]


def letter_n(w):
    s = STROKE
    return [[(0, HEIGHT, 0), (0, TOP, 0), (w, TOP, OUTER_RADIUS), (w, HEIGHT, 0), (w - s, HEIGHT, 0),
             (w - s, TOP + s, INNER_RADIUS), (s, TOP + s, 0), (s, HEIGHT, 0)]]


def letter_v(w):
    foot = 16.0                      # half the width of the flat bottom
    inset = STROKE * 1.15            # horizontal width of each diagonal
    slope = (w / 2 - foot) / X_HEIGHT
    notch_y = TOP + (w / 2 - inset) / slope
    return [[(0, TOP, 0), (inset, TOP, 0), (w / 2, notch_y, 0), (w - inset, TOP, 0), (w, TOP, 0),
             (w / 2 + foot, HEIGHT, 0), (w / 2 - foot, HEIGHT, 0)]]


def letter_i(w):
    return [rect(0, TOP, w, HEIGHT), rect(0, 0, w, STROKE)]


def letter_k(w):
    s = STROKE
    arm = 30.0                       # horizontal width of each arm
    upper_join = TOP + 50.0          # where the upper arm leaves the stem
    crotch_x, crotch_y = s + 30.0, upper_join + 12.0
    lower_join = crotch_y + 30.0
    return [[(0, 0, 0), (s, 0, 0), (s, upper_join, 0), (w - arm, TOP, 0), (w, TOP, 0),
             (crotch_x, crotch_y, 0), (w, HEIGHT, 0), (w - arm, HEIGHT, 0), (s + 6.0, crotch_y + 26.0, 0),
             (s, lower_join, 0), (s, HEIGHT, 0), (0, HEIGHT, 0)]]


GLYPHS = [(letter_b, 92.0), (letter_r, 58.0), (letter_e, 92.0), (letter_n, 92.0), (letter_v, 100.0),
          (letter_i, STROKE), (letter_k, 90.0)]


def lettering():
    """Contours of each glyph, placed: [[contour, ...] per glyph], and the lettering's width."""
    widths = [w for _, w in GLYPHS]
    leading = sum(widths[:LEADING_GLYPHS]) + LETTER_GAP * (LEADING_GLYPHS - 1)
    # the leading glyphs sit centred in the box; the rest end at the boxed wordmark's right edge
    inside = BOX_WIDTH - 2 * BOX_PADDING
    assert abs(leading - inside) < 0.01, "leading glyphs no longer fill the box"
    total = BOXED_WIDTH - BOX_PADDING
    rest = sum(widths[LEADING_GLYPHS:]) + LETTER_GAP * (len(widths) - LEADING_GLYPHS - 1)
    xs = []
    x = 0.0
    for k, w in enumerate(widths):
        if k == LEADING_GLYPHS:
            x = total - rest
        xs.append(x)
        x += w + LETTER_GAP
    glyphs = []
    for (make, w), x0 in zip(GLYPHS, xs):
        glyphs.append([[(px + x0, py, r) for px, py, r in contour] for contour in make(w)])
    return glyphs, total


def moved(contours, dx, dy):
    return [[(x + dx, y + dy, r) for x, y, r in c] for c in contours]


def svg(width, height, paths):
    body = "\n".join(f'  <path fill="currentColor" fill-rule="evenodd" d="{d}"/>' for d in paths)
    # width and height equal to the view box keep the parsed drawable in document units
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{fmt(width)}" height="{fmt(height)}" '
            f'viewBox="0 0 {fmt(width)} {fmt(height)}">\n'
            f"{body}\n</svg>\n")


def main():
    glyphs, width = lettering()
    all_contours = [c for g in glyphs for c in g]
    plain = svg(width, HEIGHT, [" ".join(rounded_polygon(c) for c in all_contours)])

    lead = [c for g in glyphs[:LEADING_GLYPHS] for c in g]
    rest = [c for g in glyphs[LEADING_GLYPHS:] for c in g]
    box = [(0, 0, BOX_RADIUS), (BOX_WIDTH, 0, BOX_RADIUS), (BOX_WIDTH, BOX_HEIGHT, BOX_RADIUS),
           (0, BOX_HEIGHT, BOX_RADIUS)]
    box_path = " ".join(rounded_polygon(c) for c in [box] + moved(lead, BOX_PADDING, LETTERING_DROP))
    rest_path = " ".join(rounded_polygon(c) for c in moved(rest, BOX_PADDING, LETTERING_DROP))
    boxed = svg(BOXED_WIDTH, BOX_HEIGHT, [box_path, rest_path])

    here = pathlib.Path(__file__).resolve().parent / "logo"
    here.mkdir(exist_ok=True)
    (here / "wordmark.svg").write_text(plain)
    (here / "wordmark-boxed.svg").write_text(boxed)


if __name__ == "__main__":
    main()
