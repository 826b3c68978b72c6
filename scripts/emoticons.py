#!/usr/bin/env python3
"""Draws the pictures of the built-in emoticon sets into resources/emoticons/.

  resources/emoticons/<md5 of the code>.gif   one animated picture (two frames, looping) per code
  resources/chat_emotion_playbg_{left,mid,right}@2x.png   the long-press preview bubble, its pointer at the
                                              left, in the middle or at the right

The codes are read from the table texts in KNClasses/RichText/Emoticons/KNEmotionCacheManager.cpp, so the
pictures always follow the tables. Every picture is a small face drawn here: the set chooses its colour, the
code's digest its eyes and mouth, and the second frame blinks or opens the mouth.
Run it again after changing a table: the output is the same bytes for the same tables.

Usage: scripts/emoticons.py [--check]   (--check: exit 1 when the files are not what it would write)
"""

import hashlib
import os
import re
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(ROOT, "KNClasses", "RichText", "Emoticons", "KNEmotionCacheManager.cpp")
OUTPUT = os.path.join(ROOT, "resources", "emoticons")
SIZE = 32

# Palette: 0 transparent, 1 outline, 2 face, 3 eyes and mouth, 4 cheeks, 5 white, 6 tongue.
SET_FACES = [(255, 206, 84), (120, 190, 255), (160, 220, 120), (90, 90, 100), (240, 170, 120), (200, 160, 230),
             (255, 240, 150)]


def tables():
    text = open(TABLES, encoding="utf-8").read()
    block = text[text.index("kBuiltInSets"):]
    block = block[:block.index("};")]
    sets = []
    for entry in re.split(r'",\s*\n\s*"(?=[(\[])', block[block.index("{") + 1:]):
        joined = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', '"' + entry.strip().strip('"') + '"'))
        sets.append(joined.strip('"'))
    return [[code for code in s.split(",") if code] for s in sets]


def palette(face):
    colours = [(0, 0, 0), (60, 40, 30), face, (50, 30, 20), (250, 130, 140), (255, 255, 255), (220, 60, 70)]
    colours += [(0, 0, 0)] * (16 - len(colours))
    return b"".join(struct.pack("BBB", *c) for c in colours)


def draw(digest, blink):
    pixels = [[0] * SIZE for _ in range(SIZE)]
    c = (SIZE - 1) / 2.0
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d <= 14.5:
                pixels[y][x] = 2 if d <= 13.2 else 1
    eyes, mouth, cheeks = digest[0] % 3, digest[1] % 4, digest[2] % 2
    for ex in (10, 21):
        if blink:
            for x in range(ex - 2, ex + 3):
                pixels[12][x] = 3
        elif eyes == 0:
            for y in range(10, 14):
                for x in range(ex - 1, ex + 2):
                    pixels[y][x] = 3
        elif eyes == 1:
            for y in range(9, 15):
                for x in range(ex - 2, ex + 3):
                    pixels[y][x] = 5 if abs(x - ex) + abs(y - 12) > 1 else 3
        else:
            for i in range(-2, 3):
                pixels[12 - abs(i)][ex + i] = 3
    if cheeks:
        for x in (7, 8, 23, 24):
            pixels[17][x] = 4
    open_mouth = blink == (mouth == 3)
    for x in range(11, 21):
        t = (x - 15.5) / 5.0
        if mouth in (0, 3):
            y = int(21 + 3 * (1 - t * t))
        elif mouth == 1:
            y = 22
        else:
            y = int(24 - 3 * (1 - t * t))
        pixels[y][x] = 3
        if open_mouth and mouth in (0, 3):
            for yy in range(21, y):
                pixels[yy][x] = 6
    return [value for row in pixels for value in row]


def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    size, next_code = min_size + 1, end + 1
    table = {(i,): i for i in range(clear)}
    bits = bitcount = 0
    out = bytearray()

    def emit(code):
        nonlocal bits, bitcount, size
        bits |= code << bitcount
        bitcount += size
        while bitcount >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            bitcount -= 8
        if next_code > (1 << size) - 1 and size < 12:
            size += 1

    emit(clear)
    word = (indices[0],)
    for k in indices[1:]:
        extended = word + (k,)
        if extended in table:
            word = extended
            continue
        emit(table[word])
        table[extended] = next_code  # 32 x 32 pixels never fill the 4096 codes
        next_code += 1
        word = (k,)
    emit(table[word])
    emit(end)
    if bitcount:
        out.append(bits & 0xFF)
    return bytes(out)


def blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out) + b"\x00"


def gif(code, set_index):
    digest = hashlib.md5(code.encode("utf-8")).digest()
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", SIZE, SIZE, 0xF3, 0, 0)  # global table of 16 colours
    out += palette(SET_FACES[set_index])
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for blink, delay in ((False, 150 + digest[3] % 50), (True, 25)):
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, delay, 0, 0)  # dispose to background, transparent 0
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        out += b"\x04" + blocks(lzw(draw(digest, blink), 4))
    out += b"\x3B"
    return bytes(out)


BUBBLE = (110, 120)  # points; drawn at scale 2
POINTER = {"left": 30, "mid": 55, "right": 80}


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bubble(pointer):
    w, h = BUBBLE[0] * 2, BUBBLE[1] * 2
    body, radius, tip = h - 24, 24, pointer * 2
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            inside = False
            if y < body:
                cx = min(max(x, radius), w - 1 - radius)
                cy = min(max(y, radius), body - 1 - radius)
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                inside, edge = d <= radius, d > radius - 3
                edge = edge or x < 3 or x > w - 4 or y < 3 or y > body - 4
            else:
                inside = abs(x - tip) <= (h - y)
                edge = abs(abs(x - tip) - (h - y)) < 3
            if not inside:
                row += [0, 0, 0, 0]
            elif edge:
                row += [150, 150, 150, 255]
            else:
                row += [252, 252, 252, 240]
        rows.append(row)
    return png(w, h, rows)


def outputs():
    files = {}
    for set_index, codes in enumerate(tables()):
        for code in codes:
            files[hashlib.md5(code.encode("utf-8")).hexdigest() + ".gif"] = gif(code, set_index)
    return files


def bubbles():
    return {"chat_emotion_playbg_%s@2x.png" % side: bubble(x) for side, x in POINTER.items()}


def main(argv):
    files = {os.path.join(OUTPUT, name): data for name, data in outputs().items()}
    files.update({os.path.join(ROOT, "resources", name): data for name, data in bubbles().items()})
    if "--check" in argv:
        stale = [path for path, data in files.items()
                 if not os.path.exists(path) or open(path, "rb").read() != data]
        for path in stale:
            print("stale: " + os.path.relpath(path, ROOT))
        return 1 if stale else 0
    os.makedirs(OUTPUT, exist_ok=True)
    for path, data in files.items():
        with open(path, "wb") as f:
            f.write(data)
    print("%d pictures in resources/" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
