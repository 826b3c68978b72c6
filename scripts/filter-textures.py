#!/usr/bin/python3
"""Writes the photo editor's effect list and the textures of its ready-made effects into resources/:

  resources/FilterConfig.plist   "FilterConfigRoot": the unfiltered photo first, then the twelve effects in the
                                 order of their type numbers ("FilterName" caption, "FilterClass")
  resources/<texture>.png        the textures the effects read, in two shapes:
                                 - a tone map, 256 x 1: pixel x holds the red, green and blue that an input
                                   value x of that channel becomes;
                                 - a frame, 64 x 64: stretched over the whole photo and blended with it in the
                                   way the effect's table in KVFacefilter.cpp names.

The looks are ours: curves and gradients from the few numbers below, written with zlib alone, so the output is
the same bytes on every run.

Usage: scripts/filter-textures.py [--check]   (--check: exit 1 when the files differ from what it would write)
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "resources")
FRAME = 64


def png(width, height, rows):
    """rows: height lists of (r, g, b) tuples, each width long."""
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(
        b"IEND", b"")


def clamp(value):
    return max(0, min(255, int(round(value))))


def curve(x, gamma=1.0, low=0.0, high=255.0, contrast=0.0):
    """x in 0..255 through a gamma, an S-shaped contrast and the output range low..high."""
    t = (x / 255.0) ** gamma
    if contrast:
        t = t + contrast * (t - 0.5) * (1 - abs(2 * t - 1))
    return clamp(low + (high - low) * max(0.0, min(1.0, t)))


# Tone maps: per channel (gamma, low, high, contrast).
TONE_MAPS = {
    "nashvilleMap": ((0.85, 40, 255, 0.2), (0.95, 20, 240, 0.1), (1.1, 70, 220, 0.0)),
    "riseMap": ((0.85, 25, 255, 0.0), (0.9, 15, 250, 0.0), (1.0, 20, 225, 0.0)),
    "waldenMap": ((0.9, 30, 255, 0.0), (0.9, 25, 250, 0.0), (1.15, 60, 210, 0.0)),
    "hefeMap": ((0.95, 5, 255, 0.35), (1.0, 0, 245, 0.35), (1.1, 0, 225, 0.3)),
    "hefeGradientMap": ((0.9, 20, 255, 0.0), (1.0, 10, 245, 0.0), (1.05, 10, 230, 0.0)),
    "hudsonMap": ((1.05, 10, 240, 0.1), (0.95, 15, 250, 0.1), (0.85, 30, 255, 0.1)),
    "amaroMap": ((0.9, 20, 255, 0.1), (0.88, 20, 255, 0.1), (0.95, 35, 240, 0.05)),
    "xproMap": ((1.0, 0, 255, 0.6), (1.0, 5, 250, 0.45), (1.0, 40, 210, -0.2)),
    "toasterCurves": ((0.8, 35, 255, 0.1), (0.95, 15, 235, 0.1), (1.1, 10, 200, 0.1)),
    "toasterColorShift": ((1.0, 10, 255, 0.0), (1.0, 0, 245, 0.0), (1.0, 0, 230, 0.0)),
    "1977map": ((0.85, 60, 255, 0.0), (1.0, 30, 235, 0.0), (1.0, 45, 240, 0.0)),
    "earlyBirdCurves": ((0.85, 40, 250, 0.1), (0.95, 25, 235, 0.1), (1.1, 15, 205, 0.1)),
    "earlybirdMap": ((1.0, 20, 255, 0.0), (1.0, 10, 240, 0.0), (1.0, 0, 220, 0.0)),
    "inkwellMap": ((1.0, 5, 250, 0.3), (1.0, 5, 250, 0.3), (1.0, 5, 250, 0.3)),
}


def radial(centre, edge, power=2.0):
    """A frame from the colour centre in the middle to edge in the corners."""

    def colour(x, y):
        dx = (x + 0.5) / FRAME - 0.5
        dy = (y + 0.5) / FRAME - 0.5
        t = min(1.0, math.sqrt(dx * dx + dy * dy) * math.sqrt(2)) ** power
        return tuple(clamp(c + (e - c) * t) for c, e in zip(centre, edge))

    return colour


def flat(rgb):
    return lambda x, y: rgb


def brushed(base, amplitude):
    """A metal plate: fine horizontal streaks of a fixed pattern around the base colour."""

    def colour(x, y):
        wave = math.sin(y * 1.7) * 0.6 + math.sin(y * 0.37 + x * 0.05) * 0.4
        return tuple(clamp(c + amplitude * wave) for c in base)

    return colour


FRAMES = {
    "vignetteMap": radial((255, 255, 255), (70, 70, 70), 2.5),
    "edgeBurn": radial((255, 255, 255), (120, 95, 80), 1.8),
    "blackboard1024": flat((236, 236, 232)),
    "overlayMap": radial((140, 140, 140), (110, 110, 110), 2.0),
    "hudsonBackground": radial((235, 245, 255), (190, 205, 230), 2.0),
    "hefeSoftLight": flat((150, 128, 110)),
    "hefeMetal": brushed((128, 126, 122), 14),
    "toasterMetal": brushed((130, 128, 124), 12),
    "toasterSoftLight": flat((160, 130, 105)),
    "toasterOverlayMapWarm": radial((165, 130, 110), (100, 75, 70), 2.0),
    "1977blowout": radial((90, 60, 70), (0, 0, 0), 1.5),
    "earlybirdBlowout": radial((70, 55, 35), (0, 0, 0), 1.5),
    "earlybirdOverlayMap": radial((150, 135, 115), (115, 100, 85), 2.0),
}

# The effect list: the unfiltered photo, then types 0 to 11.
EFFECTS = [
    ("原图", "KNNoneFilter"), ("复古", "KVNashvilleFilter"), ("晨光", "KVRiseFilter"), ("美颜", "KVFacefilter"),
    ("淡雅", "KVWaldenFilter"), ("浓郁", "KVHefeFilter"), ("清新", "KVHudsonFilter"), ("暖阳", "KVAmaroFilter"),
    ("反转", "KVXproFilter"), ("烘焙", "KVToasterFilter"), ("胶片", "KV1977Filter"), ("怀旧", "KVEarlybirdFilter"),
    ("黑白", "KVInkwellFilter"),
]


def filter_config():
    entries = "".join(
        "\t\t<dict>\n\t\t\t<key>FilterClass</key>\n\t\t\t<string>%s</string>\n"
        "\t\t\t<key>FilterName</key>\n\t\t\t<string>%s</string>\n\t\t</dict>\n" % (cls, name)
        for name, cls in EFFECTS)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n\t<key>FilterConfigRoot</key>\n\t<array>\n%s\t</array>\n</dict>\n'
            '</plist>\n' % entries).encode("utf-8")


def outputs():
    files = {"FilterConfig.plist": filter_config()}
    for name, channels in TONE_MAPS.items():
        row = [tuple(curve(x, *channel) for channel in channels) for x in range(256)]
        files[name + ".png"] = png(256, 1, [row])
    for name, colour in FRAMES.items():
        files[name + ".png"] = png(FRAME, FRAME, [[colour(x, y) for x in range(FRAME)] for y in range(FRAME)])
    return files


def main(argv):
    check = "--check" in argv
    stale = []
    for name, data in sorted(outputs().items()):
        path = os.path.join(RESOURCES, name)
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old == data:
            continue
        stale.append(name)
        if not check:
            with open(path, "wb") as f:
                f.write(data)
    if check and stale:
        print("filter-textures.py: out of date: " + ", ".join(stale))
        return 1
    print("%d files, %d written" % (len(outputs()), 0 if check else len(stale)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
