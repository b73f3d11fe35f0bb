#!/usr/bin/env python3
"""The arm strokes of the packaged sketch library, as a designer draws them.

Each stroke is the path of a finger on the sketch panel, in panel pixels
relative to the panel's pivot (x right, y up). The path is replayed the way
the panel records a stroke: the finger moves along it at a steady drawing
speed, one frame at a time; whenever it is more than STEP pixels from the
last committed point, the panel commits the point STEP pixels toward it (at
most one a frame); the rest after the last commit is dropped at release.
Committed points go into sketch space as (SCALE * P.x - C.x, SCALE * P.y -
C.y) for the screen position P and the panel pivot C.

Panel of the arena scene this library is drawn for: pivot at (540, 480) on
a 1080 x 1920 screen, step 40 pixels, scale 0.05, so consecutive points are
2 sketch units apart. Every stroke is drawn to the same length, REACH
pixels of finger path, so each uses the panel's whole budget of 14 points
(28 units, 7 times the builder's arm thickness of 4) and the strokes differ
in shape alone.

    python3 strokes.py > lastDrawn.json
    inkfist sketches pack lastDrawn.json ../lastDrawn.bytes
    inkfist sketches show ../lastDrawn.bytes --out /tmp/library.png
"""

import math
import struct

PIVOT = (540.0, 480.0)
STEP = 40.0
SCALE = 0.05
FINGER = 14.0  # pixels a frame: a steady drawing hand (about 840 px/s)
REACH = 540.0  # pixels of finger path in every stroke: 13 to 14 points


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def polyline(*pts):
    return [(float(x), float(y)) for x, y in pts]


def curve(fn, n=120):
    return [fn(i / n) for i in range(n + 1)]


def replay(path):
    """The points the panel commits for a finger following `path`."""
    # Every stroke is drawn at the same length: the panel's whole budget.
    length = sum(math.hypot(bx - ax, by - ay) for (ax, ay), (bx, by) in zip(path, path[1:]))
    k = REACH / length
    ox, oy = path[0]
    path = [(ox + (x - ox) * k, oy + (y - oy) * k) for x, y in path]
    # The finger's positions, frame by frame, at constant speed.
    frames = [path[0]]
    left = FINGER
    for (ax, ay), (bx, by) in zip(path, path[1:]):
        seg = math.hypot(bx - ax, by - ay)
        t = 0.0
        while seg - t >= left:
            t += left
            frames.append((ax + (bx - ax) * t / seg, ay + (by - ay) * t / seg))
            left = FINGER
        left -= seg - t
    frames.append(path[-1])
    # The panel: screen pixels are the pivot plus the panel position.
    screen = [(PIVOT[0] + x, PIVOT[1] + y) for x, y in frames]
    last = screen[0]
    points = [last]
    for p in screen[1:]:
        dx, dy = p[0] - last[0], p[1] - last[1]
        d2 = dx * dx + dy * dy
        if d2 > STEP * STEP:
            d = math.sqrt(d2)
            last = (f32(last[0] + dx / d * STEP), f32(last[1] + dy / d * STEP))
            points.append(last)
    return [[f32(SCALE * x - PIVOT[0]), f32(SCALE * y - PIVOT[1])] for x, y in points]


def arc(cx, cy, r, a0, a1):
    return lambda t: (cx + r * math.cos(math.radians(a0 + (a1 - a0) * t)),
                      cy + r * math.sin(math.radians(a0 + (a1 - a0) * t)))


STROKES = {
    # straight
    "jab": polyline((-300, -20), (-100, -20)),
    "long reach": polyline((-330, 0), (200, 10)),
    "rising": polyline((-300, -60), (60, 40)),
    "falling": polyline((-300, 50), (-10, -50)),
    # bent
    "elbow up": polyline((-320, -40), (-40, -40), (60, 50)),
    "elbow down": polyline((-320, 40), (-30, 40), (70, -50)),
    "right angle": polyline((-300, -40), (20, -40), (20, 40)),
    "boomerang": polyline((-300, -50), (-80, 20), (140, -50)),
    # hooked
    "hook over": polyline((-320, -40), (60, -40)) + curve(arc(60, 10, 50, -90, 140))[1:],
    "hook under": polyline((-320, 40), (70, 40)) + curve(arc(70, -10, 50, 90, -140))[1:],
    "fist curl": polyline((-320, 0), (40, 0)) + curve(lambda t: (
        40 + (45 - 25 * t) * math.sin(t * 1.6 * math.pi),
        45 - (45 - 25 * t) * math.cos(t * 1.6 * math.pi)))[1:],
    # zig-zag
    "saw": polyline((-320, 0), (-230, 35), (-140, -35), (-50, 35), (40, -35), (130, 0)),
    "fine saw": curve(lambda t: (-320 + 380 * t, 12 * (1 - abs((t * 9 % 2) - 1) * 2)), 900),
    "lightning": polyline((-300, 60), (-140, 20), (-180, 0), (-20, -40), (-60, -50), (100, -90)),
    # S-shaped and waves
    "s curve": curve(lambda t: (-320 + 420 * t, 45 * math.sin(t * 2 * math.pi))),
    "lazy s": curve(lambda t: (-340 + 520 * t, 60 * math.sin(t * 2 * math.pi + math.pi))),
    "wave": curve(lambda t: (-330 + 500 * t, 22 * math.sin(t * 4 * math.pi)), 240),
    # arcs and odd ones
    "uppercut": curve(arc(-40, -300, 320, 160, 60)),
    "sweep down": curve(arc(-40, 320, 340, 200, 300)),
    "stairs": polyline((-320, -60), (-220, -60), (-220, -25), (-120, -25), (-120, 10), (-20, 10), (-20, 45), (80, 45)),
    "club": polyline((-320, 0), (80, 0), (80, 40), (120, 40), (120, -40), (80, -40)),
    "short poke": polyline((-280, 30), (-130, 60)),
}


def short(v):
    """The shortest decimal that reads back to the same 32-bit float."""
    for digits in range(1, 10):
        text = "%.*g" % (digits, v)
        if f32(float(text)) == v:
            text = repr(float(text))
            return text[:-2] if text.endswith(".0") else text
    return repr(v)


def main():
    sketches = [replay(path) for path in STROKES.values()]
    lines = ["[" + ",".join("[%s,%s]" % (short(x), short(y)) for x, y in s) + "]" for s in sketches]
    print("[" + ",\n".join(lines) + "]")


if __name__ == "__main__":
    main()
