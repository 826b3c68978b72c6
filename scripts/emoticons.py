#!/usr/bin/python3
"""Draws the pictures of the built-in emoticon sets into resources/emoticons/.

  resources/emoticons/<md5 of the code>.gif   one animated picture (two frames, looping) per code
  resources/chat_emotion_playbg_{left,mid,right}@2x.png   the long-press preview bubble, its pointer at the
                                              left, in the middle or at the right

The codes are read from the table texts in KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.cpp, so the
pictures always follow the tables. Every picture is a Noto Color Emoji glyph (Debian's fonts-noto-color-emoji)
chosen by the code's meaning; the second frame lifts it a little, so that it bounces. Drawn with cairo and
written as GIF by PIL (python3-cairo, python3-pil), the output is the same bytes for the same tables.

Usage: scripts/emoticons.py [--check]   (--check: exit 1 when the files are not what it would write)
"""

import hashlib
import io
import os
import re
import subprocess
import sys

try:
    import cairo
    from PIL import Image
except ImportError:
    sys.exit("emoticons.py: needs python3-cairo and python3-pil (Debian's python3, /usr/bin/python3)")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(ROOT, "KNClasses", "Floors", "RichText", "Emoticons", "KNEmotionCacheManager.cpp")
OUTPUT = os.path.join(ROOT, "resources", "emoticons")
SIZE = 32
EMOJI_FONT = "Noto Color Emoji"

def tables():
    text = open(TABLES, encoding="utf-8").read()
    block = text[text.index("kBuiltInSets"):]
    block = block[:block.index("};")]
    sets = []
    for entry in re.split(r'",\s*\n\s*"(?=[(\[])', block[block.index("{") + 1:]):
        joined = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', '"' + entry.strip().strip('"') + '"'))
        sets.append(joined.strip('"'))
    return [[code for code in s.split(",") if code] for s in sets]


# The emoji of a code: by the words in it first, else the set's own row of faces, in table order.
WORDS = [
    ("谄笑", "😏"), ("吃饭", "🍚"), ("调皮", "😜"), ("尴尬", "😅"), ("汗", "😓"), ("惊恐", "😱"), ("囧", "😳"),
    ("可爱", "🥰"), ("酷", "😎"), ("流口水", "🤤"), ("生病", "🤒"), ("叹气", "😔"), ("淘气", "😝"),
    ("舔", "😋"), ("偷笑", "🤭"), ("吻", "😘"), ("色", "😍"), ("晕", "😵"), ("住嘴", "🤐"), ("大笑", "😄"),
    ("害羞", "☺️"), ("口罩", "😷"), ("哭", "😭"), ("困", "😪"), ("难过", "😢"), ("生气", "😠"), ("书呆子", "🤓"),
    ("微笑", "🙂"), ("不", "🙅"), ("惊讶", "😮"), ("吐", "🤮"), ("石化", "🗿"), ("禅师", "🧘"), ("走你", "👋"),
    ("奔跑", "🏃"), ("得意", "😏"), ("喵", "🐱"), ("哦也", "✌️"), ("拍地笑", "🤣"), ("扫灰", "🧹"),
    ("舒服", "😌"), ("下雪了", "❄️"), ("冲锋枪", "🔫"), ("得瑟", "😎"), ("顶牛", "🐂"), ("扩胸", "💪"),
    ("呸", "😤"), ("上课了", "📚"), ("双枪", "🤠"), ("腿部运动", "🦵"), ("压腿", "🤸"), ("摇头", "🙄"),
    ("纠结", "😖"), ("跑", "🏃"), ("揉脸", "🤦"), ("撒娇", "🥺"), ("摔", "🤕"), ("委屈", "🥹"), ("舞", "💃"),
    ("摇摆", "🕺"), ("不要呀", "🙈"), ("疯啦", "🤪"), ("滚筒", "🌀"), ("寂寞", "😶"), ("style", "🐎"),
    ("泪奔", "😹"), ("麦霸", "🎤"), ("猫女", "😼"), ("尿急", "🚽"), ("鸭子舞", "🦆"),
    ("good", "👍"), ("cold", "🥶"), ("hold", "✊"), ("tucao", "🗯️"), ("viz", "👀"),
]
SET_ROWS = [
    "😀😃😄😁😆😊😇🙃😉😌😛😗😙😚🤗🤔🤨😐😑😬🤥😔😴🥳😟😕😣😫😩😤🤯😡🥵😈👻",
    "🐶🐱🐭🐹🐰🦊🐻🐼🐨🐯🦁🐮🐷🐸🐵🐔🐧🐦🐤🦉🐺🐗🐴🦄🐝🐛🦋🐌🐞🐢🐍🐙🦀🐬🐳🐟",
    "👍👎👌✌️🤞🤟🤘🤙👈👉👆👇✋🤚🖐️🖖👋🤝🙏",
    "🐱😺😸😹😻😼😽🙀😿",
    "🦁🐯🐅🐆🐴🐎🦓🦌🐮🐂",
    "🐘🦣🦏🦛🐪🐫🦒🦘",
    "🐥🐣🐤🐦🐧🕊️🦅🦆🦢🦉",
]


def graphemes(row):
    """Splits a row of emoji into single emoji (keeping a variation selector with its base). The glyphs are
    drawn without shaping, so sequences joined by U+200D are not used."""
    out = []
    for ch in row:
        if ch == "\ufe0f" and out:
            out[-1] += ch
        else:
            out.append(ch)
    return out


def emoji_for(code, set_index, position):
    for word, emoji in WORDS:
        if word in code:
            return emoji
    row = graphemes(SET_ROWS[set_index])
    return row[position % len(row)]


def require_font():
    try:
        found = subprocess.run(["fc-match", "-f", "%{family}", EMOJI_FONT], capture_output=True, text=True).stdout
    except OSError:
        found = ""
    if EMOJI_FONT not in found.split(","):
        sys.exit("emoticons.py: the font %r is missing; install the Debian package fonts-noto-color-emoji" % EMOJI_FONT)


def render(emoji, lift):
    """The emoji centred in a SIZE x SIZE transparent picture, lifted by `lift` pixels."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, SIZE, SIZE)
    cr = cairo.Context(surface)
    cr.select_font_face(EMOJI_FONT)
    cr.set_font_size(SIZE * 0.8)
    x_bearing, y_bearing, width, height = cr.text_extents(emoji)[:4]
    cr.move_to((SIZE - width) / 2 - x_bearing, (SIZE - height) / 2 - y_bearing - lift)
    cr.show_text(emoji)
    surface.flush()
    image = Image.frombuffer("RGBA", (SIZE, SIZE), bytes(surface.get_data()), "raw", "BGRa", 0, 1)
    return image


def frame(image):
    """A palette frame whose last colour is transparent (pixels under half opacity)."""
    rgb = Image.new("RGB", image.size, (255, 255, 255))
    rgb.paste(image, mask=image.split()[3])
    paletted = rgb.quantize(colors=255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = paletted.getpalette()[: 255 * 3]
    palette += [0, 0, 0] * (256 - len(palette) // 3)
    paletted.putpalette(palette)
    alpha = image.split()[3]
    pixels = paletted.load()
    mask = alpha.load()
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            if mask[x, y] < 128:
                pixels[x, y] = 255
    return paletted


def gif(code, set_index, position):
    digest = hashlib.md5(code.encode("utf-8")).digest()
    emoji = emoji_for(code, set_index, position)
    frames = [frame(render(emoji, 0)), frame(render(emoji, 2))]
    out = io.BytesIO()
    frames[0].save(out, format="GIF", save_all=True, append_images=frames[1:], loop=0, disposal=2,
                   transparency=255, duration=[1500 + (digest[3] % 50) * 10, 250], optimize=False)
    return out.getvalue()


BUBBLE = (110, 120)  # points; drawn at scale 2
POINTER = {"left": 30, "mid": 55, "right": 80}


def bubble(pointer):
    w, h = BUBBLE
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w * 2, h * 2)
    cr = cairo.Context(surface)
    cr.scale(2, 2)
    body, radius = h - 12, 12
    cr.new_sub_path()
    cr.arc(w - 1.5 - radius, 1.5 + radius, radius, -1.5708, 0)
    cr.arc(w - 1.5 - radius, body - radius, radius, 0, 1.5708)
    cr.line_to(pointer + 10, body)
    cr.line_to(pointer, h - 1.5)
    cr.line_to(pointer - 10, body)
    cr.arc(1.5 + radius, body - radius, radius, 1.5708, 3.1416)
    cr.arc(1.5 + radius, 1.5 + radius, radius, 3.1416, 4.7124)
    cr.close_path()
    cr.set_source_rgba(1, 1, 1, 0.97)
    cr.fill_preserve()
    cr.set_source_rgba(0.72, 0.74, 0.78, 1)
    cr.set_line_width(1)
    cr.stroke()
    out = io.BytesIO()
    surface.write_to_png(out)
    return out.getvalue()


def outputs():
    files = {}
    for set_index, codes in enumerate(tables()):
        for position, code in enumerate(codes):
            files[hashlib.md5(code.encode("utf-8")).hexdigest() + ".gif"] = gif(code, set_index, position)
    return files


def bubbles():
    return {"chat_emotion_playbg_%s@2x.png" % side: bubble(x) for side, x in POINTER.items()}


def main(argv):
    require_font()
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
