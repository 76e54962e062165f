"""What the smoke tests share: a virtual X screen, the game's window on it, its pixels, and
closing it as a window manager does."""
import os
import re
import subprocess
import time

from Xlib import X, display, protocol

# The field both smoke tests play on: small, large blocks, two colours, the slowest animation,
# no pictures, so that the window's size shows which settings file was read.
COLUMNS, ROWS, BLOCK = 6, 7, 32
SETTINGS = (f"[Brikkado]\nFWidth={COLUMNS}\nFHeight={ROWS}\nBWidth={BLOCK}\nBHeight={BLOCK}\n"
            "FColors=2\nAnimSpeed=1\nBitmapName=\nBackground=\n")
# The window around the field: the panel's frame, the tool bar and the status line. Bars and
# frame have fixed sizes; only the window's width can grow past the field's, where the status
# line's longest text needs it in the fonts installed, or to the least width of a window.
FIELD_LEFT, FIELD_TOP, EXTRA_WIDTH, EXTRA_HEIGHT = 3, 27, 5, 48
STATUS_HEIGHT, MIN_WIDTH = 19, 160


class VirtualScreen:
    """Xvfb on a display it picks itself (-displayfd): a number guessed from the socket folder
    races with other X servers, and abstract sockets are shared even across chroots."""

    def __init__(self, size="1280x1024x24"):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as names:
            number = names.readline().strip()
        if not number:
            self.server.kill()
            raise SystemExit("smoke: Xvfb did not start")
        self.name = f":{number}"
        self.dpy = display.Display(self.name)

    def close(self):
        self.dpy.close()
        self.server.terminate()
        self.server.wait(10)


def find_window(dpy, title, timeout):
    end = time.time() + timeout
    while time.time() < end:
        stack = [dpy.screen().root]
        while stack:
            window = stack.pop()
            try:
                if (window.get_wm_name() == title and
                        window.get_attributes().map_state == X.IsViewable):
                    return window
                stack.extend(window.query_tree().children)
            except Exception:
                pass  # a window that went away meanwhile
        time.sleep(0.1)
    return None


def grab(dpy, window):
    """The window's place on the screen, its size and its pixels (4 bytes each, BGRX)."""
    geometry = window.get_geometry()
    origin = window.translate_coords(dpy.screen().root, 0, 0)
    x, y = -origin.x, -origin.y
    pixels = dpy.screen().root.get_image(x, y, geometry.width, geometry.height, X.ZPixmap,
                                         0xFFFFFFFF).data
    return x, y, geometry.width, geometry.height, pixels


def changed_pixels(a, b):
    return sum(1 for i in range(0, min(len(a), len(b)), 4) if a[i:i + 3] != b[i:i + 3])


def cell_colours(pixels, width, bytes_per_pixel, columns=COLUMNS, rows=ROWS, block=BLOCK):
    """The colour at each block's centre, as the screen shows it."""
    def at(x, y):
        i = bytes_per_pixel * (y * width + x)
        return bytes(pixels[i:i + 3])
    return [[at(FIELD_LEFT + c * block + block // 2, FIELD_TOP + r * block + block // 2)
             for c in range(columns)] for r in range(rows)]


def misfit(width, height, pixels, bytes_per_pixel, columns=COLUMNS, rows=ROWS, block=BLOCK):
    """What is wrong with a window of that size and those pixels as the window of a field of
    that many cells, or None: its height is the field's and the bars', its width at least the
    field's; the field lies at its place, every cell shows a block and what lies right of the
    field shows none; the status line's text ends inside the window, whatever the font."""
    field = (columns * block + EXTRA_WIDTH, rows * block + EXTRA_HEIGHT)
    if height != field[1] or width < max(field[0], MIN_WIDTH):
        return f"the window is {width} x {height}, not {field[0]} (or wider) x {field[1]}"

    def at(x, y):
        i = bytes_per_pixel * (y * width + x)
        return bytes(pixels[i:i + 3])
    cells = {c for row in cell_colours(pixels, width, bytes_per_pixel, columns, rows, block)
             for c in row}
    beside = at(FIELD_LEFT + columns * block, FIELD_TOP + block // 2)
    if at(FIELD_LEFT - 1, FIELD_TOP - 1) != b"\0\0\0" or beside in cells or len(cells) > 10:
        return "the field is not at its place at the window's left or not of its size"
    ink = [x for y in range(height - STATUS_HEIGHT, height) for x in range(width)
           if at(x, y) != at(width - 1, y)]
    if not ink:
        return "the status line shows no text"
    if max(ink) > width - 4:
        return f"the status line's text reaches the window's edge ({width} px)"
    return None


def falling_group(colours):
    """A cell of a group of two or more blocks of one colour (colours: rows of equal values)
    with a block of another colour above one of its blocks, so that removing it lets blocks
    fall; the group whose lowest block lies lowest, for the longest fall. None if no group
    has one."""
    rows, columns = len(colours), len(colours[0])
    best, seen = None, set()
    for row in range(rows):
        for column in range(columns):
            if (row, column) in seen:
                continue
            group, todo = set(), [(row, column)]
            while todo:
                r, c = todo.pop()
                if (r, c) in group or not (0 <= r < rows and 0 <= c < columns):
                    continue
                if colours[r][c] != colours[row][column]:
                    continue
                group.add((r, c))
                todo += [(r + 1, c), (r - 1, c), (r, c + 1), (r, c - 1)]
            seen |= group
            falls = any(r > 0 and (r - 1, c) not in group for r, c in group)
            if len(group) >= 2 and falls:
                lowest = max(group)
                if best is None or lowest[0] > best[0]:
                    best = lowest
    return None if best is None else (best[1], best[0])


def first_picture(take, width, bytes_per_pixel, timeout=10):
    """The field's first picture, once it is painted whole (two pictures alike, a group to
    click), and that group's cell; a slow start is waited for, not guessed at. None for the
    cell if no group with blocks above it shows."""
    end = time.time() + timeout
    last, found = take(), None
    while time.time() < end:
        time.sleep(0.1)
        now = take()
        found = falling_group(cell_colours(now, width, bytes_per_pixel))
        if now == last and found is not None:
            break
        last = now
    return now, found


def settled(dpy, window, timeout=20, interval=0.1, unlike=None):
    """The window's pixels once the move is over: two grabs interval apart the same (and, where
    unlike is given, not those pixels: the move has begun). None if that does not come."""
    end = time.time() + timeout
    last = grab(dpy, window)[4]
    while time.time() < end:
        time.sleep(interval)
        now = grab(dpy, window)[4]
        if now == last and now != unlike:
            return now
        last = now
    return None


def close_window(dpy, window):
    """WM_DELETE_WINDOW, as a window manager's close button sends it."""
    protocols = dpy.intern_atom("WM_PROTOCOLS")
    close = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [dpy.intern_atom("WM_DELETE_WINDOW"),
                                                    X.CurrentTime, 0, 0, 0]))
    window.send_event(close)
    dpy.flush()


# The size requests and configures of xdg toplevels in a Wayland client's WAYLAND_DEBUG log.
SIZE_REQUEST = re.compile(r"(->\s+)?xdg_toplevel@(\d+)\.(configure|set_min_size|set_max_size)"
                          r"\((\d+), (\d+)")


def size_faults(log, wider):
    """What the game's first toplevel (the main window) told the compositor of its size that
    contradicts its state: a wish while the compositor sets the size (a configure with a size
    larger than the wish: maximised, full screen; a smaller one is an edge dragged inwards,
    which the window answers with its own size), a least size that is neither none (1 x 1)
    nor the wish, a wish in force that leaves out the frame, and, where wider is given, no
    wish at least that wide (the field widened in the dialog)."""
    faults, main, given, wish, wishes, ends = [], None, False, None, [], []
    for line in log.splitlines():
        found = SIZE_REQUEST.search(line)
        if not found:
            continue
        sent, toplevel, what, size = found[1], found[2], found[3], (int(found[4]), int(found[5]))
        main = main or toplevel
        if toplevel != main:
            continue
        if what == "configure" and not sent:
            # A size of the compositor's own, not the window's wish (which sway sends back).
            dragged_in = wish is not None and size[0] <= wish[0] and size[1] <= wish[1]
            sets = size not in ((0, 0), wish) and not dragged_in
            if sets and not given:
                ends.append(wish)
            given = sets
        elif what == "set_max_size":
            wish = size
            if size != (0, 0):
                wishes.append(size)
                if given:
                    faults.append(f"a wish of {size} while the compositor set the size")
        elif what == "set_min_size" and size not in ((1, 1), wish):
            faults.append(f"a least size of {size}, the wish being {wish}")
    # The wish in force whenever the window leaves its normal state, and at the end: the whole
    # window's, its frame included (only the width changes here).
    for end in ends + [wish]:
        if wishes and (end is None or end[1] != wishes[0][1]):
            faults.append(f"the wish {end} in force, not the framed window's")
    if not wishes or (wider and max(w for w, _ in wishes) < wider):
        faults.append(f"no wish of the wider field after the dialog's OK: {sorted(set(wishes))}")
    return faults
