# One run of the real demo under the X server in $DISPLAY: start, find the window, drive it with
# xdotool, take screenshots with ImageMagick's import, and compare them with tolerance.
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

WINDOW_TITLE = "Vellonix - Tessarine demo"
ERROR_BOX_TITLE = "DX10 Error"

# The panel's geometry for a back buffer W wide: the dialog stands at W - 170, its controls 35 to the
# right of that, 125 wide; list rows are 14 pixels high and start 2 below the list's top.
PANEL_WIDTH = 170
CONTROL_X = 35
CONTROL_WIDTH = 125
BUTTON_TOPS = (10, 34, 58)
BUTTON_HEIGHT = 22
# 70 high for the four techniques; the shipped effect has a fifth, and the list grows to show it.
TECHNIQUE_LIST = (148, 74)
TILESET_LIST = (298, 120)
ROW_HEIGHT = 14
FIRST_ROW_OFFSET = 2

TECHNIQUE_ROWS = ("No interpolation", "Interpolation", "Interpolation (cond.)", "Packing")
# The fifth row: with it the list grows by one row and shows all five.
STOCHASTIC_ROW = "Stochastic (by example)"
TILESET_ROWS = ("Pebbles", "Leopard", "Candies", "Peppers", "Pipes", "Towel", "Borders", "Flat")


def technique_row_y(row):
    """The middle of a technique-list row, from the window's top."""
    return TECHNIQUE_LIST[0] + FIRST_ROW_OFFSET + ROW_HEIGHT * row + ROW_HEIGHT // 2


def tileset_row_y(row):
    return TILESET_LIST[0] + FIRST_ROW_OFFSET + ROW_HEIGHT * row + ROW_HEIGHT // 2


def row_x(width):
    """Inside both lists, left of the longest row text's end."""
    return width - PANEL_WIDTH + CONTROL_X + 30


def yellow_pixels(rgb):
    """Pixels of raw RGB data in the statistics line's yellow (text edges are blended, so loosely)."""
    return sum(1 for i in range(0, len(rgb), 3) if rgb[i] > 200 and rgb[i + 1] > 200 and rgb[i + 2] < 80)


def device_name_mask(shot):
    """Which pixels of the statistics line's start ("D3D10 HAL (llvmpipe", "D3D10 REF (softpipe")
    are its yellow text; the picture under the text does not count."""
    rgb = shot.rgb(0, 0, 160, 16)
    return [rgb[i] > 200 and rgb[i + 1] > 200 and rgb[i + 2] < 80 for i in range(0, len(rgb), 3)]


def missing_tools():
    return [t for t in ("xdotool", "xwininfo", "import", "convert", "compare") if not shutil.which(t)]


def run_tool(*args, timeout=20):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout)


def find_window(title, timeout=10.0, other_than=None):
    """The id of a window with exactly that title (other than 'other_than'); None after the timeout.
    xdotool's own search by name misses windows here, xwininfo does not."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = run_tool("xwininfo", "-name", title).stdout
        m = re.search(r"Window id: (0x[0-9a-fA-F]+)", out)
        if m and m.group(1) != other_than:
            return m.group(1)
        time.sleep(0.05)
    return None


def windows_titled(title):
    """The ids of every window with exactly that title (a framework box has the main window's)."""
    out = run_tool("xwininfo", "-root", "-tree").stdout
    return re.findall(r'^\s*(0x[0-9a-fA-F]+) "' + re.escape(title) + r'":', out, re.M)


def window_viewable(window):
    return "Map State: IsViewable" in run_tool("xwininfo", "-id", window).stdout


def window_geometry(window):
    out = run_tool("xwininfo", *(["-root"] if window == "root" else ["-id", window])).stdout
    fields = {}
    for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        m = re.search(re.escape(key) + r":\s+(-?\d+)", out)
        fields[key] = int(m.group(1)) if m else None
    return fields


class Shot:
    """A screenshot: the PNG on disk plus its size."""

    def __init__(self, path):
        self.path = path
        out = run_tool("identify", "-format", "%w %h", path).stdout.split()
        self.width, self.height = int(out[0]), int(out[1])

    def rgb(self, x, y, w, h):
        """Raw 8-bit RGB rows of a region."""
        data = subprocess.run(
            ["convert", f"{self.path}[{w}x{h}+{x}+{y}]", "-depth", "8", "rgb:-"],
            capture_output=True, check=True, timeout=20).stdout
        return data

    def statistics_line_shown(self):
        """The yellow statistics line comes last in a frame: without it, no frame has been drawn yet
        (a new window shows black until then)."""
        return yellow_pixels(self.rgb(0, 0, min(600, self.width), 16)) > 300

    def scene_mean_colour(self):
        """The mean 8-bit colour of the square, below the statistics line and left of the panel."""
        w, h, x, y = scene_region(self.width, self.height)
        out = run_tool("convert", f"{self.path}[{w}x{h}+{x}+{y}]", "-format",
                       "%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]", "info:").stdout
        return tuple(float(v) for v in out.split())


def text_rows(shot, threshold=180):
    """How many separate bands of rows of a picture hold light text pixels: lines of text in a box."""
    rgb = shot.rgb(0, 0, shot.width, shot.height)
    bands, inside = 0, False
    for y in range(shot.height):
        row = rgb[y * shot.width * 3:(y + 1) * shot.width * 3]
        lit = sum(1 for i in range(0, len(row), 3) if min(row[i:i + 3]) > threshold) > 2
        bands += lit and not inside
        inside = lit
    return bands


def image_mean_colour(path):
    out = run_tool("convert", path, "-format", "%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]",
                   "info:").stdout
    return tuple(float(v) for v in out.split())


class Difference:
    """How two pictures differ over one region, in 8-bit steps: the mean absolute difference, the
    largest difference, and the share of pixels that differ by more than 'loose' steps."""

    def __init__(self, mean, peak, loose_share, loose):
        self.mean, self.peak, self.loose_share, self.loose = mean, peak, loose_share, loose

    def __repr__(self):
        return (f"mean {self.mean:.3f}, peak {self.peak:.0f}, "
                f"{100 * self.loose_share:.2f}% of pixels off by more than {self.loose}")


def _metric(metric, a, b, region, fuzz=None):
    w, h, x, y = region
    args = ["compare", "-metric", metric]
    if fuzz is not None:
        args += ["-fuzz", f"{fuzz}%"]
    args += [f"{a}[{w}x{h}+{x}+{y}]", f"{b}[{w}x{h}+{x}+{y}]", "null:"]
    out = run_tool(*args).stderr
    m = re.search(r"\(([0-9.eE+-]+)\)", out) if metric != "AE" else re.match(r"\s*([0-9.eE+-]+)", out)
    if not m:
        raise RuntimeError(f"compare gave no {metric}: {out!r}")
    return float(m.group(1))


def difference(a, b, region, loose=24):
    """a, b: Shot objects of the same size; region: (w, h, x, y)."""
    mean = 255 * _metric("MAE", a.path, b.path, region)
    peak = 255 * _metric("PAE", a.path, b.path, region)
    # -fuzz is a distance in RGB space as a share of the channel range: about 'loose' steps in each
    # channel.
    count = _metric("AE", a.path, b.path, region, fuzz=100 * loose / 255 / 3 ** 0.5)
    return Difference(mean, peak, count / (region[0] * region[1]), loose)


def peak_difference(a, b, region):
    return 255 * _metric("PAE", a.path, b.path, region)


def mean_difference(a, b, region):
    return 255 * _metric("MAE", a.path, b.path, region)


def scene_region(width, height):
    """Where only the square shows: below the statistics line, left of the panel."""
    return (width - PANEL_WIDTH - 6, height - 24, 0, 24)


class Demo:
    """The program, started in a working folder, with its window moved to the screen's corner so that
    the whole drawing area can be captured."""

    def __init__(self, exe, cwd, args=(), out_dir=None, name="demo", message_boxes=False):
        self.exe, self.cwd, self.name = exe, cwd, name
        self.out_dir = out_dir or tempfile.mkdtemp(prefix="tessarine-e2e-")
        os.makedirs(self.out_dir, exist_ok=True)
        self.stderr_path = os.path.join(self.out_dir, f"{name}.stderr.txt")
        self.stdout_path = os.path.join(self.out_dir, f"{name}.stdout.txt")
        self._stderr = open(self.stderr_path, "wb")
        argv = [exe] + ([] if message_boxes else ["-noerrormsgboxes"]) + list(args)
        # Only X11: SDL would otherwise fall back to its offscreen driver when the X server refuses
        # the connection (one that resets when its last client leaves, started without -noreset),
        # and the program would run on without a window instead of ending with SDL's reason.
        env = dict(os.environ, SDL_VIDEODRIVER="x11")
        with open(self.stdout_path, "wb") as stdout:
            self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                                         stderr=self._stderr)
        self.window = None
        self.shots = 0

    # --- process
    def stderr(self):
        self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def what_it_did(self):
        """What the program did instead of what a test waited for: its exit status and standard error."""
        code = self.proc.poll()
        state = "still running" if code is None else f"ended with exit code {code}"
        return f"{self.name} {state}; stderr:\n{self.stderr()}"

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait(timeout=10)
        self._stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    # --- window
    def wait_window(self, timeout=15.0, replacing=None):
        """Waits for the program's window (a new one when 'replacing' names the old id), moves it to
        (0, 0) and waits until its first frame has been drawn."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise AssertionError(f"no window: {self.what_it_did()}")
            w = find_window(WINDOW_TITLE, timeout=0.5, other_than=replacing)
            if w:
                self.window = w
                break
        else:
            raise AssertionError(f"no window titled {WINDOW_TITLE!r} within {timeout} s: {self.what_it_did()}")
        # Found before it is mapped, a window must not reach import: import maps it itself and
        # waits for its events while it holds the server grabbed, and then everything stalls.
        while not window_viewable(self.window):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise AssertionError(f"the window {self.window} was never mapped: {self.what_it_did()}")
            time.sleep(0.05)
        # Windows may open partly off the screen, where import cannot see them.
        run_tool("xdotool", "windowmove", "--sync", self.window, "0", "0", timeout=10)
        return self.window

    def wait_device_change(self, before, timeout=30.0):
        """After F3: waits until the window names another device in its statistics line than it does
        in the shot 'before', then moves it to (0, 0). Only a new window loads the other rasteriser,
        but the X server may give it the old one's id (it reuses the ids of a closed connection), so
        the id tells nothing."""
        deadline = time.monotonic() + timeout
        name = device_name_mask(before)
        while True:
            if self.proc.poll() is not None:
                raise AssertionError(f"the device change did not finish: {self.what_it_did()}")
            w = find_window(WINDOW_TITLE, timeout=0.5)
            if w and window_viewable(w):
                self.window = w
                try:
                    shot = self.screenshot("device-change")
                except AssertionError:  # gone between the search and the capture
                    shot = None
                if shot and shot.statistics_line_shown() and sum(
                        a != b for a, b in zip(device_name_mask(shot), name)) > 20:
                    break
            if time.monotonic() > deadline:
                raise AssertionError(f"{self.name}: the statistics line still names the old device after "
                                     f"{timeout} s")
            time.sleep(0.1)
        run_tool("xdotool", "windowmove", "--sync", self.window, "0", "0", timeout=10)
        return self.window

    def wait_box(self, title, timeout=20.0):
        """Waits for a message box of the program, mapped (see wait_window), and returns its id."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.proc.poll() is None:
            box = find_window(title, timeout=0.5)
            if box and window_viewable(box):
                return box
        raise AssertionError(f"no box captioned {title!r} within {timeout} s: {self.what_it_did()}")

    def geometry(self):
        return window_geometry(self.window)

    # --- input
    def click(self, x, y, button=1):
        run_tool("xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", str(button))

    def key(self, name):
        """A real key press (XTEST) into the focused window. Keys sent to the window instead
        (xdotool key --window) are synthetic, and when the press replaces the window (F3) the
        release goes to a window that no longer exists; the program then sees F3 pressed again
        and again and switches devices several times."""
        run_tool("xdotool", "windowfocus", "--sync", self.window, "key", name, timeout=10)

    def pick_stochastic_row(self, width=1024):
        """Clicks the technique list's fifth row."""
        self.click(row_x(width), technique_row_y(len(TECHNIQUE_ROWS)))

    def drag(self, button, start, end, steps=1):
        """Press at start, move to end in equal steps, release there."""
        args = ["xdotool", "mousemove", "--window", self.window, str(start[0]), str(start[1]),
                "mousedown", str(button)]
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            args += ["sleep", "0.05", "mousemove", "--window", self.window, str(x), str(y)]
        args += ["sleep", "0.05", "mouseup", str(button)]
        run_tool(*args)

    def park_mouse(self):
        """Over the square, away from the panel, so that no control shows its hover look."""
        run_tool("xdotool", "mousemove", "--window", self.window, "200", "400")

    def resize(self, width, height):
        run_tool("xdotool", "windowsize", self.window, str(width), str(height))

    # --- pictures
    def screenshot(self, label):
        """The window's drawing area, cut from the root window. import given a window id that no
        longer exists falls back to choosing a window with the mouse while it holds the server
        grabbed, which stalls every client; the root window is always there."""
        self.shots += 1
        path = os.path.join(self.out_dir, f"{self.name}-{self.shots:02d}-{label}.png")
        geometry = self.geometry()
        if geometry["Width"] is None:
            now = find_window(WINDOW_TITLE, timeout=2.0, other_than=self.window)
            raise AssertionError(f"the window {self.window} is gone"
                                 + (f", {now} stands in its place: the device changed without being asked to"
                                    if now else "") + f": {self.what_it_did()}")
        current = find_window(WINDOW_TITLE, timeout=0.5)
        if current != self.window:
            raise AssertionError(f"{self.name}: the window {self.window} was replaced by {current}: "
                                 "the device changed without being asked to")
        crop = "{}x{}+{}+{}".format(geometry["Width"], geometry["Height"], geometry["Absolute upper-left X"],
                                    geometry["Absolute upper-left Y"])
        try:
            r = run_tool("import", "-window", "root", "-crop", crop, "+repage", path, timeout=15)
        except subprocess.TimeoutExpired:
            raise AssertionError("import of the root window hung for 15 s")
        if r.returncode != 0:
            raise AssertionError(f"import failed: {r.stderr}")
        return Shot(path)

    def settled_shot(self, label, timeout=15.0, changed_from=None, size=None, min_change=0.0,
                     statistics=True):
        """A screenshot of a drawn picture that has stopped changing: two captures in a row agree on
        the square. With changed_from, waits first for the picture to differ from that shot by more than
        min_change (the mean difference) over the square. statistics=False: for a window that shows
        only part of the back buffer, where the statistics line may lie outside it."""
        deadline = time.monotonic() + timeout
        previous = None
        while True:
            shot = self.screenshot(label)
            ok_size = size is None or (shot.width, shot.height) == size
            region = scene_region(shot.width, shot.height)
            ready = ok_size and (not statistics or shot.statistics_line_shown())
            if ready and changed_from is not None:
                ready = ((changed_from.width, changed_from.height) != (shot.width, shot.height)
                         or mean_difference(shot, changed_from, region) > min_change)
            same_size = previous is not None and (previous.width, previous.height) == (shot.width,
                                                                                          shot.height)
            if ready and same_size and peak_difference(shot, previous, region) == 0:
                return shot
            previous = shot if ready else None
            if time.monotonic() > deadline:
                raise AssertionError(f"the picture did not settle ({label}) within {timeout} s"
                                     + (" or never changed" if changed_from is not None else "")
                                     + f": {self.what_it_did()}")
            if self.proc.poll() is not None:
                raise AssertionError(f"no picture ({label}): {self.what_it_did()}")
            time.sleep(0.05)


def control_edges(a, b, x0, y0, w, h, axis, search=8):
    """Where a semi-transparent control starts and ends along one axis. a and b show the same panel
    over different pictures of the square: outside a control they differ fully, under it the control
    damps the difference, on its opaque border they hardly differ. Returns the first and one past
    the last damped position found within 'search' pixels of the expected edges x0 (or y0) and
    x0 + w (or y0 + h), judged on the middle half of the control's other extent. 'search' must not
    reach the next control."""
    if axis == "x":
        rx, ry, rw, rh = x0 - search, y0 + h // 4, w + 2 * search, h // 2
    else:
        rx, ry, rw, rh = x0 + w // 4, y0 - search, w // 2, h + 2 * search
    pa, pb = a.rgb(rx, ry, rw, rh), b.rgb(rx, ry, rw, rh)
    n = rw if axis == "x" else rh
    other = rh if axis == "x" else rw
    profile = []
    for i in range(n):
        total = 0
        for j in range(other):
            px, py = (i, j) if axis == "x" else (j, i)
            k = (py * rw + px) * 3
            total += max(abs(pa[k + c] - pb[k + c]) for c in range(3))
        profile.append(total / other)
    outside = (sum(profile[:search]) + sum(profile[-search:])) / (2 * search)
    inside = sorted(profile[search + 2:n - search - 2])
    inside_level = inside[len(inside) // 2]
    threshold = (outside + inside_level) / 2
    damped = [i for i, v in enumerate(profile) if v < threshold]
    if not damped or outside < 3 * max(inside_level, 1):
        return None, None, profile
    origin = (x0 if axis == "x" else y0) - search
    return origin + damped[0], origin + damped[-1] + 1, profile
