#!/usr/bin/env python3
"""Draws the program's toolbar icons and cursors as SVG and renders each to PNG.

Run from anywhere: python3 resources/make_pictures.py. Writes resources/icons/<id>.svg with
<id>.png (24 px) and <id>@2x.png (48 px), and resources/cursors/<id>.svg with <id>.png (32 px).
Rendering uses gdk-pixbuf's SVG loader (gdk-pixbuf-thumbnailer). The PNGs are committed, so a
build needs neither this script nor the renderer; the cursors' hot spots live in
platform/CommandUi.cpp.
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
INK = "#1f3a5f"
ACCENT = "#e08a1e"
BLUE = "#3d7fd0"
RED = "#c8322a"
GREEN = "#2f8f46"
PAPER = "#ffffff"


def line(x1, y1, x2, y2, color=INK, width=1.5, extra=""):
    return f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{color}" stroke-width="{width}" stroke-linecap="round" {extra}/>'


def rect(x, y, w, h, fill="none", color=INK, width=1.5, extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}" stroke="{color}" stroke-width="{width}" {extra}/>'


def circle(cx, cy, r, fill="none", color=INK, width=1.5):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{color}" stroke-width="{width}"/>'


def path(d, fill="none", color=INK, width=1.5, extra=""):
    return f'<path d="{d}" fill="{fill}" stroke="{color}" stroke-width="{width}" stroke-linejoin="round" stroke-linecap="round" {extra}/>'


def text(x, y, s, size=12, color=INK, weight="bold"):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans, sans-serif" font-size="{size}" '
            f'font-weight="{weight}" fill="{color}" text-anchor="middle">{s}</text>')


def node(x, y, fill=PAPER):
    return rect(x - 2, y - 2, 4, 4, fill=fill, color=INK, width=1)


def arrow_head(x, y, dx, dy, color=INK):
    # a small filled triangle pointing along (dx, dy)
    px, py = -dy, dx
    pts = f"{x},{y} {x - 3*dx + 2*px},{y - 3*dy + 2*py} {x - 3*dx - 2*px},{y - 3*dy - 2*py}"
    return f'<polygon points="{pts}" fill="{color}"/>'


DASH = 'stroke-dasharray="2,1.5"'
SELECT_ARROW = path("M5 3 L5 19 L9 15 L12 21 L14.5 20 L11.5 14 L17 14 Z", fill=PAPER)
PAGE = path("M5 2.5 H14 L19 7.5 V21.5 H5 Z", fill=PAPER) + path("M14 2.5 V7.5 H19")
GLYPH = path("M4 19 L10 5 L12 5 L18 19 M7 14 H15", width=2)


def align(edge):
    body = ""
    if edge == "left":
        body = line(4, 3, 4, 21) + rect(6, 6, 12, 4, fill=BLUE, width=1) + rect(6, 14, 7, 4, fill=ACCENT, width=1)
    elif edge == "right":
        body = line(20, 3, 20, 21) + rect(6, 6, 12, 4, fill=BLUE, width=1) + rect(11, 14, 7, 4, fill=ACCENT, width=1)
    elif edge == "top":
        body = line(3, 4, 21, 4) + rect(6, 6, 4, 12, fill=BLUE, width=1) + rect(14, 6, 4, 7, fill=ACCENT, width=1)
    elif edge == "bottom":
        body = line(3, 20, 21, 20) + rect(6, 6, 4, 12, fill=BLUE, width=1) + rect(14, 11, 4, 7, fill=ACCENT, width=1)
    elif edge == "hcenter":
        body = line(12, 2, 12, 22, extra=DASH) + rect(5, 6, 14, 4, fill=BLUE, width=1) + rect(8, 14, 8, 4, fill=ACCENT, width=1)
    elif edge == "vcenter":
        body = line(2, 12, 22, 12, extra=DASH) + rect(6, 5, 4, 14, fill=BLUE, width=1) + rect(14, 8, 4, 8, fill=ACCENT, width=1)
    return body


def order_lines(kind):
    if kind == "ltr":
        return "".join(line(4, y, 17, y) for y in (6, 11, 16)) + arrow_head(21, 20, 1, 0) + line(4, 20, 19, 20)
    if kind == "rtl":
        return "".join(line(7, y, 20, y) for y in (6, 11, 16)) + arrow_head(3, 20, -1, 0) + line(5, 20, 20, 20)
    if kind == "ttb":  # columns left to right
        return "".join(line(x, 3, x, 16) for x in (6, 11, 16)) + line(4, 20, 18, 20) + arrow_head(21, 20, 1, 0)
    # columns right to left
    return "".join(line(x, 3, x, 16) for x in (8, 13, 18)) + line(6, 20, 20, 20) + arrow_head(3, 20, -1, 0)


ICONS = {
    # standard toolbar
    57600: PAGE + line(12, 11, 12, 18, color=GREEN, width=2) + line(8.5, 14.5, 15.5, 14.5, color=GREEN, width=2),
    57601: path("M2.5 7 H9 L11 9 H20.5 V19.5 H2.5 Z", fill="#f3d58a") + path("M2.5 19.5 L6 12 H22.5 L19.5 19.5 Z", fill="#f6e2a8"),
    57603: rect(3, 3, 18, 18, fill=BLUE, width=1.2) + rect(7, 3.6, 10, 6, fill=PAPER, width=1) + rect(6, 13, 12, 8, fill=PAPER, width=1),
    57632: line(6, 6, 18, 18, color=RED, width=3) + line(18, 6, 6, 18, color=RED, width=3),
    57635: circle(7, 18, 3) + circle(17, 18, 3) + line(9, 16, 16, 3) + line(15, 16, 8, 3),
    57634: rect(3, 3, 11, 13, fill=PAPER) + rect(9, 8, 11, 13, fill=PAPER),
    57637: rect(4, 4, 14, 17, fill="#c9a46a") + rect(8, 2.5, 6, 4, fill=PAPER, width=1) + rect(10, 9, 10, 12, fill=PAPER),
    57607: rect(7, 3, 10, 7, fill=PAPER) + rect(3, 9, 18, 8, fill="#c7ccd4") + rect(7, 14, 10, 7, fill=PAPER),
    57664: circle(12, 12, 9.5, fill=BLUE, color=BLUE) + text(12, 17, "i", 14, PAPER),
    57670: path("M3 3 L3 15 L6 12 L8.5 17 L10.5 16 L8 11 L12 11 Z", fill=PAPER, width=1.2) + text(17.5, 21, "?", 13, BLUE),
    # view toolbar
    59392: rect(2.5, 4, 19, 16, fill=PAPER) + rect(2.5, 4, 19, 5, fill=BLUE, width=1.2) + "".join(rect(x, 5.3, 2.5, 2.5, fill=PAPER, width=0.6) for x in (4, 8, 12)),
    59393: rect(2.5, 4, 19, 16, fill=PAPER) + rect(2.5, 16, 19, 4, fill=BLUE, width=1.2),
    32772: rect(3, 3, 18, 18, fill=PAPER) + rect(5, 5, 6, 6, fill=RED, width=0.8) + rect(13, 5, 6, 6, fill=GREEN, width=0.8) + rect(5, 13, 6, 6, fill=BLUE, width=0.8) + rect(13, 13, 6, 6, fill=ACCENT, width=0.8),
    40067: rect(3, 3, 18, 18, fill=PAPER) + "".join(line(6, y, 18, y, width=1.2) for y in (8, 12, 16)) + line(14, 16, 14, 16),
    40066: rect(4, 4, 16, 16, fill=PAPER, extra=DASH),
    32807: rect(3, 2.5, 18, 19, fill=PAPER) + rect(3, 2.5, 18, 4, fill=BLUE, width=1.2) + "".join(line(6, y, 10, y, width=1.2) + rect(12, y - 1.5, 7, 3, width=0.8) for y in (10, 14.5, 19)),
    # main tools
    40070: SELECT_ARROW,
    40118: path("M4 18 C 6 6, 16 6, 20 14", width=1.5) + node(4, 18, fill=INK) + node(11, 9) + node(20, 14, fill=INK) + line(11, 9, 6, 6, width=0.8) + circle(6, 6, 1.2, fill=INK, width=0.5),
    40071: GLYPH + line(20, 4, 20, 20, color=BLUE, width=1),
    40075: path("M12 3 L14.5 9 L21 9.3 L16 13.3 L17.8 19.8 L12 16 L6.2 19.8 L8 13.3 L3 9.3 L9.5 9 Z", fill=ACCENT),
    40093: line(4, 20, 20, 4, width=2) + node(4, 20) + node(20, 4),
    40099: path("M3 19 L8 7 L14 16 L21 5", width=2) + node(3, 19) + node(21, 5),
    40096: rect(3.5, 5.5, 17, 13, fill="#dbe7f6", width=2),
    40097: '<ellipse cx="12" cy="12" rx="9" ry="7" fill="#dbe7f6" stroke="%s" stroke-width="2"/>' % INK,
    40095: path("M4 9 L11 3.5 L20 7 L18 19 L7 20 Z", fill="#dbe7f6", width=2),
    40103: path("M3 19 C 5 2, 19 22, 21 5", width=2) + node(3, 19) + node(21, 5),
    40104: path("M12 2.5 L20.2 7.25 L20.2 16.75 L12 21.5 L3.8 16.75 L3.8 7.25 Z", fill="#dbe7f6", width=2),
    40107: rect(3, 4, 18, 16, fill=PAPER) + line(3, 9.3, 21, 9.3, width=1) + line(3, 14.6, 21, 14.6, width=1) + line(9, 4, 9, 20, width=1) + line(15, 4, 15, 20, width=1),
    40112: circle(10, 10, 6.5, fill=PAPER) + line(15, 15, 21, 21, width=3) + line(7, 10, 13, 10) + line(10, 7, 10, 13),
    40113: circle(10, 10, 6.5, fill=PAPER) + line(15, 15, 21, 21, width=3) + line(7, 10, 13, 10),
    32841: path("M2 15 L15 2 L22 9 L9 22 Z", fill="#f3d58a", width=1.2) + "".join(line(x, 15 - (x - 2), x + 2.5, 17.5 - (x - 2), width=1) for x in (5, 8, 11, 14)),
    40024: rect(3, 5, 18, 14, fill="none", color=RED, extra=DASH) + rect(7, 9, 10, 6, fill="#dbe7f6", width=1),
    40080: align("left"),
    40081: align("right"),
    40082: align("top"),
    40083: align("bottom"),
    40084: align("hcenter"),
    40085: align("vcenter"),
    32820: line(4, 20, 4, 3) + line(4, 20, 21, 20) + arrow_head(4, 2, 0, -1) + arrow_head(22, 20, 1, 0) + line(4, 10, 14, 10, width=0.8, extra=DASH) + line(14, 20, 14, 10, width=0.8, extra=DASH) + circle(14, 10, 2, fill=ACCENT, width=1),
    40046: rect(7, 7, 10, 10, fill="#dbe7f6", width=1.2) + path("M4 12 A 8 8 0 0 1 17 5.2", color=BLUE, width=1.8) + arrow_head(19, 6.5, 1, 0.7, color=BLUE),
    60000: path("M3 6 Q 12 1 21 6 L 21 18 Q 12 23 3 18 Z", fill="#dbe7f6", width=1.5) + node(3, 6) + node(21, 6) + node(3, 18) + node(21, 18),
    40153: rect(8, 8, 8, 8, fill=BLUE, width=1) + rect(4, 4, 16, 16, fill="none", color=BLUE, width=1.2, extra=DASH),
    32830: circle(9, 12, 6, fill="#dbe7f6") + circle(15, 12, 6, fill="#dbe7f6") + path("M12 7.2 A 6 6 0 0 1 12 16.8 A 6 6 0 0 1 12 7.2 Z", fill="#dbe7f6", color="#dbe7f6", width=0.5),
    32834: rect(4, 6, 16, 12, fill="#dbe7f6") + line(2, 21, 22, 3, color=RED, width=1.8),
    # node tools
    40119: path("M3 18 C 8 4, 16 4, 21 18", width=1.5) + node(12, 8.5, fill=GREEN) + line(12, 13, 12, 21, color=GREEN, width=2) + line(8, 17, 16, 17, color=GREEN, width=2),
    40120: path("M3 18 C 8 4, 16 4, 21 18", width=1.5) + node(12, 8.5, fill=RED) + line(8, 17, 16, 17, color=RED, width=2),
    40121: path("M3 18 C 5 10, 9 8, 11 8") + path("M13 8 C 15 8, 19 10, 21 18") + node(11, 8) + node(13, 11, fill=ACCENT),
    40122: path("M3 18 C 5 10, 9 8, 12 8 C 15 8, 19 10, 21 18") + node(12, 8, fill=GREEN) + line(9, 13, 15, 13, color=GREEN, width=1) ,
    40141: path("M3 19 C 6 4, 18 4, 21 19", width=2) + node(3, 19) + node(21, 19),
    40142: path("M3 19 L12 5 L21 19", width=2) + node(3, 19) + node(12, 5) + node(21, 19),
    40165: path("M5 5 H19 V19 H5 Z", fill="#dbe7f6", extra=DASH) + line(8, 8, 16, 16, color=RED, width=2.5) + line(16, 8, 8, 16, color=RED, width=2.5),
    40166: path("M4 4 H12 V12 H4 Z", extra=DASH, width=1) + circle(14, 14, 6.5, fill="#dbe7f6"),
    40167: circle(8, 8, 5, width=1) + rect(8, 8, 12, 12, fill="#dbe7f6"),
    40168: path("M3 18 L7 9 L12 13 L16 6 L21 15", width=1, extra=DASH) + path("M3 18 C 8 2, 16 20, 21 15", color=BLUE, width=2),
    32855: rect(3, 3, 11, 11, fill="#dbe7f6") + circle(16, 16, 5, fill=PAPER, color=GREEN) + line(16, 13, 16, 19, color=GREEN) + line(13, 16, 19, 16, color=GREEN),
    32862: rect(6, 6, 10, 10, fill="#dbe7f6") + line(11, 2, 11, 20, width=1) + line(2, 11, 20, 11, width=1) + arrow_head(11, 1.5, 0, -1) + arrow_head(11, 21, 0, 1) + arrow_head(1.5, 11, -1, 0) + arrow_head(21, 11, 1, 0),
    # output-area tools
    32792: rect(3, 5, 18, 14, fill="#fbe3e1", color=RED, extra=DASH) + line(15, 13, 21, 19, width=1.2) + line(15, 13, 15, 16, width=1.2),
    32794: rect(3, 5, 13, 10, fill="#fbe3e1", color=RED, extra=DASH) + path("M12 10 L12 22 L15 19 L17 23 L18.5 22.3 L16.5 18.5 L20.5 18.5 Z", fill=PAPER, width=1),
    32791: rect(3, 5, 18, 14, fill="none", color=RED, extra=DASH) + line(7, 8, 17, 16, color=INK, width=2) + line(17, 8, 7, 16, color=INK, width=2),
    32789: path("M3 21 L3 8 L12 3 L21 8 L21 21 Z", fill="#dbe7f6", width=1.2) + circle(9, 15, 2.3) + circle(15, 15, 2.3) + line(10.5, 13.3, 15, 6) + line(13.5, 13.3, 9, 6),
    32888: path("M4 20 L20 20", width=2) + path("M14 3 L19 8 L10 17 L5 17 L5 12 Z", fill="#c7ccd4", width=1.2) + line(5, 17, 3, 19, width=1.5),
    57609: rect(4, 3, 12, 16, fill=PAPER) + circle(15, 14, 4.5, fill="#dbe7f6") + line(18, 17.5, 21.5, 21, width=2.5),
    # panel buttons
    40051: text(9, 17, "A", 15, INK) + text(17, 20, "a", 10, BLUE),
    40176: text(12, 18, "A", 14, INK),
    40053: text(8, 19, "A", 9, INK) + text(16, 19, "A", 15, BLUE),
    40052: rect(4, 4, 16, 16, fill="none", width=1, extra=DASH) + text(12, 18, "A", 14, INK),
    40087: order_lines("ltr"),
    32805: order_lines("rtl"),
    40089: order_lines("ttb"),
    40088: order_lines("ttb2"),
    40091: "".join(line(3, y, 21, y) for y in (5, 9.5, 14, 18.5)),
    40092: "".join(line(3, y, 21 - w, y) for y, w in ((5, 0), (9.5, 6), (14, 3), (18.5, 9))),
    40150: rect(4, 3, 14, 18, fill="#f3d58a") + line(7, 3, 7, 21, width=1) + path("M12.5 8 L13.7 10.6 L16.5 10.8 L14.4 12.6 L15 15.4 L12.5 13.9 L10 15.4 L10.6 12.6 L8.5 10.8 L11.3 10.6 Z", fill=ACCENT, width=0.8),
    32870: rect(3, 3, 12, 16, fill="#f3d58a") + line(6, 3, 6, 19, width=1) + circle(17, 17, 5, fill=PAPER, color=GREEN) + line(17, 14, 17, 20, color=GREEN) + line(14, 17, 20, 17, color=GREEN),
}


def arrow_cursor(fill=PAPER):
    return path("M1 1 L1 17 L5 13 L8 19.5 L10.5 18.5 L7.5 12 L13 12 Z", fill=fill, color="#000000", width=1)


def crosshair(x, y, r=7):
    return (line(x - r, y, x + r, y, color="#ffffff", width=3) + line(x, y - r, x, y + r, color="#ffffff", width=3)
            + line(x - r, y, x + r, y, color="#000000", width=1) + line(x, y - r, x, y + r, color="#000000", width=1))


def badge(svg_body):
    # a small shape beside the cursor's point: white halo, black line
    return f'<g transform="translate(12,12)">{svg_body}</g>'


def small(body):
    return f'<g transform="translate(13,13) scale(0.75)">{body}</g>'


def magnifier(plus):
    s = circle(9, 9, 7, fill="#ffffff", color="#000000", width=1.5) + line(14, 14, 22, 22, color="#000000", width=3)
    s += line(5.5, 9, 12.5, 9, color="#000000", width=1.5)
    if plus:
        s += line(9, 5.5, 9, 12.5, color="#000000", width=1.5)
    return s


def node_arrow(extra=""):
    return arrow_cursor(fill="#000000") + extra


def double_arrow(horizontal):
    if horizontal:
        return (path("M2 10 L8 5 L8 8 L20 8 L20 5 L26 10 L20 15 L20 12 L8 12 L8 15 Z", fill="#ffffff", color="#000000", width=1))
    return path("M10 2 L15 8 L12 8 L12 20 L15 20 L10 26 L5 20 L8 20 L8 8 L5 8 Z", fill="#ffffff", color="#000000", width=1)


CURSORS = {
    146: arrow_cursor() + small(rect(2, 2, 12, 10, fill="#ffffff", color="#000000", width=1.2, extra=DASH)),
    158: crosshair(8, 8) + small('<ellipse cx="8" cy="8" rx="7" ry="5.5" fill="none" stroke="#000" stroke-width="1.4"/>'),
    153: crosshair(8, 8) + small(line(2, 14, 14, 2, color="#000000", width=1.4)),
    156: crosshair(8, 8) + small(path("M2 6 L8 1.5 L15 4 L13.5 14 L4 14.5 Z", color="#000000", width=1.4)),
    154: crosshair(8, 8) + small(rect(1.5, 3, 13, 10, color="#000000", width=1.4)),
    163: crosshair(8, 8) + small(path("M1 14 C 3 0, 13 16, 15 2", color="#000000", width=1.4)),
    162: path("M7 13 L7 5 A1.5 1.5 0 0 1 10 5 L10 11 L10 3.5 A1.5 1.5 0 0 1 13 3.5 L13 11 L13 4.5 A1.5 1.5 0 0 1 16 4.5 L16 12 L16 7 A1.5 1.5 0 0 1 19 7 L19 17 C19 21 17 23 13.5 23 L11.5 23 C9 23 8 22 6.5 20 L3.5 15.5 A1.5 1.5 0 0 1 6 13.8 Z", fill="#ffffff", color="#000000", width=1),
    184: crosshair(8, 8, 8) + circle(8, 8, 3, color="#000000", width=1),
    129: arrow_cursor() + small(rect(1, 1, 14, 14, fill="#ffffff", color="#000000", width=1) + path("M8 3 L9.5 6.5 L13 6.7 L10.3 9 L11.2 12.5 L8 10.6 L4.8 12.5 L5.7 9 L3 6.7 L6.5 6.5 Z", fill="#000000", color="#000000", width=0.5)),
    148: crosshair(8, 8) + small(path("M8 1 L10 6 L15 6.3 L11 9.6 L12.4 14.6 L8 11.8 L3.6 14.6 L5 9.6 L1 6.3 L6 6 Z", fill="#ffffff", color="#000000", width=1.2)),
    202: crosshair(8, 8) + small(rect(1.5, 3, 13, 10, color="#000000", width=1.4, extra=DASH)),
    149: arrow_cursor() + small(rect(1, 4, 14, 10, fill="#ffffff", color="#000000", width=1) + text(8, 12.5, "A", 9, "#000000")),
    187: path("M2 22 L4 15 L17 2 L22 7 L9 20 Z", fill="#ffffff", color="#000000", width=1) + line(4, 15, 9, 20, color="#000000", width=1) + path("M2 22 L3 18.5 L5.5 21 Z", fill="#000000", color="#000000", width=0.5),
    189: magnifier(False),
    188: magnifier(True),
    198: node_arrow(small(path("M1 14 C 3 2, 13 2, 15 14", color="#000000", width=1.5))),
    199: node_arrow(small(path("M1 14 L8 2 L15 14", color="#000000", width=1.5))),
    195: node_arrow(),
    196: node_arrow(small(line(8, 2, 8, 14, color="#000000", width=2) + line(2, 8, 14, 8, color="#000000", width=2))),
    272: node_arrow(small(rect(1, 1, 14, 14, color="#000000", width=1.2) + line(8, 4, 8, 12, color="#000000", width=1.5) + line(4, 8, 12, 8, color="#000000", width=1.5))),
    197: node_arrow(small(line(2, 8, 14, 8, color="#000000", width=2.2))),
    262: (path("M12 1 L16 5 L13.5 5 L13.5 10.5 L19 10.5 L19 8 L23 12 L19 16 L19 13.5 L13.5 13.5 L13.5 19 L16 19 L12 23 L8 19 L10.5 19 L10.5 13.5 L5 13.5 L5 16 L1 12 L5 8 L5 10.5 L10.5 10.5 L10.5 5 L8 5 Z", fill="#ffffff", color="#000000", width=1)),
    164: crosshair(8, 8) + small(path("M8 1 L14.5 4.7 L14.5 11.3 L8 15 L1.5 11.3 L1.5 4.7 Z", color="#000000", width=1.4)),
    217: line(4, 8, 12, 8, color="#ffffff", width=3) + line(8, 4, 8, 12, color="#ffffff", width=3) + line(4, 8, 12, 8, color="#000000", width=1) + line(8, 4, 8, 12, color="#000000", width=1),
    1178: double_arrow(True),
    1179: double_arrow(False),
    1146: path("M4 20 L4 12 A 8 8 0 0 1 12 4 L16 4 L16 1 L22 6 L16 11 L16 8 L12 8 A 4 4 0 0 0 8 12 L8 20 Z", fill="#ffffff", color="#000000", width=1),
    263: crosshair(8, 8) + small(rect(1, 4, 14, 9, color="#000000", width=1) + line(0, 15, 16, 1, color="#000000", width=1.6)),
    266: crosshair(8, 8) + small("".join(line(1, y, 15, y, color="#000000", width=1.3) for y in (3, 8, 13))),
}


def write_svg(folder, name, body, size):
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
           f'viewBox="0 0 {size} {size}">{body}</svg>\n')
    file = os.path.join(HERE, folder, f"{name}.svg")
    with open(file, "w", encoding="utf-8") as out:
        out.write(svg)
    return file


def render(svg, png, pixels):
    subprocess.run(["gdk-pixbuf-thumbnailer", "-s", str(pixels), svg, png], check=True)


def main():
    for ident, body in sorted(ICONS.items()):
        svg = write_svg("icons", ident, body, 24)
        render(svg, os.path.join(HERE, "icons", f"{ident}.png"), 24)
        render(svg, os.path.join(HERE, "icons", f"{ident}@2x.png"), 48)
    for ident, body in sorted(CURSORS.items()):
        svg = write_svg("cursors", ident, body, 32)
        render(svg, os.path.join(HERE, "cursors", f"{ident}.png"), 32)
    # the application icon
    app = (rect(2, 2, 28, 28, fill="#1f3a5f", color="#1f3a5f", width=1, extra='rx="5"')
           + path("M7 24 L14 7 L16.5 7 L23.5 24 M10 18 H20.5", color="#ffffff", width=3)
           + line(5, 27, 27, 5, color=ACCENT, width=2))
    svg = write_svg("icons", "quorvinx", app, 32)
    for pixels in (32, 64, 128):
        render(svg, os.path.join(HERE, "icons", f"quorvinx-{pixels}.png"), pixels)
    with open(os.path.join(HERE, "pictures.qrc"), "w", encoding="utf-8") as qrc:
        qrc.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/qvx">\n')
        for ident in sorted(ICONS):
            qrc.write(f"    <file>icons/{ident}.png</file>\n    <file>icons/{ident}@2x.png</file>\n")
        for pixels in (32, 64, 128):
            qrc.write(f"    <file>icons/quorvinx-{pixels}.png</file>\n")
        for ident in sorted(CURSORS):
            qrc.write(f"    <file>cursors/{ident}.png</file>\n")
        qrc.write("</qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
