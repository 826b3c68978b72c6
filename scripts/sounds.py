#!/usr/bin/python3
"""Writes the client's short system sounds into resources/: "sub.wav" (a message sent or received in an open
conversation), "receive_msg.wav" (a new message), "in.wav" (a new notice) and
"send_receive_audio_msg.wav" (a voice sent or received), "motionShake.wav" (a shake of the face-to-face
screen) and "acceptFriend.wav" (someone found by shaking). They are our own tones: 16-bit mono PCM at 16 kHz,
the same bytes on every run.

Usage: scripts/sounds.py [--check]   (--check: exit 1 when the files differ from what it would write)
"""

import io
import math
import os
import struct
import sys
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATE = 16000


def tone(notes):
    """notes: (frequency in Hz, seconds) in turn, each with a short rise and a soft decay."""
    samples = []
    for frequency, seconds in notes:
        count = int(RATE * seconds)
        for i in range(count):
            t = i / RATE
            envelope = min(1.0, i / (0.005 * RATE)) * math.exp(-4.0 * t / seconds)
            value = 0.35 * envelope * (math.sin(2 * math.pi * frequency * t) +
                                       0.25 * math.sin(4 * math.pi * frequency * t))
            samples.append(int(max(-1.0, min(1.0, value)) * 32767))
    return samples


SOUNDS = {
    "sub.wav": [(1318.5, 0.09)],
    "receive_msg.wav": [(987.8, 0.08), (1318.5, 0.14)],
    "send_receive_audio_msg.wav": [(784.0, 0.07), (1046.5, 0.07), (1568.0, 0.12)],
    "in.wav": [(1174.7, 0.07), (880.0, 0.07), (1174.7, 0.12)],
    "motionShake.wav": [(523.3, 0.06), (659.3, 0.06), (523.3, 0.06), (659.3, 0.06)],
    "acceptFriend.wav": [(659.3, 0.08), (880.0, 0.08), (1318.5, 0.16)],
}


def wav_bytes(samples):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))
    return out.getvalue()


def main():
    check = "--check" in sys.argv[1:]
    differ = False
    for name, notes in SOUNDS.items():
        path = os.path.join(ROOT, "resources", name)
        data = wav_bytes(tone(notes))
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old != data:
            differ = True
            if not check:
                with open(path, "wb") as f:
                    f.write(data)
    if check and differ:
        sys.exit("sounds.py: resources/ differ from what it would write")


if __name__ == "__main__":
    main()
