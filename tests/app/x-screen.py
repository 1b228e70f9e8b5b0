# The screen of the X server in $DISPLAY as the GUI scripts judge it: grabs kept as PPM files,
# pixel differences and ink inside a rectangle, and waits on what the screen shows. Grabs are
# taken in-process (XGetImage), so a wait looks often and cheaply; its bound only guards
# against a hang. A rectangle is W H X Y in screen pixels.
# Usage:
#   x-screen.py grab OUT
#   x-screen.py differ A B W H X Y              pixels that differ between two grabs
#   x-screen.py ink A W H X Y                   dark pixels (every channel below 100)
#   x-screen.py wait changed|same REF OUT W H X Y [ALLOWED]
#       grabs into OUT until the rectangle differs from REF by more than 20 pixels (changed)
#       or by no more than ALLOWED pixels, default 0 (same); exit 1 after the bound, with the
#       last difference
#   x-screen.py settle OUT W H X Y              grabs until two grabs in a row agree there
#   x-screen.py page A W H X Y                  the empty page around the rectangle's middle,
#       as "LEFT TOP RIGHT BOTTOM": the first dark pixels from the middle outwards
import ctypes
import sys
import time

BOUND_SECONDS = 60


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")
        self.root = self.x.XDefaultRootWindow(self.display)
        values = [ctypes.c_uint() for _ in range(7)]
        self.x.XGetGeometry(self.display, self.root, *[ctypes.byref(v) for v in values])
        self.width, self.height = values[3].value, values[4].value

    def grab(self):
        """The whole screen as (width, height, RGB bytes)."""
        image = self.x.XGetImage(self.display, self.root, 0, 0, self.width, self.height, 0xFFFFFFFF, 2)
        if not image:
            sys.exit("the screen could not be grabbed")
        i = image.contents
        if i.bits_per_pixel != 32 or i.byte_order != 0:
            sys.exit("a 32-bit little-endian screen is needed")
        raw = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        self.x.XDestroyImage(image)
        rgb = bytearray(self.width * self.height * 3)
        if i.bytes_per_line == self.width * 4:
            rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
        else:
            for y in range(self.height):
                row = raw[y * i.bytes_per_line:y * i.bytes_per_line + self.width * 4]
                out = y * self.width * 3
                rgb[out:out + self.width * 3:3], rgb[out + 1:out + self.width * 3:3] = row[2::4], row[1::4]
                rgb[out + 2:out + self.width * 3:3] = row[0::4]
        return (self.width, self.height, bytes(rgb))


def save(path, picture):
    width, height, rgb = picture
    with open(path + ".tmp", "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(rgb)
    import os
    os.replace(path + ".tmp", path)


def load(path):
    data = open(path, "rb").read()
    parts = data.split(b"\n", 3)
    if parts[0] != b"P6" or parts[2] != b"255":
        sys.exit(path + ": not a grab of this tool")
    width, height = (int(n) for n in parts[1].split())
    return (width, height, parts[3])


def rows(picture, w, h, x, y):
    """The rectangle's rows of RGB bytes, clipped to the picture."""
    width, height, rgb = picture
    x0, y0, x1, y1 = max(0, x), max(0, y), min(width, x + w), min(height, y + h)
    for row in range(y0, y1):
        yield rgb[(row * width + x0) * 3:(row * width + x1) * 3]


def differ(a, b, rect):
    count = 0
    for ra, rb in zip(rows(a, *rect), rows(b, *rect)):
        if ra != rb:
            count += sum(1 for i in range(0, len(ra), 3) if ra[i:i + 3] != rb[i:i + 3])
    return count


def ink(a, rect):
    count = 0
    for r in rows(a, *rect):
        count += sum(1 for i in range(0, len(r), 3) if r[i] < 100 and r[i + 1] < 100 and r[i + 2] < 100)
    return count


def dark(picture, x, y):
    width, _, rgb = picture
    r, g, b = rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]
    return r < 100 and g < 100 and b < 100


def page(picture, w, h, x, y):
    cx, cy = x + w // 2, y + h // 2

    def first(points):
        return next((p for p in points if dark(picture, *p)), None)

    left = first((i, cy) for i in range(cx, -1, -1))
    right = first((i, cy) for i in range(cx, picture[0]))
    top = first((cx, j) for j in range(cy, -1, -1))
    bottom = first((cx, j) for j in range(cy, picture[1]))
    if None in (left, right, top, bottom):
        return None
    return (left[0], top[1], right[0], bottom[1])


def main(argv):
    command = argv[1]
    if command == "differ":
        print(differ(load(argv[2]), load(argv[3]), [int(v) for v in argv[4:8]]))
    elif command == "ink":
        print(ink(load(argv[2]), [int(v) for v in argv[3:7]]))
    elif command == "page":
        found = page(load(argv[2]), *[int(v) for v in argv[3:7]])
        if not found:
            print("no page")
            return 1
        print("%d %d %d %d" % found)
    elif command == "grab":
        save(argv[2], Screen().grab())
    elif command == "wait":
        mode, reference, out = argv[2], load(argv[3]), argv[4]
        rect = [int(v) for v in argv[5:9]]
        allowed = int(argv[9]) if len(argv) > 9 else 0
        screen = Screen()
        end = time.monotonic() + BOUND_SECONDS
        while True:
            picture = screen.grab()
            n = differ(reference, picture, rect)
            if (mode == "changed" and n > 20) or (mode == "same" and n <= allowed):
                save(out, picture)
                return 0
            if time.monotonic() > end:
                save(out, picture)
                print("last difference: %d pixels" % n)
                return 1
            time.sleep(0.05)
    elif command == "settle":
        out, rect = argv[2], [int(v) for v in argv[3:7]]
        screen = Screen()
        end = time.monotonic() + BOUND_SECONDS
        last = screen.grab()
        while True:
            time.sleep(0.05)
            picture = screen.grab()
            if differ(last, picture, rect) == 0:
                save(out, picture)
                return 0
            if time.monotonic() > end:
                save(out, picture)
                return 1
            last = picture
    else:
        sys.exit("unknown command " + command)
    return 0


sys.exit(main(sys.argv))
