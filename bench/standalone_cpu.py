#!/usr/bin/env python3
"""CPU cost of the standalone application with its window open and no input.

    bench/standalone_cpu.py [--app PATH] [--runner PATH] [--seconds 20] [--settle 5] [--learn] [--runs 1]

Starts the application under a virtual display (re-running itself under the
tests' runner, build/tests/xvfb/velmora_xvfb_run, when DISPLAY is not set),
waits until its window is shown and has settled, and reads the process's
CPU time (user + system, all threads) from /proc/<pid>/stat over the given
seconds. With --learn, the LEARN button is clicked first (through the XTest
extension) and the cost is measured while the learn waits for a signal that
never comes; the click is checked on the screen (the button's text turns
magenta).

The application runs with a fresh HOME, so it starts at its default size with
no stored audio settings. Without a sound card (as under this virtual display)
it opens no audio device: that is the "no input" case. On a machine with a
sound card, a live input may carry signal; the figure is then not the idle one.
Prints one line per run and the minimum, in percent of one core.
"""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

EDITOR_WIDTH, EDITOR_HEIGHT = 1380, 900
LEARN_BUTTON = (1045, 473, 312, 39)  # in the editor at its default size


def rerun_under_xvfb(runner):
    if not os.access(runner, os.X_OK):
        sys.exit(f"no DISPLAY and no runner at {runner}")
    os.execv(runner, [runner, "-screen", "0", "1920x1200x24", "--", sys.executable] + sys.argv)


class X11:
    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                         ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] \
            + [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_ulong)]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetPixel.restype = ctypes.c_ulong
        x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = x.XOpenDisplay(None)
        if not self.display:
            sys.exit("cannot open the display")
        self.root = x.XDefaultRootWindow(self.display)

    def children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(kids), ctypes.byref(count)):
            return []
        result = [kids[i] for i in range(count.value)]
        if kids:
            self.x.XFree(kids)
        return result

    def pid(self, window):
        """The process that owns a window (its _NET_WM_PID), or None."""
        atom = self.x.XInternAtom(self.display, b"_NET_WM_PID", 1)
        if not atom:
            return None
        kind, form = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = self.x.XGetWindowProperty(self.display, window, atom, 0, 1, 0, 6,  # XA_CARDINAL
                                           ctypes.byref(kind), ctypes.byref(form), ctypes.byref(count),
                                           ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        value = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value > 0 else None
        self.x.XFree(data)
        return value

    def frame(self, window):
        """The window's position on the root window and its size."""
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        self.x.XGetGeometry(self.display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                            ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth))
        ax, ay, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XTranslateCoordinates(self.display, window, self.root, 0, 0, ctypes.byref(ax), ctypes.byref(ay),
                                     ctypes.byref(child))
        return ax.value, ay.value, w.value, h.value

    def find_window(self, pid, timeout):
        """The process's top-level window that holds the editor."""
        end = time.time() + timeout
        while time.time() < end:
            pending = [self.root]
            while pending:
                window = pending.pop()
                if self.pid(window) == pid:
                    x, y, w, h = self.frame(window)
                    if w >= EDITOR_WIDTH and h >= EDITOR_HEIGHT:
                        return window
                pending.extend(self.children(window))
            time.sleep(0.5)
        return None

    def click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x.XFlush(self.display)
        time.sleep(0.3)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.x.XFlush(self.display)
        time.sleep(0.1)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x.XSync(self.display, 0)

    def magenta_pixels(self, x, y, w, h):
        """Pixels of the area that are clearly magenta (red high, green low)."""
        image = self.x.XGetImage(self.display, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return 0
        count = 0
        for py in range(0, h):
            for px in range(0, w):
                p = self.x.XGetPixel(image, px, py)
                r, g = (p >> 16) & 0xff, (p >> 8) & 0xff
                if r > 150 and g < 110:
                    count += 1
        return count

    def move_pointer_away(self):
        self.xtst.XTestFakeMotionEvent(self.display, -1, 1, 1, 0)
        self.x.XSync(self.display, 0)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line (11 and 12 after the name)
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(args, x11):
    home = tempfile.mkdtemp(prefix="velmora-cpu-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    app = subprocess.Popen([args.app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = x11.find_window(app.pid, 60)
        if window is None:
            sys.exit("the application's window did not appear")
        x11.move_pointer_away()
        time.sleep(args.settle)

        if args.learn:
            x, y, w, h = x11.frame(window)
            # The editor fills the window's content at the bottom, between equal side borders.
            side = (w - EDITOR_WIDTH) // 2
            left, top = x + side, y + h - side - EDITOR_HEIGHT
            bx, by, bw, bh = LEARN_BUTTON
            before = x11.magenta_pixels(left + bx, top + by, bw, bh)
            after = before
            for attempt in range(2):  # a busy machine may drop or delay the first click
                x11.click(left + bx + bw // 2, top + by + bh // 2)
                x11.move_pointer_away()
                for wait in range(12):
                    time.sleep(0.5)
                    after = x11.magenta_pixels(left + bx, top + by, bw, bh)
                    if after > before + 20:
                        break
                if after > before + 20:
                    break
            if after <= before + 20:
                sys.exit(f"the click on LEARN did not start a learn (magenta pixels {before} -> {after})")
            time.sleep(args.settle)

        start_cpu, start = cpu_seconds(app.pid), time.monotonic()
        time.sleep(args.seconds)
        used, elapsed = cpu_seconds(app.pid) - start_cpu, time.monotonic() - start
        if app.poll() is not None:
            sys.exit("the application ended during the measurement")
        return 100.0 * used / elapsed
    finally:
        app.terminate()
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    build = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build")
    parser.add_argument("--app", default=os.path.join(build, "targets", "VELMORA_artefacts", "Release", "Standalone", "VELMORA"))
    parser.add_argument("--runner", default=os.path.join(build, "tests", "xvfb", "velmora_xvfb_run"))
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--learn", action="store_true")
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        rerun_under_xvfb(args.runner)
    if not os.access(args.app, os.X_OK):
        sys.exit(f"no application at {args.app}")

    x11 = X11()
    case = "learn waiting for input" if args.learn else "window open, no input"
    results = []
    for run in range(args.runs):
        results.append(measure(args, x11))
        print(f"{case}: run {run + 1}: {results[-1]:.2f} % of a core over {args.seconds:g} s", flush=True)
    print(f"{case}: minimum {min(results):.2f} % of a core")


if __name__ == "__main__":
    main()
