#!/usr/bin/python3
"""Draws the editor's skin: the eight pictures in this folder and docs/skin-contact-sheet.png.

Run by hand after changing the artwork (the build only embeds the files it wrote):

    /usr/bin/python3 skin/generate-skin.py

Needs Debian's python3-cairo and python3-pil and the DejaVu fonts. The output is the same on
every run (the textures come from fixed seeds).

The editor composites a pixel d under a knob pixel s with transparency a (0 covers, 255 shows
through) as s + ((a * (d - s)) >> 8). The knob pictures therefore hold the knob's own colour
wherever it covers anything, and the alpha pictures hold 255 - coverage: white outside the knob,
black on it, grey on its anti-aliased edge and its shadow.
"""

import math
import os
import random

import cairo
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SHEET = os.path.join(HERE, "..", "docs", "skin-contact-sheet.png")

WIDTH, HEIGHT = 530, 340  # the editor window
PANEL_HEIGHT = 280        # the information panel covers the window's upper part

SANS = "DejaVu Sans"
SANS_CONDENSED = "DejaVu Sans Condensed"
SERIF = "DejaVu Serif"

# Colours of the face plate (r, g, b in 0..1).
PANEL_TOP = (0.205, 0.190, 0.172)
PANEL_BOTTOM = (0.135, 0.125, 0.115)
CAPTION = (0.925, 0.870, 0.745)
ACCENT = (0.835, 0.655, 0.330)
WELL = (0.905, 0.845, 0.700)
INK = (0.10, 0.09, 0.08)

SWEEP_DEGREES = 300.0  # the pointer's travel from minimum to maximum

# Knobs of the editor: picture, left, top. Frame sizes come with the picture.
BIG, GOLD, GREEN, RED = "KnobImage", "GoldKnob", "GreenKnob", "RedKnob"
KNOBS = [
    (BIG, 368, 41), (BIG, 440, 41), (BIG, 404, 148),
    (RED, 308, 44), (RED, 308, 116), (RED, 308, 188),
    (GOLD, 68, 44), (GOLD, 68, 116), (GOLD, 68, 188),
    (GOLD, 128, 44), (GOLD, 128, 116), (GOLD, 128, 188),
    (GOLD, 188, 44), (GOLD, 188, 116), (GOLD, 188, 188),
    (GREEN, 248, 44), (GREEN, 248, 116), (GREEN, 248, 188),
]
# The value readouts and the version label: the controls print black text over these wells.
# The version label's text starts at its very left: its well reaches two pixels further out.
WELLS = [(368, 108, 65, 17), (440, 108, 65, 17), (404, 215, 65, 17), (246, 317, 79, 17)] + [
    (x, y, 53, 17) for x in (64, 124, 184, 244, 304) for y in (92, 164, 236)]
# Buttons draw their own silver face; the plate gets a recess around them.
BUTTONS = [(384, 236, 105, 21), (248, 292, 47, 18), (295, 292, 47, 18), (342, 292, 47, 18)]
BAND_COLUMNS = [("EQ 2", 90), ("EQ 3", 150), ("EQ 4", 210), ("FR", 270), ("EQ 1", 330)]
BAND_ROWS = [("Freq", 66), ("Gain", 138), ("Q", 210)]
BIG_CAPTIONS = [("Drive", 400, 36), ("Dry Gain", 472, 36), ("Out Gain", 436, 143)]
INFO_SPOT = (520, 10)  # a press in the top-right corner opens the information panel


class KnobStyle:
    """One filmstrip: frame size, grid, and how its knob is drawn."""

    def __init__(self, frame, columns, rows, skirt_radius, cap_radius, tint):
        self.frame, self.columns, self.rows = frame, columns, rows
        self.skirt_radius, self.cap_radius, self.tint = skirt_radius, cap_radius, tint

    @property
    def count(self):
        return self.columns * self.rows


STYLES = {
    BIG: KnobStyle(65, 10, 12, 25.5, 18.5, (0.80, 0.80, 0.82)),    # silver cap
    GOLD: KnobStyle(44, 10, 6, 17.0, 13.5, (0.90, 0.70, 0.30)),    # anodised caps
    GREEN: KnobStyle(44, 10, 6, 17.0, 13.5, (0.30, 0.66, 0.36)),
    RED: KnobStyle(44, 10, 6, 17.0, 13.5, (0.84, 0.20, 0.15)),
}


# --- helpers -------------------------------------------------------------------------------

def surface_to_image(surface):
    """A cairo ARGB32 surface as a PIL RGBA image with straight (not premultiplied) colour."""
    surface.flush()
    size = (surface.get_width(), surface.get_height())
    return Image.frombuffer("RGBA", size, bytes(surface.get_data()), "raw", "BGRa",
                            surface.get_stride(), 1)


def image_to_surface(image):
    """A PIL RGB image as an opaque cairo surface, to draw on further."""
    data = bytearray(image.convert("RGBA").tobytes("raw", "BGRa"))
    return cairo.ImageSurface.create_for_data(data, cairo.FORMAT_ARGB32, image.width,
                                              image.height, image.width * 4)


def text_options(context):
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_GRAY)
    options.set_hint_style(cairo.HINT_STYLE_SLIGHT)
    options.set_hint_metrics(cairo.HINT_METRICS_ON)
    context.set_font_options(options)


def text(context, string, x, y, size, colour, face=SANS, bold=True, align="centre",
         italic=False, spacing=0.0):
    """Draws string with its baseline at y, centred on x (or starting / ending at x)."""
    context.select_font_face(face, cairo.FONT_SLANT_ITALIC if italic else cairo.FONT_SLANT_NORMAL,
                             cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    context.set_font_size(size)
    if spacing:
        width = sum(context.text_extents(ch).x_advance + spacing for ch in string) - spacing
    else:
        width = context.text_extents(string).x_advance
    start = {"centre": x - width / 2, "left": x, "right": x - width}[align]
    # Whole pixels keep small captions crisp.
    context.move_to(round(start), round(y))
    context.set_source_rgb(*colour)
    if spacing:
        for ch in string:
            context.show_text(ch)
            context.rel_move_to(spacing, 0)
    else:
        context.show_text(string)
    return width


def engraved_text(context, string, x, y, size, colour, **kwargs):
    """Text stamped into the plate: a dark copy one pixel up, then the text itself."""
    text(context, string, x, y - 1, size, (0.0, 0.0, 0.0), **kwargs)
    return text(context, string, x, y, size, colour, **kwargs)


def rounded_rectangle(context, x, y, w, h, r):
    context.new_sub_path()
    context.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    context.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    context.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    context.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    context.close_path()


def inset(context, x, y, w, h, r, depth=1.0):
    """A recess around the rectangle (x, y, w, h): dark above and left, light below and right."""
    context.set_line_width(1.0)
    rounded_rectangle(context, x - 0.5, y - 0.5, w + 1, h + 1, r)
    context.set_source_rgba(0, 0, 0, 0.55 * depth)
    context.stroke()
    rounded_rectangle(context, x - 1.5, y - 1.5, w + 3, h + 3, r + 1)
    context.set_source_rgba(1, 1, 1, 0.10 * depth)
    context.stroke()


def groove(context, x0, y0, x1, y1):
    """An engraved line: dark, with a light edge one pixel lower right."""
    context.set_line_width(1.0)
    for dx, colour in ((0.0, (0, 0, 0, 0.45)), (1.0, (1, 1, 1, 0.07))):
        context.move_to(x0 + 0.5 + dx, y0 + 0.5 + dx)
        context.line_to(x1 + 0.5 + dx, y1 + 0.5 + dx)
        context.set_source_rgba(*colour)
        context.stroke()


def pointer_direction(style, frame):
    """Unit vector of the pointer in a frame: from the minimum, clockwise, over the sweep."""
    degrees = -SWEEP_DEGREES / 2 + SWEEP_DEGREES * frame / (style.count - 1)
    angle = math.radians(degrees)
    return math.sin(angle), -math.cos(angle)


# --- the face plate ------------------------------------------------------------------------

def brushed_plate(context, width, height, seed):
    """Dark warm plate with a faint horizontal grain."""
    gradient = cairo.LinearGradient(0, 0, 0, height)
    gradient.add_color_stop_rgb(0, *PANEL_TOP)
    gradient.add_color_stop_rgb(1, *PANEL_BOTTOM)
    context.set_source(gradient)
    context.paint()
    rng = random.Random(seed)
    context.set_line_width(1.0)
    for y in range(height):
        for _ in range(3):
            x = rng.uniform(-40, width)
            context.move_to(x, y + 0.5)
            context.line_to(x + rng.uniform(30, 160), y + 0.5)
            shade = rng.choice((0.0, 1.0))
            context.set_source_rgba(shade, shade, shade, rng.uniform(0.008, 0.025))
            context.stroke()


def scale_ticks(context, style, left, top):
    """The knob's scale printed on the plate, around the frame's transparent margin."""
    cx, cy = left + style.frame / 2, top + style.frame / 2
    inner = style.skirt_radius + 3.0
    for i in range(11):
        dx, dy = pointer_direction(style, i * (style.count - 1) / 10)
        major = i in (0, 5, 10)
        outer = inner + (4.0 if major else 2.5)
        context.set_line_width(1.6 if major else 1.0)
        context.move_to(cx + dx * inner, cy + dy * inner)
        context.line_to(cx + dx * outer, cy + dy * outer)
        context.set_source_rgba(*CAPTION, 0.85 if major else 0.55)
        context.stroke()


def info_badge(context):
    x, y = INFO_SPOT
    context.new_path()
    context.arc(x, y, 6.5, 0, 2 * math.pi)
    context.set_source_rgba(*CAPTION, 0.75)
    context.set_line_width(1.2)
    context.stroke()
    text(context, "i", x + 0.5, y + 4, 10, CAPTION, face=SERIF)


def product_name(context, x, y, scale=1.0):
    """'Kestrum' small and spaced above 'Ardentwerker'."""
    text(context, "KESTRUM", x + 2, y, 11 * scale, ACCENT, face=SANS, align="left",
         spacing=4.0 * scale)
    return engraved_text(context, "Ardentwerker", x, y + 27 * scale, 28 * scale, CAPTION,
                         face=SERIF, italic=True, align="left")


def draw_gui_back():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, WIDTH, HEIGHT)
    context = cairo.Context(surface)
    text_options(context)
    brushed_plate(context, WIDTH, HEIGHT, seed=11)

    # Two sections: the band matrix on the left, the stage on the right.
    for x, y, w, h in ((6, 12, 356, 252), (366, 12, 158, 272)):
        rounded_rectangle(context, x + 0.5, y + 0.5, w, h, 6)
        context.set_source_rgba(0, 0, 0, 0.16)
        context.fill_preserve()
        context.set_line_width(1.0)
        context.set_source_rgba(0, 0, 0, 0.5)
        context.stroke()
        rounded_rectangle(context, x + 1.5, y + 1.5, w, h, 6)
        context.set_source_rgba(1, 1, 1, 0.06)
        context.stroke()
    for x in (240, 300):  # FR and EQ 1 stand apart from the three inner bands
        groove(context, x - 1, 22, x - 1, 254)

    for name, cx in BAND_COLUMNS:
        engraved_text(context, name, cx, 35, 11.5, ACCENT)
    for name, cy in BAND_ROWS:
        engraved_text(context, name, 58, cy + 4, 11, CAPTION, face=SANS_CONDENSED, align="right")
    for name, cx, baseline in BIG_CAPTIONS:
        engraved_text(context, name, cx, baseline, 12, CAPTION)
    engraved_text(context, "Model", 436, 271, 11, CAPTION)
    engraved_text(context, "Program", 318, 286, 11, CAPTION)

    for style_name, left, top in KNOBS:
        scale_ticks(context, STYLES[style_name], left, top)

    for x, y, w, h in WELLS:
        inset(context, x, y, w, h, 2)
        gradient = cairo.LinearGradient(0, y, 0, y + h)
        gradient.add_color_stop_rgb(0, *[c * 0.90 for c in WELL])
        gradient.add_color_stop_rgb(0.3, *WELL)
        gradient.add_color_stop_rgb(1, *[min(1.0, c * 1.04) for c in WELL])
        rounded_rectangle(context, x, y, w, h, 2)
        context.set_source(gradient)
        context.fill()
    for x, y, w, h in BUTTONS:
        inset(context, x, y, w, h, 1, depth=1.4)
        context.rectangle(x, y, w, h)
        context.set_source_rgb(0.75, 0.75, 0.75)
        context.fill()

    product_name(context, 16, 288)
    text(context, "TUBE SATURATION STAGE", 18, 326, 8, CAPTION, face=SANS, bold=False,
         align="left", spacing=1.5)
    info_badge(context)
    return surface_to_image(surface).convert("RGB")


# --- the information panel -----------------------------------------------------------------

GUIDE = [
    ("Knobs", [
        "Drag up or down to turn a knob.",
        "Drag with the right button held for fine steps.",
        "Double-click a knob to return it to its default.",
    ]),
    ("Model", [
        "Press the model button, move to a model, release.",
    ]),
    ("Program", [
        "Copy: keep the current settings for comparison.",
        "Xchg: swap the current settings with the kept ones.",
        "Reset: return the current program to its defaults.",
    ]),
]


def draw_cpr_back():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, WIDTH, PANEL_HEIGHT)
    context = cairo.Context(surface)
    text_options(context)
    brushed_plate(context, WIDTH, PANEL_HEIGHT, seed=12)
    rounded_rectangle(context, 6.5, 6.5, WIDTH - 13, PANEL_HEIGHT - 13, 6)
    context.set_source_rgba(*ACCENT, 0.8)
    context.set_line_width(1.0)
    context.stroke()

    product_name(context, 24, 40, scale=1.15)
    text(context, "Version 1.0", WIDTH - 24, 40, 11, CAPTION, align="right")
    text(context, "Tube saturation stage", WIDTH - 24, 71, 11, CAPTION, bold=False,
         align="right")
    groove(context, 24, 86, WIDTH - 25, 86)

    y = 110
    for heading, lines in GUIDE:
        text(context, heading, 24, y, 11, ACCENT, align="left")
        for line in lines:
            text(context, line, 104, y, 11, CAPTION, bold=False, align="left")
            y += 17
        y += 8
    groove(context, 24, y - 6, WIDTH - 25, y - 6)
    text(context, "Click anywhere on this panel to close it.", WIDTH / 2, y + 15, 11, ACCENT)
    return surface_to_image(surface).convert("RGB")


# --- knobs ---------------------------------------------------------------------------------

def spun_metal(style, seed):
    """The knob's cap: spun metal with its two broad highlights. Light and spinning marks do
    not turn with the knob, so every frame shares this texture."""
    size = style.frame
    rng = random.Random(seed)
    rings = [rng.uniform(-1.0, 1.0) for _ in range(4 * size)]
    centre = size / 2
    image = Image.new("RGB", (size, size))
    pixels = image.load()
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - centre, y + 0.5 - centre
            r = math.hypot(dx, dy)
            light = math.cos(2 * (math.atan2(dy, dx) + math.pi / 4))
            level = 0.62 + 0.20 * light * abs(light) + 0.035 * rings[int(r * 3)]
            level *= 1.0 - 0.25 * (r / style.cap_radius) ** 4  # the rim turns away from the light
            shine = 0.30 * max(0.0, light) ** 6
            pixels[x, y] = tuple(
                max(0, min(255, round(255 * (t * level * 1.25 + shine)))) for t in style.tint)
    return image_to_surface(image)


def draw_knob(context, style, frame, cap):
    """One frame, centred in its cell: shadow, dark skirt with grip notches, metal cap and
    the pointer."""
    c = style.frame / 2
    skirt, cap_radius = style.skirt_radius, style.cap_radius
    dx, dy = pointer_direction(style, frame)

    # The shadow ends a few pixels inside the cell: a frame's surroundings stay exactly
    # transparent even after compression.
    drop, reach = skirt * 0.07, skirt * 0.16
    shadow = cairo.RadialGradient(c, c + drop, skirt - 2, c, c + drop, skirt + reach)
    shadow.add_color_stop_rgba(0, 0, 0, 0, 0.6)
    shadow.add_color_stop_rgba(1, 0, 0, 0, 0.0)
    context.arc(c, c + drop, skirt + reach, 0, 2 * math.pi)
    context.set_source(shadow)
    context.fill()

    body = cairo.LinearGradient(0, c - skirt, 0, c + skirt)
    body.add_color_stop_rgb(0, 0.30, 0.29, 0.28)
    body.add_color_stop_rgb(1, 0.06, 0.06, 0.06)
    context.arc(c, c, skirt, 0, 2 * math.pi)
    context.set_source(body)
    context.fill()

    # Grip notches turn with the knob, so every step of the value is seen.
    notches = 36 if style.frame > 50 else 24
    angle0 = math.atan2(dy, dx)
    context.set_line_width(1.0)
    for i in range(notches):
        a = angle0 + 2 * math.pi * (i + 0.5) / notches
        context.move_to(c + math.cos(a) * (cap_radius + 1.5), c + math.sin(a) * (cap_radius + 1.5))
        context.line_to(c + math.cos(a) * (skirt - 0.6), c + math.sin(a) * (skirt - 0.6))
        context.set_source_rgba(0, 0, 0, 0.45)
        context.stroke()
    rim = cairo.LinearGradient(0, c - skirt, 0, c + skirt)
    rim.add_color_stop_rgba(0, 1, 1, 1, 0.35)
    rim.add_color_stop_rgba(0.5, 1, 1, 1, 0.0)
    context.arc(c, c, skirt - 0.5, 0, 2 * math.pi)
    context.set_source(rim)
    context.stroke()

    # The cap sits a little proud of the skirt.
    context.arc(c, c + 0.8, cap_radius + 0.8, 0, 2 * math.pi)
    context.set_source_rgba(0, 0, 0, 0.6)
    context.fill()
    context.save()
    context.arc(c, c, cap_radius, 0, 2 * math.pi)
    context.clip()
    context.set_source_surface(cap, 0, 0)
    context.paint()
    context.restore()

    # The pointer: one light line from near the centre across the skirt, edged in black so it
    # reads on silver and on every colour.
    context.set_line_cap(cairo.LINE_CAP_ROUND)
    width = 2.4 if style.frame > 50 else 2.0
    start, end = cap_radius * 0.3, skirt - 1.8
    for grow, colour in ((1.6, (0.0, 0.0, 0.0, 0.75)), (0.0, (0.98, 0.96, 0.90, 1.0))):
        context.set_line_width(width + grow)
        context.move_to(c + dx * start, c + dy * start)
        context.line_to(c + dx * end, c + dy * end)
        context.set_source_rgba(*colour)
        context.stroke()
    context.set_line_cap(cairo.LINE_CAP_BUTT)


def draw_strip(style, background):
    """The filmstrip (frames row by row) and its alpha picture (255 - coverage).

    Where the knob covers less than an eighth of a pixel its colour fades to the plate's,
    so the compressed pictures carry no hard edge into the knob's surroundings."""
    width, height = style.frame * style.columns, style.frame * style.rows
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    context = cairo.Context(surface)
    cap = spun_metal(style, seed=style.frame)
    for k in range(style.count):
        context.save()
        context.translate((k % style.columns) * style.frame, (k // style.columns) * style.frame)
        context.rectangle(0, 0, style.frame, style.frame)
        context.clip()
        draw_knob(context, style, k, cap)
        context.restore()
    knob = surface_to_image(surface)
    coverage = knob.getchannel("A")
    faded = knob.copy()
    faded.putalpha(coverage.point(lambda a: min(255, 8 * a)))
    plate = Image.new("RGBA", knob.size, tuple(round(c) for c in background) + (255,))
    colour = Image.alpha_composite(plate, faded).convert("RGB")
    alpha = coverage.point(lambda a: 255 - a)
    return colour, alpha


def plate_colour_under(back, style_name):
    """Mean plate colour inside the knob's circle over every place the strip is used."""
    style = STYLES[style_name]
    sums, count = [0, 0, 0], 0
    for name, left, top in KNOBS:
        if name != style_name:
            continue
        c, r = style.frame / 2, style.skirt_radius
        for y in range(style.frame):
            for x in range(style.frame):
                if math.hypot(x + 0.5 - c, y + 0.5 - c) < r:
                    pixel = back.getpixel((left + x, top + y))
                    sums = [s + p for s, p in zip(sums, pixel)]
                    count += 1
    return [s / count for s in sums]


# --- writing and checking ------------------------------------------------------------------

def save_jpeg(image, name, quality=95):
    # High quality and full-resolution colour: the alpha edges must not ring.
    image.save(os.path.join(HERE, name + ".jpg"), "JPEG", quality=quality, subsampling=0,
               optimize=True)


def blend_from(target, source, alpha, x, y, clip=None):
    """The editor's compositing, to the bit: source's frame grid placed at (x, y), its
    transparency from the blue byte of the alpha picture, clipped to clip (l, t, r, b)."""
    left, top, right, bottom = clip or (0, 0, target.width - 1, target.height - 1)
    dst, src, tra = target.load(), source.load(), alpha.convert("RGB").load()
    for ty in range(max(top, y), min(bottom, y + source.height - 1) + 1):
        for tx in range(max(left, x), min(right, x + source.width - 1) + 1):
            s, d = src[tx - x, ty - y], dst[tx, ty]
            a = tra[tx - x, ty - y][2]
            dst[tx, ty] = tuple(sc + ((a * (dc - sc)) >> 8) for sc, dc in zip(s, d))


def load(name):
    for extension in (".bmp", ".jpg"):
        path = os.path.join(HERE, name + extension)
        if os.path.exists(path):
            return Image.open(path).convert("RGB")
    raise FileNotFoundError(name)


def place_frame(target, strip, alpha, style, frame, left, top):
    """Blends one frame at (left, top) the way a knob does: the whole grid shifted so the
    frame lands there, clipped to the knob's rectangle."""
    column, row = frame % style.columns, frame // style.columns
    blend_from(target, strip, alpha, left - column * style.frame, top - row * style.frame,
               (left, top, left + style.frame - 1, top + style.frame - 1))


def sample_controls(editor):
    """What the controls print over the plate, roughly (the editor's own font is Tahoma bold,
    8 points, in black), to judge the wells and the recesses."""
    surface = image_to_surface(editor)
    context = cairo.Context(surface)
    text_options(context)
    readouts = ["+6.0 dB", "-2.5 dB", "Off dB", None] + ["1.00 kHz", "+3.0 dB", "1.50 oct"] * 5
    for (x, y, w, h), readout in zip(WELLS, readouts):
        if readout:
            text(context, readout, x + w / 2, y + 12, 10.5, INK, face=SANS_CONDENSED)
    text(context, "Version 1.0", 248, 329, 10.5, INK, face=SANS_CONDENSED, align="left")
    for (x, y, w, h), caption in zip(BUTTONS, ["Classic", "Xchg", "Copy", "Reset"]):
        context.rectangle(x + 0.5, y + 0.5, w - 1, h - 1)
        context.set_source_rgb(0.50, 0.50, 0.50)
        context.set_line_width(1.0)
        context.stroke()
        text(context, caption, x + w / 2, y + h / 2 + 4, 10.5, INK, face=SANS_CONDENSED)
    return surface_to_image(surface).convert("RGB")


def contact_sheet():
    """The knobs blended on the plate from the files as written (so the compression shows),
    the information panel, and eleven frames of each strip from minimum to maximum."""
    back, panel = load("GUIBack"), load("CPRBack")
    strips = {name: (load(name), load("KnobImageAlpha" if name == BIG else "SmallKnobAlpha"))
              for name in STYLES}
    editor = back.copy()
    for i, (name, left, top) in enumerate(KNOBS):
        style = STYLES[name]
        frame = (i * 37 + 11) % style.count
        place_frame(editor, *strips[name], style, frame, left, top)
    editor = sample_controls(editor)

    gap = 16
    sheet_width = 2 * WIDTH + 3 * gap
    rows_height = sum(STYLES[n].frame + gap for n in STYLES)
    sheet = Image.new("RGB", (sheet_width, HEIGHT + rows_height + 2 * gap), (60, 60, 60))
    sheet.paste(editor, (gap, gap))
    sheet.paste(panel, (WIDTH + 2 * gap, gap))
    y = HEIGHT + 2 * gap
    for name, style in STYLES.items():
        left, top = next((l, t) for n, l, t in KNOBS if n == name)
        tile = back.crop((left, top, left + style.frame, top + style.frame))
        for i in range(11):
            frame = round(i * (style.count - 1) / 10)
            cell = tile.copy()
            place_frame(cell, *strips[name], style, frame, 0, 0)
            sheet.paste(cell, (gap + i * (style.frame + 4), y))
        y += style.frame + gap
    sheet.save(SHEET, "PNG", optimize=True)


def main():
    back = draw_gui_back()
    save_jpeg(back, "GUIBack")
    save_jpeg(draw_cpr_back(), "CPRBack")

    big_colour, big_alpha = draw_strip(STYLES[BIG], plate_colour_under(back, BIG))
    big_colour.save(os.path.join(HERE, "KnobImage.bmp"))      # 24-bit
    big_alpha.save(os.path.join(HERE, "KnobImageAlpha.bmp"))  # 8-bit, grey palette
    small_alpha = None
    for name in (GOLD, GREEN, RED):
        colour, alpha = draw_strip(STYLES[name], plate_colour_under(back, name))
        save_jpeg(colour, name)
        # The three small knobs share one alpha picture, so they must share one outline.
        assert small_alpha is None or alpha.tobytes() == small_alpha.tobytes()
        small_alpha = alpha
    # Higher quality than the colour pictures: a ringing alpha would tint the plate.
    save_jpeg(small_alpha, "SmallKnobAlpha", quality=98)
    contact_sheet()


if __name__ == "__main__":
    main()
