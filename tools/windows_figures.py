#!/usr/bin/env python3
"""Figures for the Windows build, measured under wine:

- `mivo.exe 1` on the 99-point benchmark polygon, beside a program that only
  returns 0, started the same way in the same run (medians and their ratio);
- the settings dialog's time from start until its window is visible, on Xvfb;
- the size of mivo.exe, and of mivo.exe stripped.

    tools/windows_figures.py [BUILD_DIR] [RUNS]     (default build/windows, 30)
"""
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TITLE = "mivo - 多角形面積重心"


def points_file():
    # The 99-point star of bench/measure_bench.cpp.
    lines = ["hs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100", "lg0"]
    for i in range(1, 100):
        a = 2 * 3.141592653589793 * i / 99
        r = (30000 if i % 2 else 21000) + 37 * (i % 7)
        lines.append(f"hp{i} {round(r * math.cos(a)):g} {round(r * math.sin(a)):g}")
    return ("\r\n".join(lines) + "\r\n").encode()


def timed(args, cwd, before=None):
    if before:
        before()
    start = time.perf_counter()
    subprocess.run(args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "build/windows"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    wine_run = os.path.join(build, "wine-run.sh")
    exe = os.path.join(build, "app", "mivo.exe")
    work = tempfile.mkdtemp(prefix="mivo-figures-")
    try:
        shutil.copy(exe, os.path.join(work, "mivo.exe"))
        subprocess.run(["x86_64-w64-mingw32-g++-posix", "-O2", "-static",
                        os.path.join(HERE, "bench", "trivial.cpp"), "-o",
                        os.path.join(work, "trivial.exe")], check=True)
        data = points_file()

        def write_points():
            with open(os.path.join(work, "JWC_TEMP.TXT"), "wb") as f:
                f.write(data)

        mivo, trivial = [], []
        timed([wine_run, "trivial.exe"], work)  # the wine server is up before the first figure
        for _ in range(runs):  # interleaved, so that both see the same machine
            trivial.append(timed([wine_run, "trivial.exe"], work))
            mivo.append(timed([wine_run, "mivo.exe", "1"], work, write_points))
        m, t = statistics.median(mivo), statistics.median(trivial)
        print(f"mivo.exe 1, 99 points:  median {m * 1000:.1f} ms over {runs} runs")
        print(f"trivial.exe:            median {t * 1000:.1f} ms over {runs} runs")
        print(f"ratio:                  {m / t:.2f}")

        if shutil.which("Xvfb") and shutil.which("xdotool"):
            read, write = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24"],
                                    pass_fds=[write], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read) as f:
                number = f.readline().strip()
            try:
                env = dict(os.environ, DISPLAY=f":{number}",
                           MIVO_WINEPREFIX=os.path.join(build, "wineprefix-x11"))
                opens = []
                for run in range(6):
                    start = time.perf_counter()
                    proc = subprocess.Popen([wine_run, "mivo.exe"], cwd=work, env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    window = ""
                    while not window:
                        window = subprocess.run(
                            ["xdotool", "search", "--onlyvisible", "--name", TITLE], env=env,
                            capture_output=True, text=True).stdout.strip()
                    opens.append(time.perf_counter() - start)
                    subprocess.run(["xdotool", "windowfocus", "--sync", window.split()[0], "key",
                                    "Escape"], env=env)
                    proc.wait(timeout=30)
                print(f"dialog visible after:   first {opens[0] * 1000:.0f} ms (wine's desktop starts), "
                      f"then median {statistics.median(opens[1:]) * 1000:.0f} ms")
            finally:
                xvfb.terminate()
                xvfb.wait()

        stripped = os.path.join(work, "mivo-stripped.exe")
        subprocess.run(["x86_64-w64-mingw32-strip", "-o", stripped, exe], check=True)
        print(f"mivo.exe:               {os.path.getsize(exe) / 1e6:.2f} MB, "
              f"stripped {os.path.getsize(stripped) / 1e6:.2f} MB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
