#!/usr/bin/env python3
"""The Windows settings dialog in a real X server: mivo.exe without an argument,
under wine on Xvfb, driven with xdotool as a user would.

    win_dialog_test.py WINE_RUN MIVO_EXE [SCREENSHOT.png] [--hold HOLD_FILE_EXE]

WINE_RUN is the build's wine wrapper; the wine prefix is one of this test's
own, beside the wrapper, so that its wineserver knows no other display. Exits 0 when every case passes, 77 when
the machine has no Xvfb or xdotool (ctest reports a skip). With the hold
helper, one more case holds mivo.lst as a backup client does while the dialog
is open: OK after an edit must leave the list as it was."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

TITLE = "mivo - 多角形面積重心"
HOST_FILE = b"hp1 0 0\r\nhp2 10 0\r\n"
BOM = b"\xef\xbb\xbf"
# "h#設定を行いました。" in code page 932.
OK_LINE = "h#設定を行いました。".encode("cp932") + b"\r\n"
DEFAULTS = BOM + b"50\r\n50\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n0\r\n12632256\r\n"

failures = []


def check(name, got, want):
    if got != want:
        failures.append(f"{name}: got {got!r}, want {want!r}")


class Display:
    """An Xvfb of this test's own; it picks a free display number itself."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def close(self):
        self.server.terminate()
        self.server.wait()


def xdotool(display, *args, timeout=30):
    env = dict(os.environ, DISPLAY=display.name)
    r = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=timeout)
    return r.stdout.strip()


def wine_env(wine_run, display):
    return dict(os.environ, DISPLAY=display.name,
                MIVO_WINEPREFIX=os.path.join(os.path.dirname(wine_run), "wineprefix-x11"))


def run_dialog(wine_run, exe, display, folder, keys, screenshot=None):
    """Starts mivo.exe in `folder`, waits for its window, types `keys` (each a
    list of xdotool key names, sent in turn) and waits for the program's end."""
    env = wine_env(wine_run, display)
    shutil.copy(exe, os.path.join(folder, "mivo.exe"))
    started = time.monotonic()
    proc = subprocess.Popen([wine_run, os.path.join(folder, "mivo.exe")], cwd=folder, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = xdotool(display, "search", "--sync", "--onlyvisible", "--name", TITLE).split("\n")[0]
    shown = time.monotonic() - started
    if not window:
        proc.kill()
        raise RuntimeError("the dialog's window did not appear")
    xdotool(display, "windowfocus", "--sync", window)
    time.sleep(0.3)  # the dialog sets its focus once it is mapped
    if screenshot and shutil.which("import"):
        geometry = xdotool(display, "getwindowgeometry", "--shell", window)
        g = dict(line.split("=") for line in geometry.split("\n") if "=" in line)
        subprocess.run(["import", "-display", display.name, "-window", "root", "-crop",
                        f"{g['WIDTH']}x{g['HEIGHT']}+{g['X']}+{g['Y']}", screenshot], check=True)
    for group in keys:
        xdotool(display, "key", "--delay", "60", *group)
        time.sleep(0.15)
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise RuntimeError(f"the dialog did not close after {keys}")
    return shown, proc.returncode


def read(folder, name):
    path = os.path.join(folder, name)
    return open(path, "rb").read() if os.path.exists(path) else None


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    args = sys.argv[1:]
    hold = None
    if "--hold" in args:
        at = args.index("--hold")
        hold = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    wine_run, exe = os.path.abspath(args[0]), os.path.abspath(args[1])
    screenshot = args[2] if len(args) > 2 else None
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("no Xvfb or xdotool: skipped")
        sys.exit(77)
    display = Display()
    try:
        cases = [
            # name, keys, JWC_TEMP.TXT afterwards, mivo.dat afterwards, mivo.lst
            # afterwards, mivo.tbl afterwards (None: no such file)
            ("Escape", [["Escape"]], HOST_FILE, None, BOM + b"C=1 L=1 W=\r\n", None),
            # Unchanged table choices write no mivo.tbl.
            ("Enter on the first control", [["Return"]], OK_LINE, DEFAULTS, BOM + b"C=1 L=1 W=\r\n",
             None),
            # Shift+Tab from the first control goes back through the area
            # table's check box, its choice of figures and three boxes (the
            # last controls) to Cancel.
            ("Enter on Cancel", [["shift+Tab"] * 6, ["Return"]], HOST_FILE, None,
             BOM + b"C=1 L=1 W=\r\n", None),
            # The table's kind: the next one down ("三斜求積表"), then OK.
            ("Area table", [["shift+Tab"] * 5, ["Down"], ["alt+y"]], OK_LINE, DEFAULTS,
             BOM + b"C=1 L=1 W=\r\n", BOM + b"1\r\n3\r\n0\r\n2\r\n0\r\n0\r\n"),
            # The figures measured: the three choices are one tab stop before
            # the check box; the arrow keys move through them.
            ("Every figure", [["shift+Tab"] * 2, ["Down"], ["alt+y"]], OK_LINE, DEFAULTS,
             BOM + b"C=1 L=1 W=\r\n", BOM + b"0\r\n3\r\n0\r\n2\r\n1\r\n0\r\n"),
            ("Every area", [["shift+Tab"] * 2, ["Down"], ["Down"], ["alt+y"]], OK_LINE, DEFAULTS,
             BOM + b"C=1 L=1 W=\r\n", BOM + b"0\r\n3\r\n0\r\n2\r\n2\r\n0\r\n"),
            # The triangles with large heights: the last control, a check box.
            ("Large heights", [["shift+Tab"], ["space"], ["alt+y"]], OK_LINE, DEFAULTS,
             BOM + b"C=1 L=1 W=\r\n", BOM + b"0\r\n3\r\n0\r\n2\r\n0\r\n1\r\n"),
            # Type a width of 25 for the outline, register it (Enter on the
            # focused →登録), pick the new (last) entry in the list, recall it into the
            # dividing lines (←参照), then OK with its access key.
            ("Register and recall",
             [["Tab", "Tab"], ["2", "5"], ["Tab"] * 7, ["Return"], ["Tab"] * 5, ["Down", "Down"],
              ["shift+Tab", "shift+Tab"], ["space"], ["alt+y"]],
             OK_LINE,
             BOM + b"50\r\n50\r\n0\r\n0\r\n25\r\n0\r\n0\r\n25\r\n0\r\n0\r\n0\r\n12632256\r\n",
             BOM + b"C=1 L=1 W=\r\nC=0 L=0 W=25\r\n", None),
        ]
        if hold:
            # The list held with no sharing (by the same wine server, which
            # keeps the locks): the dialog cannot read it, says so, and OK
            # after registering an entry leaves the file as it was.
            cases.append(("List held", [["Tab", "Tab"], ["2", "5"], ["Tab"] * 7, ["Return"],
                                        ["alt+y"]], OK_LINE,
                          BOM + b"50\r\n50\r\n0\r\n0\r\n25\r\n0\r\n0\r\n-1\r\n0\r\n0\r\n0\r\n12632256\r\n",
                          BOM + b"C=1 L=1 W=\r\n", None))
        for k, (name, keys, temp, dat, lst, tbl) in enumerate(cases):
            folder = tempfile.mkdtemp(prefix="mivo-windialog-")
            try:
                with open(os.path.join(folder, "JWC_TEMP.TXT"), "wb") as f:
                    f.write(HOST_FILE)
                with open(os.path.join(folder, "mivo.lst"), "wb") as f:
                    f.write(BOM + b"C=1 L=1 W=\r\n")
                holder = None
                if name == "List held":
                    holder = subprocess.Popen(
                        [wine_run, hold, os.path.join(folder, "mivo.lst"), "-1", "exclusive"],
                        env=wine_env(wine_run, display), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
                    marker = os.path.join(folder, "mivo.lst.held")
                    for _ in range(3000):
                        if os.path.exists(marker):
                            break
                        time.sleep(0.01)
                    check(f"{name}: held", os.path.exists(marker), True)
                try:
                    shown, code = run_dialog(wine_run, exe, display, folder, keys,
                                             screenshot if k == 0 else None)
                finally:
                    if holder:
                        holder.kill()
                        holder.wait()
                        time.sleep(0.5)  # the wine server lets go of the file
                        os.remove(marker)
                print(f"{name}: dialog visible after {shown * 1000:.0f} ms")
                check(f"{name}: exit code", code, 0)
                check(f"{name}: JWC_TEMP.TXT", read(folder, "JWC_TEMP.TXT"), temp)
                check(f"{name}: mivo.dat", read(folder, "mivo.dat"), dat)
                check(f"{name}: mivo.lst", read(folder, "mivo.lst"), lst)
                check(f"{name}: mivo.tbl", read(folder, "mivo.tbl"), tbl)
            finally:
                shutil.rmtree(folder, ignore_errors=True)
    finally:
        display.close()
    for f in failures:
        print("FAILED", f)
    sys.exit(1 if failures else 0)


main()
