#!/usr/bin/python3
"""Writes a device photo library for the client's photo picker: point the client at it with
KELVOR_PHOTO_LIBRARY=<folder>.

  <folder>/Saved Photos/IMG_0001.JPG ... IMG_0130.JPG   130 dated photos, one every five hours, with GPS
  <folder>/旅行/TRIP_0001.JPG ...                       twelve trip photos, two of them 3264 x 2448
  <folder>/旅行/TRIP_EDIT.JPG                           a photo edited in place: its sidecar and rendition
  <folder>/空/                                          an empty album
  <folder>/camera/FRAME_0001.JPG ...                    camera frames, held sideways (orientation 6)

Photos are baseline JPEGs of 8 x 8 colour blocks with an EXIF block (date taken, orientation, position), written
with the standard library alone, so the same folder comes out for the same arguments.

Usage: scripts/photo-library.py <folder>
"""

import datetime
import os
import struct
import sys

# The standard tables of the JPEG specification (Annex K): luminance and chrominance DC codes.
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
# An AC table with the end-of-block code alone: every block is one flat colour.
AC_EOB = ([1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], [0x00])


def huffman_codes(table):
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.bits = 0

    def put(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.bits += length
        while self.bits >= 8:
            self.bits -= 8
            byte = (self.acc >> self.bits) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
        self.acc &= (1 << self.bits) - 1

    def flush(self):
        if self.bits:
            self.put(0x7F, 8 - self.bits)
        return bytes(self.out)


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def dht(table_class, table_id, table):
    counts, symbols = table
    return segment(0xC4, bytes([table_class << 4 | table_id]) + bytes(counts) + bytes(symbols))


def rational(value):
    return (int(round(value * 10000)), 10000)


def exif_block(taken, orientation, latitude, longitude):
    """An APP1 payload: IFD0 (orientation, the EXIF and GPS pointers), the EXIF IFD (date taken), the GPS IFD."""
    def ifd(entries, offset):
        # entries: (tag, type, count, raw value bytes); values over four bytes go after the IFD.
        head = struct.pack(">H", len(entries))
        data = b""
        data_at = offset + 2 + 12 * len(entries) + 4
        for tag, kind, count, raw in entries:
            if len(raw) <= 4:
                head += struct.pack(">HHI", tag, kind, count) + raw.ljust(4, b"\0")
            else:
                head += struct.pack(">HHII", tag, kind, count, data_at + len(data))
                data += raw + (b"\0" if len(raw) % 2 else b"")
        return head + struct.pack(">I", 0) + data

    def degrees(value):
        whole = int(value)
        minutes = int((value - whole) * 60)
        seconds = (value - whole - minutes / 60) * 3600
        return b"".join(struct.pack(">II", *r) for r in [(whole, 1), (minutes, 1), rational(seconds)])

    date = taken.strftime("%Y:%m:%d %H:%M:%S").encode() + b"\0"
    exif_entries = [(0x9003, 2, len(date), date)]
    gps_entries = [(0x0000, 1, 4, bytes([2, 2, 0, 0])), (0x0001, 2, 2, b"N\0"), (0x0002, 5, 3, degrees(latitude)),
                   (0x0003, 2, 2, b"E\0"), (0x0004, 5, 3, degrees(longitude))]
    ifd0_size = 2 + 12 * 3 + 4
    exif_at = 8 + ifd0_size
    exif = ifd(exif_entries, exif_at)
    gps_at = exif_at + len(exif)
    gps = ifd(gps_entries, gps_at)
    ifd0 = ifd([(0x0112, 3, 1, struct.pack(">H", orientation)), (0x8769, 4, 1, struct.pack(">I", exif_at)),
                (0x8825, 4, 1, struct.pack(">I", gps_at))], 8)
    return b"Exif\0\0" + b"MM\0\x2a" + struct.pack(">I", 8) + ifd0 + exif + gps


def jpeg(width, height, colour_at, exif=None):
    """A baseline JPEG (4:4:4, quality tables of ones) whose 8 x 8 blocks are flat colours from colour_at(bx, by)."""
    out = b"\xff\xd8"
    if exif:
        out += segment(0xE1, exif)
    out += segment(0xDB, bytes([0]) + bytes([1] * 64)) + segment(0xDB, bytes([1]) + bytes([1] * 64))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    out += dht(0, 0, DC_LUMA) + dht(1, 0, AC_EOB) + dht(0, 1, DC_CHROMA) + dht(1, 1, AC_EOB)
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    dc_codes = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA), huffman_codes(DC_CHROMA)]
    eob = huffman_codes(AC_EOB)[0]
    writer = BitWriter()
    previous = [0, 0, 0]
    for by in range((height + 7) // 8):
        for bx in range((width + 7) // 8):
            r, g, b = colour_at(bx, by)
            ycc = (0.299 * r + 0.587 * g + 0.114 * b, -0.1687 * r - 0.3313 * g + 0.5 * b + 128,
                   0.5 * r - 0.4187 * g - 0.0813 * b + 128)
            for c in range(3):
                # A flat block's DC coefficient is 8 x (level - 128); the table of ones keeps it as it is.
                dc = int(round(8 * (ycc[c] - 128)))
                diff = dc - previous[c]
                previous[c] = dc
                size = abs(diff).bit_length()
                code, length = dc_codes[c][size]
                writer.put(code, length)
                if size:
                    writer.put(diff if diff > 0 else diff + (1 << size) - 1, size)
                writer.put(*eob)
    return out + writer.flush() + b"\xff\xd9"


def pattern(seed):
    """Soft diagonal bands of two colours from the seed."""
    a = ((seed * 73) % 200 + 30, (seed * 151) % 200 + 30, (seed * 37) % 200 + 30)
    b = ((seed * 19) % 200 + 30, (seed * 97) % 200 + 30, (seed * 211) % 200 + 30)

    def colour_at(bx, by):
        t = ((bx + by) % 16) / 15
        return tuple(a[i] * (1 - t) + b[i] * t for i in range(3))
    return colour_at


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main(argv):
    if len(argv) != 2 or argv[1].startswith("-"):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = argv[1]
    start = datetime.datetime(2026, 10, 1, 8, 0, 0)
    # The demo member's position.
    latitude, longitude = 39.9087, 116.3975
    for i in range(130):
        taken = start + datetime.timedelta(hours=5 * i)
        write(os.path.join(root, "Saved Photos", "IMG_%04d.JPG" % (i + 1)),
              jpeg(640, 480, pattern(i + 1), exif_block(taken, 1, latitude + i * 0.001, longitude)))
    trip = datetime.datetime(2026, 7, 1, 9, 0, 0)
    for i in range(12):
        size = (3264, 2448) if i < 2 else (1024, 768)
        write(os.path.join(root, "旅行", "TRIP_%04d.JPG" % (i + 1)),
              jpeg(size[0], size[1], pattern(501 + i), exif_block(trip + datetime.timedelta(hours=i), 1, 30.25, 120.16)))
    edited = os.path.join(root, "旅行", "TRIP_EDIT.JPG")
    write(edited, jpeg(1024, 768, pattern(901), exif_block(trip, 1, 30.25, 120.16)))
    write(os.path.join(root, "旅行", ".TRIP_EDIT.JPG.xmp"),
          b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><crs:Cropped>True</crs:Cropped></x:xmpmeta>')
    write(os.path.join(root, "旅行", ".TRIP_EDIT.JPG.edited.jpg"), jpeg(640, 480, pattern(903)))
    os.makedirs(os.path.join(root, "空"), exist_ok=True)
    for i in range(3):
        write(os.path.join(root, "camera", "FRAME_%04d.JPG" % (i + 1)),
              jpeg(1024, 768, pattern(701 + i), exif_block(start, 6, latitude, longitude)))
    print("KELVOR_PHOTO_LIBRARY=%s" % os.path.abspath(root))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
