#!/usr/bin/python3
"""Writes the three splash pages that come with the client into resources/<id>/index.html: 13001 the birthday
greeting, 13121 the hint to change the cover photo, 13131 the hint to use special follow. The pages carry the
placeholders the client fills after copying them into the member's splash folder (ksplash_id, kuser_name,
khead_url, kclient_version, kdevice_model, kserver_host, kbirthday_month, kbirthday_day, kuser_sex), and close
themselves through the page bridge's "dismiss" command.

Usage: scripts/splash-pages.py [--check]   (--check: exit 1 when the files differ from what it would write)
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PAGES = {
    "13001": ("生日快乐", "#fbe3ea",
              "<h1>kuser_name，生日快乐！</h1><p>kbirthday_month月kbirthday_day日，凯沃网陪你一起过。</p>"),
    "13121": ("换个封面", "#e3f0fb",
              "<h1>kuser_name，换张封面吧</h1><p>更换封面照片，彰显你的个性。</p>"),
    "13131": ("特别关注", "#e8fbe3",
              "<h1>kuser_name，试试特别关注</h1><p>特别关注的好友，一切动态尽在掌握。</p>"),
}

TEMPLATE = """<html><head><meta charset="utf-8"><title>{title}</title>
<meta name="splash" content="ksplash_id"></head>
<body style="background:{colour};text-align:center;font-family:sans-serif">
<p><img src="khead_url" width="80" height="80"></p>
{body}
<p style="color:#888">kclient_version · kdevice_model</p>
<p><a href="http://kserver_host/help">了解更多</a></p>
<p><a href="tes://dismiss" onclick="Tessel.exec(null, null, 'com.tessel.tes', 'dismiss', [], {{}}); return false;">知道了</a></p>
</body></html>
"""


def pages():
    for splash_id, (title, colour, body) in PAGES.items():
        yield os.path.join(ROOT, "resources", splash_id, "index.html"), TEMPLATE.format(title=title, colour=colour,
                                                                                       body=body)


def main():
    check = "--check" in sys.argv[1:]
    differs = False
    for path, text in pages():
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        differs = True
        if not check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    return 1 if check and differs else 0


if __name__ == "__main__":
    sys.exit(main())
