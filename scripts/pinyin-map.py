#!/usr/bin/python3
"""Writes resources/PinyinMap2.txt: a JSON object from each Han character of U+4E00..U+9FFF to its pinyin in
lower-case letters without tones, as ICU's Han-Latin transliteration reads it (the uconv tool of Debian's
icu-devtools). Characters that ICU leaves untransliterated are left out, so they pass through the converter
unchanged. The output is the same bytes for the same ICU data.

Usage: scripts/pinyin-map.py [--check]   (--check: exit 1 when the file is not what it would write)
"""

import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "PinyinMap2.txt")
FIRST, LAST = 0x4E00, 0x9FFF


def build():
    chars = [chr(c) for c in range(FIRST, LAST + 1)]
    try:
        done = subprocess.run(["uconv", "-f", "utf-8", "-t", "utf-8", "-x", "Han-Latin; Latin-ASCII; Lower"],
                              input="\n".join(chars) + "\n", capture_output=True, text=True, check=True)
    except (OSError, subprocess.CalledProcessError) as error:
        sys.exit("pinyin-map.py: needs uconv (Debian's icu-devtools): %s" % error)
    lines = done.stdout.split("\n")
    table = {}
    for char, latin in zip(chars, lines):
        latin = latin.strip()
        if latin and latin.isascii() and latin.isalpha():
            table[char] = latin
    return json.dumps(table, ensure_ascii=False, separators=(",", ":")) + "\n"


def main():
    text = build()
    if "--check" in sys.argv[1:]:
        with open(OUT, encoding="utf-8") as f:
            sys.exit(0 if f.read() == text else 1)
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
