#!/usr/bin/env python3
"""Writes Zolvue's SVG pictures into assets/pictures/.

The mascot, the wordmark and the palette are shared by many pictures, so they are drawn
here once and written out as plain SVG. The SVG files are the sources the program compiles
in; run this again after changing a drawing here:

    python3 assets/tools/draw_pictures.py

Only what Qt's SVG renderer draws is used: shapes, paths, gradients, opacity, transforms
and text. No filters, masks or stylesheets.
"""

import math
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures")
FONT = "Noto Sans CJK SC"

# Palette: charcoal-navy surfaces, one warm orange accent, white words.
NAVY_HI = "#333C52"
NAVY = "#232A3B"
NAVY_LO = "#161B26"
NAVY_EDGE = "#465270"
INK = "#151922"
ORANGE = "#FF8A1F"
ORANGE_HI = "#FFB054"
ORANGE_LO = "#D9620B"
WHITE = "#FFFFFF"
MUTED = "#B9C2D3"
CREAM = "#FBF7F0"

# The mascot family: light, base and dark tone of each member's body.
MASCOTS = {
    "orange": ("#FFC06A", "#FF8A1F", "#D45F0A"),
    "teal": ("#7DEBDD", "#22BFAC", "#12877A"),
    "pink": ("#FFABC6", "#FF6D9B", "#D2406D"),
    "yellow": ("#FFE98A", "#FFC928", "#D39A08"),
    "violet": ("#C2B8FF", "#8D7CFF", "#5A47D2"),
    "blue": ("#9BD0FF", "#4DA3FF", "#2A6FC6"),
}


def fmt(v):
    if isinstance(v, float):
        s = f"{v:.2f}".rstrip("0").rstrip(".")
        return "0" if s in ("-0", "") else s
    return str(v)


def svg(width, height, body, defs=""):
    head = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
        f'version="1.2" baseProfile="tiny" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">\n'
    )
    if defs:
        head += "<defs>\n" + defs + "</defs>\n"
    return head + body + "</svg>\n"


def linear(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(
        f'<stop offset="{fmt(o)}" stop-color="{c}"'
        + (f' stop-opacity="{fmt(a)}"' if a != 1 else "")
        + "/>"
        for o, c, a in (st if len(st) == 3 else (st[0], st[1], 1) for st in stops)
    )
    return f'<linearGradient id="{gid}" x1="{fmt(x1)}" y1="{fmt(y1)}" x2="{fmt(x2)}" y2="{fmt(y2)}">{s}</linearGradient>\n'


def radial(gid, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
    fx = cx if fx is None else fx
    fy = cy if fy is None else fy
    s = "".join(
        f'<stop offset="{fmt(o)}" stop-color="{c}"'
        + (f' stop-opacity="{fmt(a)}"' if a != 1 else "")
        + "/>"
        for o, c, a in (st if len(st) == 3 else (st[0], st[1], 1) for st in stops)
    )
    return (
        f'<radialGradient id="{gid}" cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" '
        f'fx="{fmt(fx)}" fy="{fmt(fy)}">{s}</radialGradient>\n'
    )


def text(x, y, s, size, fill=WHITE, bold=True, anchor="start", extra=""):
    weight = ' font-weight="bold"' if bold else ""
    anchor_attr = f' text-anchor="{anchor}"' if anchor != "start" else ""
    return (
        f'<text x="{fmt(x)}" y="{fmt(y)}" font-family="{FONT}" font-size="{fmt(size)}"'
        f'{weight}{anchor_attr} fill="{fill}"{extra}>{s}</text>\n'
    )


# ---------------------------------------------------------------------------------------
# The mascot: a round film-reel fellow with reel ears and big eyes. Drawn in a 100-unit
# box centred on (0, 0); `size` is the box's side in pixels.


def mascot_defs(prefix, color):
    light, base, dark = MASCOTS[color]
    return radial(
        f"{prefix}-{color}-body",
        [(0, light), (0.62, base), (1, dark)],
        cx=0.42, cy=0.38, r=0.66, fx=0.36, fy=0.28,
    ) + radial(f"{prefix}-{color}-ear", [(0, base), (1, dark)], cx=0.4, cy=0.35, r=0.7)


def mascot(prefix, color, cx, cy, size, mood="smile", look=(0.0, 0.0), tilt=0.0, outline=INK):
    """One mascot. mood: smile, grin, wow, wink, happy. look: pupil offset, -1..1 each."""
    light, base, dark = MASCOTS[color]
    k = size / 100.0
    body = f"url(#{prefix}-{color}-body)"
    ear = f"url(#{prefix}-{color}-ear)"
    g = [f'<g transform="translate({fmt(cx)} {fmt(cy)}) scale({fmt(k)}) rotate({fmt(tilt)})">\n']
    # Reel ears: a disc with a hub and four holes.
    for ex in (-29.0, 29.0):
        ey = -29.0
        g.append(f'<circle cx="{fmt(ex)}" cy="{fmt(ey)}" r="15.5" fill="{ear}" stroke="{outline}" stroke-width="3.2"/>\n')
        for a in range(4):
            ang = math.radians(45 + 90 * a)
            g.append(
                f'<circle cx="{fmt(ex + 8.2 * math.cos(ang))}" cy="{fmt(ey + 8.2 * math.sin(ang))}" r="3" fill="{outline}" fill-opacity="0.55"/>\n'
            )
        g.append(f'<circle cx="{fmt(ex)}" cy="{fmt(ey)}" r="3.4" fill="{light}"/>\n')
    # Body.
    g.append(f'<circle cx="0" cy="5" r="40" fill="{body}" stroke="{outline}" stroke-width="3.4"/>\n')
    g.append('<ellipse cx="-19" cy="-17" rx="9" ry="5" fill="#FFFFFF" fill-opacity="0.45" transform="rotate(-35 -19 -17)"/>\n')
    # Cheeks.
    for sx in (-1, 1):
        g.append(f'<ellipse cx="{fmt(sx * 25.5)}" cy="20" rx="6.5" ry="4" fill="#FF5A76" fill-opacity="0.5"/>\n')
    # Eyes.
    lx, ly = look
    for sx in (-1, 1):
        ex, ey = sx * 14.0, 1.0
        closed = mood == "happy" or (mood == "wink" and sx < 0)
        if closed:
            g.append(
                f'<path d="M{fmt(ex - 8)} {fmt(ey + 4)} Q{fmt(ex)} {fmt(ey - 7)} {fmt(ex + 8)} {fmt(ey + 4)}" '
                f'fill="none" stroke="{outline}" stroke-width="3.6" stroke-linecap="round"/>\n'
            )
            continue
        g.append(f'<ellipse cx="{fmt(ex)}" cy="{fmt(ey)}" rx="10" ry="12" fill="#FFFFFF" stroke="{outline}" stroke-width="2.6"/>\n')
        px, py = ex + 3.2 * lx, ey + 1.5 + 3.5 * ly
        g.append(f'<ellipse cx="{fmt(px)}" cy="{fmt(py)}" rx="6" ry="7.2" fill="{outline}"/>\n')
        g.append(f'<circle cx="{fmt(px + 2.2)}" cy="{fmt(py - 2.8)}" r="2.5" fill="#FFFFFF"/>\n')
        g.append(f'<circle cx="{fmt(px - 2)}" cy="{fmt(py + 2.6)}" r="1.1" fill="#FFFFFF"/>\n')
    # Mouth.
    if mood in ("smile", "wink"):
        g.append(f'<path d="M-9 19 Q0 28 9 19" fill="none" stroke="{outline}" stroke-width="3.4" stroke-linecap="round"/>\n')
    elif mood in ("grin", "happy"):
        g.append(f'<path d="M-11 17 Q0 35 11 17 Z" fill="#7C1D2C" stroke="{outline}" stroke-width="3" stroke-linejoin="round"/>\n')
        g.append('<path d="M-5.5 25.5 Q0 21.5 5.5 25.5 Q0 29.5 -5.5 25.5 Z" fill="#FF7D8F"/>\n')
    elif mood == "wow":
        g.append(f'<ellipse cx="0" cy="22" rx="5.5" ry="6.5" fill="#7C1D2C" stroke="{outline}" stroke-width="3"/>\n')
    g.append("</g>\n")
    return "".join(g)


# ---------------------------------------------------------------------------------------
# The wordmark: "Z", a play button for the "o", then "lvue". `size` is the font size;
# x is the left edge, y the baseline. Widths below are Noto Sans CJK SC Bold's advances.

Z_ADVANCE = 0.613
LVUE_ADVANCE = 2.108


def wordmark_width(size):
    return size * (Z_ADVANCE + 0.035 + 0.60 + 0.035 + LVUE_ADVANCE)


def wordmark(x, y, size, word_fill=WHITE, prefix="wm"):
    r = size * 0.30
    cx = x + size * (Z_ADVANCE + 0.035) + r
    cy = y - size * 0.272
    out = [text(x, y, "Z", size, word_fill)]
    out.append(f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" fill="url(#{prefix}-play)"/>\n')
    t = r * 0.52
    out.append(
        f'<path d="M{fmt(cx - t * 0.55)} {fmt(cy - t)} L{fmt(cx + t * 0.95)} {fmt(cy)} L{fmt(cx - t * 0.55)} {fmt(cy + t)} Z" '
        f'fill="#FFFFFF" stroke="#FFFFFF" stroke-width="{fmt(size * 0.035)}" stroke-linejoin="round"/>\n'
    )
    out.append(text(cx + r + size * 0.035, y, "lvue", size, word_fill))
    return "".join(out)


def wordmark_defs(prefix="wm"):
    return linear(f"{prefix}-play", [(0, ORANGE_HI), (1, ORANGE_LO)], 0, 0, 0.6, 1)


# ---------------------------------------------------------------------------------------
# Shared surfaces.


def titlebar_defs():
    return linear("tb", [(0, "#343D53"), (0.55, "#222938"), (1, "#181C27")])


def titlebar_fill(width):
    return (
        f'<rect x="0" y="0" width="{width}" height="77" fill="url(#tb)"/>\n'
        f'<rect x="0" y="0" width="{width}" height="1" fill="#FFFFFF" fill-opacity="0.10"/>\n'
        f'<rect x="0" y="74" width="{width}" height="1" fill="#0E1118" fill-opacity="0.6"/>\n'
        f'<rect x="0" y="75" width="{width}" height="2" fill="{ORANGE}"/>\n'
    )


def sprockets(x0, x1, y, h=4.0, w=7.0, step=13.0, fill="#FFFFFF", opacity=0.10):
    out = []
    x = x0
    while x + w <= x1:
        out.append(f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w)}" height="{fmt(h)}" rx="1.2" fill="{fill}" fill-opacity="{fmt(opacity)}"/>\n')
        x += step
    return "".join(out)


def app_icon(x, y, side, prefix="ic"):
    """The program's mark: a reel-eared orange tile with a play triangle."""
    k = side / 256.0
    return (
        f'<g transform="translate({fmt(x)} {fmt(y)}) scale({fmt(k)})">\n'
        f'<circle cx="66" cy="58" r="44" fill="url(#{prefix}-ear)" stroke="{INK}" stroke-width="12"/>\n'
        f'<circle cx="190" cy="58" r="44" fill="url(#{prefix}-ear)" stroke="{INK}" stroke-width="12"/>\n'
        f'<circle cx="66" cy="58" r="12" fill="{INK}" fill-opacity="0.55"/>\n'
        f'<circle cx="190" cy="58" r="12" fill="{INK}" fill-opacity="0.55"/>\n'
        f'<rect x="14" y="54" width="228" height="194" rx="58" fill="url(#{prefix}-tile)" stroke="{INK}" stroke-width="12"/>\n'
        f'<path d="M98 96 L178 151 L98 206 Z" fill="#FFFFFF" stroke="#FFFFFF" stroke-width="26" stroke-linejoin="round"/>\n'
        "</g>\n"
    )


def app_icon_defs(prefix="ic"):
    return linear(f"{prefix}-tile", [(0, ORANGE_HI), (0.5, ORANGE), (1, ORANGE_LO)], 0, 0, 0.35, 1) + radial(
        f"{prefix}-ear", [(0, ORANGE), (1, ORANGE_LO)], cx=0.4, cy=0.35, r=0.7
    )


# ---------------------------------------------------------------------------------------
# The pictures.

PICTURES = {}


def picture(name):
    def register(fn):
        PICTURES[name] = fn
        return fn

    return register


@picture("titlebar")
def _titlebar():
    return svg(45, 77, titlebar_fill(45), titlebar_defs())


@picture("logo")
def _logo():
    defs = titlebar_defs() + mascot_defs("lg", "orange") + wordmark_defs()
    body = titlebar_fill(160)
    body += mascot("lg", "orange", 29, 36, 46, "smile", look=(0.5, -0.1))
    body += wordmark(58, 44, 28)
    body += text(58.5, 61, "千万高清 · 任您点播", 9.5, MUTED, bold=False)
    return svg(160, 77, body, defs)


@picture("highlight")
def _highlight():
    defs = linear("hl", [(0, "#4A5672"), (1, "#313A51")])
    defs += linear("hl-glow", [(0, ORANGE, 0), (0.45, ORANGE, 0), (1, ORANGE, 0.55)])
    body = (
        '<rect x="0" y="0" width="154" height="60" fill="url(#hl)"/>\n'
        '<rect x="0" y="0" width="154" height="60" fill="url(#hl-glow)"/>\n'
        '<rect x="0" y="0" width="154" height="1.5" fill="#FFFFFF" fill-opacity="0.16"/>\n'
        f'<rect x="0" y="56" width="154" height="4" fill="{ORANGE}"/>\n'
    )
    return svg(154, 60, body, defs)


def icon24(glyph, lit):
    color = ORANGE_HI if lit else "#C3CAD8"
    defs = ""
    body = ""
    if lit:
        defs = radial("glow", [(0, ORANGE, 0.38), (0.7, ORANGE, 0.12), (1, ORANGE, 0)])
        body += '<circle cx="12" cy="12" r="12" fill="url(#glow)"/>\n'
    body += (
        f'<g fill="none" stroke="{color}" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round">\n'
        + glyph
        + "</g>\n"
    )
    return svg(24, 24, body, defs)


MODE_GLYPH = (
    '<path d="M3.8 3.8 L10.5 10.5"/>\n<path d="M4.3 10.5 H10.5 V4.3"/>\n'
    '<path d="M20.2 20.2 L13.5 13.5"/>\n<path d="M19.7 13.5 H13.5 V19.7"/>\n'
    )
# A small window going down into the screen's corner, where the tray is: nothing like an arrow
# into a box, which reads as a download.
TRAY_GLYPH = (
    '<rect x="3" y="3.5" width="10" height="7.5" rx="1.2"/>\n<path d="M3 6.5 H13"/>\n'
    '<path d="M11.5 13 L16.5 18"/>\n<path d="M12 18 H16.5 V13.5"/>\n'
    '<path d="M20.5 11 V20.5 H11"/>\n'
    )


def power_glyph():
    r, cx, cy = 7.6, 12.0, 13.0
    a0, a1 = math.radians(-62), math.radians(-118)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    return f'<path d="M{fmt(x0)} {fmt(y0)} A{r} {r} 0 1 1 {fmt(x1)} {fmt(y1)}"/>\n<path d="M12 3.5 V12"/>\n'


for _name, _glyph in (("mode", MODE_GLYPH), ("tray", TRAY_GLYPH), ("exit", power_glyph())):
    PICTURES[_name] = (lambda g: lambda: icon24(g, False))(_glyph)
    PICTURES[_name + "-lit"] = (lambda g: lambda: icon24(g, True))(_glyph)


def browser_button(glyph, extra=""):
    defs = linear("bb", [(0, "#46526D"), (1, "#2A3245")])
    body = (
        '<rect x="1" y="1" width="68" height="42" rx="10" fill="url(#bb)" stroke="#56637F" stroke-width="1.2"/>\n'
        '<rect x="3" y="2.2" width="64" height="1.2" rx="0.6" fill="#FFFFFF" fill-opacity="0.16"/>\n'
        f'<g fill="none" stroke="{WHITE}" stroke-width="4.2" stroke-linecap="round" stroke-linejoin="round">\n{glyph}</g>\n'
        + extra
    )
    return svg(70, 44, body, defs)


@picture("back")
def _back():
    return browser_button('<path d="M45 22 H25"/>\n<path d="M33.5 13 L24.5 22 L33.5 31"/>\n')


@picture("forward")
def _forward():
    return browser_button('<path d="M25 22 H45"/>\n<path d="M36.5 13 L45.5 22 L36.5 31"/>\n')


@picture("refresh")
def _refresh():
    # A clockwise circular arrow, open at the top right, with a filled head.
    r, cx, cy = 9.5, 35.0, 22.0
    a0, a1 = math.radians(-28), math.radians(-82)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    glyph = f'<path d="M{fmt(x0)} {fmt(y0)} A{r} {r} 0 1 1 {fmt(x1)} {fmt(y1)}"/>\n'
    tx, ty = -math.sin(a1), math.cos(a1)  # direction of travel at the end
    nx, ny = math.cos(a1), math.sin(a1)
    tip = (x1 + tx * 5.5, y1 + ty * 5.5)
    b1 = (x1 - tx * 0.5 + nx * 5.2, y1 - ty * 0.5 + ny * 5.2)
    b2 = (x1 - tx * 0.5 - nx * 5.2, y1 - ty * 0.5 - ny * 5.2)
    head = (
        f'<path d="M{fmt(tip[0])} {fmt(tip[1])} L{fmt(b1[0])} {fmt(b1[1])} L{fmt(b2[0])} {fmt(b2[1])} Z" '
        f'fill="{WHITE}" stroke="{WHITE}" stroke-width="1.6" stroke-linejoin="round"/>\n'
    )
    return browser_button(glyph, head)


@picture("bottombar")
def _bottombar():
    defs = linear("bt", [(0, "#262D3E"), (1, "#151922")])
    body = (
        '<rect x="0" y="0" width="12" height="35" fill="url(#bt)"/>\n'
        f'<rect x="0" y="0" width="12" height="1" fill="{ORANGE}" fill-opacity="0.75"/>\n'
        '<rect x="0" y="1" width="12" height="1" fill="#FFFFFF" fill-opacity="0.06"/>\n'
    )
    return svg(12, 35, body, defs)


@picture("categorybar")
def _categorybar():
    defs = linear("cb", [(0, "#2A3245"), (1, "#1D2331")])
    body = (
        '<rect x="0" y="0" width="100" height="26" fill="url(#cb)"/>\n'
        '<rect x="0" y="0" width="100" height="1" fill="#FFFFFF" fill-opacity="0.08"/>\n'
        '<rect x="0" y="25" width="100" height="1" fill="#0C0F15" fill-opacity="0.8"/>\n'
    )
    return svg(100, 26, body, defs)


CATEGORIES = [
    ("action", "动作片"),
    ("comedy", "喜剧片"),
    ("romance", "爱情片"),
    ("scifi", "科幻片"),
    ("horror", "恐怖片"),
    ("drama", "剧情片"),
    ("series", "电视剧"),
    ("children", "儿童片"),
    ("variety", "综艺片"),
    ("anime", "原版动漫"),
    ("anime-cantonese", "粤语动漫"),
    ("anime-mandarin", "国语动漫"),
    ("cantonese", "粤语片"),
    ("hd", "高清片"),
    ("mtv", "MTV"),
    ("live", "直播"),
]


def category_button(word):
    defs = linear("cat", [(0, "#3E4964"), (1, "#2C344A")])
    body = '<rect x="1.5" y="3" width="47" height="20" rx="5" fill="url(#cat)" stroke="#56637F" stroke-width="0.8"/>\n'
    body += '<rect x="4" y="3.8" width="42" height="0.9" rx="0.45" fill="#FFFFFF" fill-opacity="0.14"/>\n'
    n = len(word)
    if word == "直播":
        body += '<circle cx="12" cy="13" r="3" fill="#FF4B3E"/>\n'
        body += '<circle cx="12" cy="13" r="4.6" fill="none" stroke="#FF4B3E" stroke-opacity="0.45" stroke-width="1"/>\n'
        body += text(30, 17.5, word, 12, WHITE, anchor="middle")
    elif word.isascii():
        body += text(25, 17.4, word, 12, WHITE, anchor="middle")
    elif n >= 4:
        # Four characters: 11 px, drawn a little narrower so they keep clear of the edges.
        body += text(0, 17.2, word, 11, WHITE, anchor="middle", extra=' transform="translate(25 0) scale(0.9 1)"')
    else:
        body += text(25, 17.6, word, 12, WHITE, anchor="middle")
    return svg(50, 26, body, defs)


for _key, _word in CATEGORIES:
    PICTURES["category/" + _key] = (lambda w: lambda: category_button(w))(_word)


@picture("loading")
def _loading():
    w, h = 467, 163
    colors = ["orange", "teal", "pink", "yellow", "violet", "blue"]
    moods = ["smile", "grin", "wink", "happy", "wow", "smile"]
    defs = linear("ld", [(0, "#283043"), (1, "#141821")])
    defs += radial("ld-glow", [(0, ORANGE, 0.30), (1, ORANGE, 0)], cx=0.5, cy=0.5, r=0.5)
    defs += wordmark_defs()
    for c in colors:
        defs += mascot_defs("ld", c)
    body = f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="16" fill="url(#ld)" stroke="#3B4560" stroke-width="1"/>\n'
    body += '<ellipse cx="233.5" cy="78" rx="130" ry="44" fill="url(#ld-glow)"/>\n'
    # A ring of faces spaced evenly along an ellipse, back ones smaller, all looking at the logo.
    cx, cy, rx, ry = 233.5, 80.0, 192.0, 56.0
    count = 12
    steps = 3600
    pts = [(cx + rx * math.cos(2 * math.pi * i / steps), cy + ry * math.sin(2 * math.pi * i / steps)) for i in range(steps + 1)]
    lengths = [0.0]
    for a, b in zip(pts, pts[1:]):
        lengths.append(lengths[-1] + math.dist(a, b))
    total = lengths[-1]
    faces = []
    j = 0
    for i in range(count):
        want = total * (i + 0.5) / count + total * 0.25  # half a step off the bottom centre
        want %= total
        j = min(range(len(lengths)), key=lambda n: abs(lengths[n] - want))
        fx, fy = pts[j]
        depth = (fy - (cy - ry)) / (2 * ry)  # 0 at the back (top), 1 at the front (bottom)
        size = 29 + 15 * depth
        look = ((cx - fx) / rx * 0.9, (cy - fy) / ry * 0.7)
        faces.append((depth, fx, fy, size, colors[i % len(colors)], moods[i % len(moods)], look))
    for depth, fx, fy, size, c, m, look in sorted(faces):
        body += mascot("ld", c, fx, fy, size, m, look=look, tilt=(fx - cx) / rx * 14)
    ww = wordmark_width(44)
    body += wordmark(cx - ww / 2, 92, 44)
    for i, a in enumerate((1.0, 0.65, 0.35)):
        body += f'<circle cx="{fmt(cx - 14 + 14 * i)}" cy="112" r="3.5" fill="{ORANGE}" fill-opacity="{fmt(a)}"/>\n'
    return svg(w, h, body, defs)


@picture("splash")
def _splash():
    w, h = 400, 160
    defs = linear("sp", [(0, "#2E3649"), (1, "#161A24")])
    defs += radial("sp-glow", [(0, ORANGE, 0.32), (1, ORANGE, 0)])
    defs += linear("sp-field", [(0, "#FFFFFF"), (1, CREAM)])
    defs += wordmark_defs() + mascot_defs("sp", "orange") + mascot_defs("sp", "teal")
    body = f'<rect x="0" y="0" width="{w}" height="{h}" fill="url(#sp)"/>\n'
    body += '<rect x="0" y="0" width="400" height="14" fill="#0F121A" fill-opacity="0.55"/>\n'
    body += sprockets(5, 400, 5)
    body += '<ellipse cx="200" cy="66" rx="150" ry="50" fill="url(#sp-glow)"/>\n'
    ww = wordmark_width(46)
    body += wordmark(200 - ww / 2, 76, 46)
    body += text(200, 101, "千万高清大片 · 任您点播", 12, MUTED, bold=False, anchor="middle")
    body += mascot("sp", "orange", 60, 92, 96, "grin", look=(0.7, -0.2), tilt=-6)
    body += mascot("sp", "teal", 340, 92, 96, "wink", look=(-0.7, -0.2), tilt=6)
    # The light field where the window writes its status and action labels.
    body += '<rect x="113" y="119.5" width="174" height="35" rx="8" fill="url(#sp-field)" stroke="#FFFFFF" stroke-opacity="0.5" stroke-width="1"/>\n'
    body += f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" fill="none" stroke="#485470" stroke-width="1"/>\n'
    return svg(w, h, body, defs)


@picture("about")
def _about():
    w, h = 400, 160
    defs = linear("ab", [(0, "#2A3245"), (1, "#161A24")])
    defs += linear("ab-rule", [(0, ORANGE, 0), (0.5, ORANGE, 1), (1, ORANGE, 0)], 0, 0, 1, 0)
    defs += mascot_defs("ab", "orange") + mascot_defs("ab", "violet")
    body = f'<rect x="0" y="0" width="{w}" height="{h}" fill="url(#ab)"/>\n'
    body += '<rect x="0" y="0" width="400" height="38" fill="#0F121A" fill-opacity="0.35"/>\n'
    body += '<rect x="60" y="38" width="280" height="1.5" fill="url(#ab-rule)"/>\n'
    body += mascot("ab", "orange", 52, 124, 62, "smile", look=(0.8, -0.5), tilt=-8)
    body += mascot("ab", "violet", 348, 124, 62, "happy", look=(-0.8, -0.5), tilt=8)
    body += f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" fill="none" stroke="#485470" stroke-width="1"/>\n'
    return svg(w, h, body, defs)


@picture("traytip")
def _traytip():
    w, h = 300, 120
    defs = linear("tt-title", [(0, "#39425A"), (1, "#222938")])
    defs += linear("tt-sky", [(0, "#E3EBF6"), (1, "#C9D6E8")])
    defs += linear("tt-bar", [(0, "#2C3447"), (1, "#1A1F2B")])
    defs += app_icon_defs() + mascot_defs("tt", "orange")
    body = f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="6" fill="{CREAM}" stroke="#B8C0CE" stroke-width="1"/>\n'
    body += '<path d="M0.5 24 V6.5 A6 6 0 0 1 6.5 0.5 H293.5 A6 6 0 0 1 299.5 6.5 V24 Z" fill="url(#tt-title)"/>\n'
    body += f'<rect x="0.5" y="24" width="299" height="1.5" fill="{ORANGE}"/>\n'
    body += app_icon(8, 4.5, 16)
    body += text(30, 17.5, "最小化提示", 12.5, WHITE)
    # The notification area of a desktop, the program's icon ringed, its tooltip above.
    body += '<rect x="68" y="32" width="222" height="58" rx="5" fill="url(#tt-sky)" stroke="#AEBBD0" stroke-width="0.8"/>\n'
    body += '<path d="M68 70 H290 V85 A5 5 0 0 1 285 90 H73 A5 5 0 0 1 68 85 Z" fill="url(#tt-bar)"/>\n'
    # Other programs' icons, plain.
    for ix, col in ((164, "#8FA3C0"), (184, "#7FBF9A")):
        body += f'<rect x="{ix - 5.5}" y="74.5" width="11" height="11" rx="2.5" fill="{col}"/>\n'
    # Volume.
    body += '<path d="M228 78 H230.5 L234 75 V86 L230.5 83 H228 Z" fill="#C9D1DF"/>\n'
    body += '<path d="M236.5 77.5 Q239 80.5 236.5 83.5" fill="none" stroke="#C9D1DF" stroke-width="1.2" stroke-linecap="round"/>\n'
    body += text(274, 84.2, "12:30", 9.5, "#E6EAF2", bold=False, anchor="middle")
    # Ours.
    body += app_icon(201.5, 73.5, 13)
    body += f'<circle cx="208" cy="80.5" r="9.2" fill="none" stroke="{ORANGE}" stroke-width="2.2"/>\n'
    # Tooltip box with its tail pointing at the icon.
    body += '<path d="M76 37.5 H282 A2.5 2.5 0 0 1 284.5 40 V57 A2.5 2.5 0 0 1 282 59.5 H214 L208 66 L202 59.5 H76 A2.5 2.5 0 0 1 73.5 57 V40 A2.5 2.5 0 0 1 76 37.5 Z" fill="#FFFBE8" stroke="#9C8D5E" stroke-width="0.9"/>\n'
    body += text(179, 52.5, "Zolvue-千万高清大片任您点", 11, "#1C1C1C", bold=False, anchor="middle")
    # The mascot points the way.
    body += mascot("tt", "orange", 36, 64, 50, "grin", look=(1.0, 0.2), tilt=-8)
    return svg(w, h, body, defs)


@picture("traymenu")
def _traymenu():
    # Drawn at the menu's own size, so nothing is stretched; the first entry starts 48 pixels down,
    # and the mascot, the wordmark and its rule all end above it.
    w, h = 75, 182
    defs = linear("tm", [(0, "#2E3649"), (1, "#1A1F2B")])
    defs += wordmark_defs() + mascot_defs("tm", "orange")
    body = f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="5" fill="url(#tm)" stroke="#465270" stroke-width="1"/>\n'
    body += mascot("tm", "orange", w / 2, 15, 28, "smile", look=(0, 0.2))
    ww = wordmark_width(13)
    body += wordmark(w / 2 - ww / 2, 39.5, 13)
    body += f'<rect x="6" y="43" width="{w - 12}" height="1" fill="{ORANGE}" fill-opacity="0.8"/>\n'
    return svg(w, h, body, defs)


def menu_button(glyph, word):
    defs = linear("mb", [(0, "#3C4761"), (1, "#2A3246")])
    body = '<rect x="0.5" y="0.5" width="74" height="29" rx="5" fill="url(#mb)" stroke="#56637F" stroke-width="1"/>\n'
    body += '<rect x="3" y="1.6" width="69" height="1" rx="0.5" fill="#FFFFFF" fill-opacity="0.14"/>\n'
    body += f'<g fill="none" stroke="{ORANGE_HI}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">\n{glyph}</g>\n'
    body += text(47, 20.2, word, 13, WHITE, anchor="middle")
    return svg(75, 30, body, defs)


@picture("menu-home")
def _menu_home():
    return menu_button('<path d="M9.5 15 L17 8.5 L24.5 15"/>\n<path d="M11.5 13.5 V21.5 H22.5 V13.5"/>\n<path d="M15.5 21.5 V17.5 H18.5 V21.5"/>\n', "主页")


@picture("menu-restore")
def _menu_restore():
    return menu_button('<rect x="10" y="12" width="10" height="9" rx="1.2"/>\n<path d="M13.5 12 V9 H24 V18 H20"/>\n', "还原")


@picture("menu-close")
def _menu_close():
    return menu_button('<path d="M12 10 L22 20"/>\n<path d="M22 10 L12 20"/>\n', "关闭")


@picture("menu-cancel")
def _menu_cancel():
    return menu_button('<path d="M13.5 9.5 L10 13 L13.5 16.5"/>\n<path d="M10.5 13 H19 A4.5 4.5 0 0 1 19 22 H14"/>\n', "取消")


@picture("icon")
def _icon():
    return svg(256, 256, app_icon(0, 0, 256), app_icon_defs())


@picture("hand")
def _hand():
    # Fingertip at (12, 1): the cursor's hot spot.
    d = (
        "M9.6 3.6 A2.4 2.4 0 0 1 14.4 3.6 V11.2 "
        "A2.3 2.3 0 0 1 18.9 12.2 A2.3 2.3 0 0 1 23.3 13.4 "
        "A2.2 2.2 0 0 1 27.6 14.8 V21 "
        "C27.6 24.5 26.2 26 25 27 V27.5 H12.6 V27 "
        "C11 25.6 9.6 24 8.2 22.2 L3.9 17.2 "
        "A1.9 1.9 0 0 1 6.8 14.8 L9.6 17.6 Z"
    )
    body = f'<path d="{d}" fill="#FFFFFF" stroke="{INK}" stroke-width="1.4" stroke-linejoin="round"/>\n'
    body += f'<g stroke="{INK}" stroke-width="1.1" stroke-linecap="round" fill="none">'
    body += '<path d="M14.4 11.2 V16.6"/>\n<path d="M18.9 12.2 V16.8"/>\n<path d="M23.3 13.4 V17.2"/>\n</g>\n'
    body += f'<rect x="12" y="27.4" width="13.6" height="3.8" rx="1" fill="{ORANGE}" stroke="{INK}" stroke-width="1.2"/>\n'
    return svg(32, 32, body)


def main():
    names = sys.argv[1:] or sorted(PICTURES)
    for name in names:
        path = os.path.join(OUT, name + ".svg")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(PICTURES[name]())
    print(f"wrote {len(names)} pictures to {os.path.normpath(OUT)}")


if __name__ == "__main__":
    main()
