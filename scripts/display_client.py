"""The release client on a virtual display (Debian's xvfb), driven with fake mouse and keys (XTest), against the
stand-in servers run as a program of their own (kelvor-server beside the client's build), as remote servers would,
so that their threads and memory are not counted as the client's. Shared by scripts/bench-signed-in and
scripts/bench-screens.
"""
import ctypes
import os
import pathlib
import select
import struct
import subprocess
import time
import zlib

WIDTH, HEIGHT = 320, 568
ACCOUNT, PASSWORD = "xiaoming@kelvor.test", "xiaoming123"


class Failed(Exception):
    pass


class Display:
    """A virtual display the window's size, so the window sits at its origin, and XTest input on it."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failed("Xvfb did not start")
        self.name = ":" + number
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(self.name.encode())
        if not self.display:
            raise Failed("cannot open the display " + self.name)
        self.root = self.x11.XDefaultRootWindow(self.display)

    def close(self):
        self.server.terminate()
        self.server.wait()

    def frame(self):
        """The screen's pixels as bytes, 4 a pixel (blue, green, red, unused), row after row."""
        image = self.x11.XGetImage(self.display, self.root, 0, 0, WIDTH, HEIGHT, 0xFFFFFFFF, 2)
        if not image:
            return b""
        try:
            # XImage: width, height, xoffset, format (ints), then data; bytes_per_line is the 11th int-sized field.
            data = ctypes.c_void_p.from_address(image + 16).value
            per_line = ctypes.c_int.from_address(image + 44).value
            if per_line != WIDTH * 4:
                raise Failed("the display's pixels are not 32 bits each")
            return ctypes.string_at(data, per_line * HEIGHT)
        finally:
            self.x11.XDestroyImage(image)

    def pixels(self, points, frame=None):
        """0xRRGGBB at each (x, y)."""
        frame = frame or self.frame()
        if not frame:
            return [0] * len(points)
        result = []
        for x, y in points:
            i = (y * WIDTH + x) * 4
            result.append(frame[i + 2] << 16 | frame[i + 1] << 8 | frame[i])
        return result

    def picture(self, path, frame=None):
        """The screen as a PNG (for a person to look at a step that went wrong)."""
        frame = frame or self.frame()
        rows = bytearray()
        for y in range(HEIGHT):
            rows.append(0)
            line = frame[y * WIDTH * 4:(y + 1) * WIDTH * 4]
            pixels = bytearray(WIDTH * 3)
            pixels[0::3], pixels[1::3], pixels[2::3] = line[2::4], line[1::4], line[0::4]
            rows += pixels

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        pathlib.Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" +
                                       chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)) +
                                       chunk(b"IDAT", zlib.compress(bytes(rows), 1)) + chunk(b"IEND", b""))

    def _move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.x11.XFlush(self.display)

    def _button(self, down):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1 if down else 0, 0)
        self.x11.XFlush(self.display)

    def tap(self, x, y):
        """A finger's tap; answers the moment it lifted."""
        self._move(x, y)
        time.sleep(0.05)
        self._button(True)
        time.sleep(0.08)
        self._button(False)
        return time.monotonic()

    def drag(self, start, end, seconds=0.25, steps=15):
        self._move(*start)
        time.sleep(0.05)
        self._button(True)
        for i in range(1, steps + 1):
            time.sleep(seconds / steps)
            self._move(start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
        self._button(False)
        return time.monotonic()

    def key(self, keysym, shift=False):
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        shift_code = self.x11.XKeysymToKeycode(self.display, 0xFFE1)
        if shift:
            self.xtst.XTestFakeKeyEvent(self.display, shift_code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        if shift:
            self.xtst.XTestFakeKeyEvent(self.display, shift_code, 0, 0)
        self.x11.XFlush(self.display)

    def type(self, text):
        for ch in text:
            self.key(ord(ch), shift=ch == "@" or ch.isupper())
            time.sleep(0.03)


def blue(p):
    """The client's blue of buttons and bars (0x2E8AE6 and near), not a photo's sky."""
    r, g, b = p >> 16, (p >> 8) & 255, p & 255
    return b > 180 and r < 110 and 100 < g < 170


def light(p):
    return min(p >> 16, (p >> 8) & 255, p & 255) > 225


def dark(p):
    return max(p >> 16, (p >> 8) & 255, p & 255) < 80


def all_of(test, points):
    return lambda d, f=None: all(map(test, d.pixels(points, f)))


# What each screen shows at a few points; each takes the display and, optionally, a frame already read.
SCREENS = {
    # The login guide's round "登录" button, bottom right, over the slideshow.
    "guide": lambda d, f=None: (lambda p: blue(p[0]) and not blue(p[1]))(d.pixels([(260, 500), (160, 300)], f)),
    # The login form: blue bar, white fields, the blue login button.
    "form": lambda d, f=None: (lambda p: blue(p[0]) and blue(p[1]) and light(p[2]))(
        d.pixels([(300, 42), (260, 216), (200, 118)], f)),
    # A new-features page: the big blue circle on a light page.
    "features": lambda d, f=None: (lambda p: blue(p[0]) and light(p[1]))(d.pixels([(160, 300), (20, 60)], f)),
    # The last one, with its "开始体验" button.
    "start": lambda d, f=None: (lambda p: blue(p[0]) and blue(p[1]) and light(p[2]))(
        d.pixels([(160, 300), (100, 514), (20, 60)], f)),
    # The feed: the blue bar across with the light stroke after the menu button, the publish buttons below it.
    "feed": lambda d, f=None: (lambda p: all(map(blue, p[:3])) and not blue(p[3]) and not blue(p[4]) and light(p[5]))(
        d.pixels([(150, 30), (200, 30), (262, 56), (45, 38), (45, 48), (40, 100)], f)),
    # A conversation: the blue bar across (no stroke), the white input bar at the bottom.
    "conversation": lambda d, f=None: (lambda p: all(map(blue, p[:3])) and light(p[3]))(
        d.pixels([(150, 30), (250, 30), (45, 38), (160, 545)], f)),
    # An alert's dark panel in the middle (the update offer).
    "alert": all_of(dark, [(30, 230), (290, 230), (160, 360)]),
    # The chats panel slid over the feed from the right: its white search bar where the feed's bar is blue,
    # its blue "+" at the right.
    "chats": lambda d, f=None: (lambda p: light(p[0]) and blue(p[1]) and light(p[2]))(
        d.pixels([(150, 42), (306, 34), (160, 300)], f)),
    # A person's card over the feed (a tap on an avatar): two blue buttons on a white panel.
    "card": lambda d, f=None: (lambda p: blue(p[0]) and blue(p[1]) and light(p[2]))(
        d.pixels([(60, 375), (260, 375), (160, 400)], f)),
    # The menu slid in from the left: dark rows, the feed's edge at the right.
    "menu": lambda d, f=None: (lambda p: dark(p[0]) and dark(p[1]) and not dark(p[2]))(
        d.pixels([(30, 230), (200, 420), (305, 400)], f)),
}


class StandIn:
    """kelvor-server on free ports; `variables` are the KELVOR_... settings it prints for a client."""

    def __init__(self, program, folder, state="stand-in"):
        self.log = open(folder / "stand-in.log", "ab")
        self.process = subprocess.Popen([program, "--state-dir", str(folder / state)], stdout=subprocess.PIPE,
                                        stderr=self.log)
        text, deadline = b"", time.monotonic() + 60
        # It prints its addresses and variables at once, then serves.
        while time.monotonic() < deadline and (b"KELVOR_" not in text or not text.endswith(b"\n")
                                               or select.select([self.process.stdout], [], [], 0.3)[0]):
            if self.process.poll() is not None:
                raise Failed(f"the stand-in ended (status {self.process.returncode}); see its log")
            if select.select([self.process.stdout], [], [], 1)[0]:
                text += os.read(self.process.stdout.fileno(), 65536)
        self.variables = dict(line.split("=", 1) for line in text.decode().splitlines() if line.startswith("KELVOR_"))
        if "KELVOR_API_HOST" not in self.variables:
            raise Failed("the stand-in printed no addresses")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def stand_in_beside(program):
    """kelvor-server of the same build as the client program."""
    return pathlib.Path(program).resolve().parent.parent / "server" / "kelvor-server"


class Client:
    def __init__(self, program, display, folder, stand_in, environment=None, log="client.log", step=0):
        self.display = display
        self.folder = folder
        self.log_path = folder / log
        self.log = open(self.log_path, "ab")
        env = dict(os.environ, DISPLAY=display.name, **stand_in.variables, **(environment or {}))
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen(
            [program, "--client", "--data-dir", str(folder / "client"), "--quit-after", "86400"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.started = time.monotonic()
        self.pid = self.process.pid
        self.step = step

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()

    def alive(self):
        if self.process.poll() is not None:
            raise Failed(f"the client ended (status {self.process.returncode}); see its log")

    def wait_for(self, condition, what, limit=60):
        """Real time only bounds the wait for another process; the screen is asked again and again."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            self.alive()
            if condition(self.display):
                return
            time.sleep(0.2)
        self.picture("failed-" + what)
        raise Failed(f"the screen never showed {what}")

    def picture(self, name, frame=None):
        self.step += 1
        self.display.picture(self.folder / f"{self.step:03d}-{name}.png", frame)

    def wait_line(self, text, limit):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            self.alive()
            if text.encode() in self.log_path.read_bytes():
                return True
            time.sleep(0.1)
        return False

    # --- figures of the process

    def ticks(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def status(self, key):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
        return 0

    def thread_names(self):
        """How many threads go by each name, most first."""
        names = {}
        for task in pathlib.Path(f"/proc/{self.pid}/task").iterdir():
            try:
                comm = (task / "comm").read_text().strip()
            except OSError:
                continue  # ended meanwhile
            names[comm] = names.get(comm, 0) + 1
        return dict(sorted(names.items(), key=lambda kv: (-kv[1], kv[0])))

    def thread_ticks(self):
        result = {}
        for task in pathlib.Path(f"/proc/{self.pid}/task").iterdir():
            try:
                comm = (task / "comm").read_text().strip()
                fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
                result[task.name] = (comm, int(fields[11]) + int(fields[12]))
            except OSError:
                pass  # ended meanwhile
        return result

    # --- the way in

    def window_shown(self):
        if not self.wait_line("host: window of", 60):
            raise Failed("no window was opened")

    def fill_login_form(self):
        """On the login form: the address and the password typed, not yet sent."""
        d = self.display
        time.sleep(0.5)  # the keyboard slides in
        d.tap(180, 118)
        d.type(ACCOUNT)
        d.tap(180, 160)
        d.type(PASSWORD)
        time.sleep(0.3)

    def to_last_features_page(self):
        d = self.display
        for _ in range(8):
            if SCREENS["start"](d):
                break
            d.drag((280, 300), (40, 300))
            time.sleep(0.8)
        self.wait_for(SCREENS["start"], "the last new-features page")

    def sign_in(self):
        d = self.display
        self.window_shown()
        self.wait_for(SCREENS["guide"], "the login guide")
        d.tap(260, 508)
        self.wait_for(SCREENS["form"], "the login form")
        self.fill_login_form()
        d.tap(229, 216)
        self.wait_for(SCREENS["features"], "the new-features pages")
        self.to_last_features_page()
        d.tap(160, 514)
        self.to_feed()

    def to_feed(self, limit=60):
        """Answers what stands between here and the feed: the update offer (its first button, "以后再说"), the
        chats panel (a tap on the feed's edge left showing), a pushed screen (its back button)."""
        d = self.display
        deadline = time.monotonic() + limit
        unknown = 0
        while time.monotonic() < deadline:
            self.alive()
            time.sleep(0.6)
            if SCREENS["feed"](d):
                time.sleep(0.6)
                if SCREENS["feed"](d):  # not a screen sliding past
                    return
                continue
            unknown += 1
            if SCREENS["alert"](d):
                d.tap(90, 332)
            elif SCREENS["chats"](d):
                d.tap(15, 300)
            elif SCREENS["card"](d):
                d.tap(283, 173)
            elif SCREENS["menu"](d):
                d.tap(305, 300)
            elif unknown >= 6 and blue(d.pixels([(300, 42)])[0]):
                d.tap(22, 42)  # a screen pushed over the feed, after a while without a known one
            else:
                continue
            unknown = 0
        self.picture("failed-feed")
        raise Failed("the screen never came back to the feed")

    def open_conversation(self):
        """The chats panel from the feed's chat button, then the first conversation in it."""
        d = self.display
        d.tap(292, 40)
        self.wait_for(SCREENS["chats"], "the chats panel")
        time.sleep(0.6)
        d.tap(200, 100)
        self.wait_for(SCREENS["conversation"], "a conversation")

    def leave_conversation(self):
        """Back to the chats panel, which a tap on the feed's edge closes."""
        self.display.tap(22, 42)
        self.wait_for(SCREENS["chats"], "the chats panel again")
        time.sleep(0.6)
        self.display.tap(15, 300)
        self.to_feed()
