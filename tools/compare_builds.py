#!/usr/bin/env python3
"""Runs two mivo builds on the same inputs and settings and reports every
output that differs, byte for byte.

  compare_builds.py OLD_MIVO NEW_MIVO [--quick] [--jobs N] [--keep DIR]
                    [--wine WINE_RUN] [--shared-tables]

The inputs: every shared test polygon (points and lines), the bundled samples,
and generated selections of lines, arcs and circles (rings, nested figures,
figures that cross or touch, stray lines); each under several drawing options
and area-table settings. For a change that must not change any output: run the
build before it and the build after it, and expect "0 differ".

--wine runs NEW_MIVO, a Windows build (mivo.exe), through the build's wine
wrapper, and both builds in the Japanese locale that the wrapper gives wine
(the regional separators then agree): the Windows build must write the bytes
the Linux build's tests check. --shared-tables takes the shared polygons only,
with no table, the triangle table with every figure (also with large heights
and solids), the coordinate table, and the rectangle table with every figure.
"""
import argparse
import glob
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
# The shared polygons, as the tree carries them (tests/data/polygons).
SHARED = os.path.join(ROOT, "tests", "data", "polygons")
BOM = "\ufeff"

HEADER = ["hs " + " ".join(["100"] * 16), "lg0", "ly0", "lc1", "lt1", "cn0 3 3 0 1",
          'cn"$ＭＳ ゴシック']


def dat(chk1, chk2, chk3):
    lines = ["50", "50", "3", "1", "-1", "5", "2", "-1", str(chk1), str(chk2), str(chk3),
             "12632256"]
    return BOM + "".join(v + "\r\n" for v in lines)


def tbl(kind, decimals, every, rounding=0, heights=None):
    lines = [str(kind), str(decimals), str(rounding), "2", str(every)]
    if heights is not None:
        lines.append(str(heights))
    return BOM + "".join(v + "\r\n" for v in lines)


# Drawing options and table settings, each a (mivo.dat, mivo.tbl) pair; None: no file.
VARIANTS = [(None, None)] + [
    (dat(c1, c2, c3), tbl(kind, dec, every, rnd))
    for (c1, c2, c3) in [(0, 0, 0), (0, 0, 1), (1, 1, 1)]
    for (kind, dec, every, rnd) in [(0, 3, 0, 0), (1, 3, 0, 0), (2, 2, 0, 1), (0, 3, 1, 0),
                                    (1, 3, 1, 2), (2, 3, 1, 0)]
] + [  # every area the lines enclose
    (dat(c1, c2, c3), tbl(kind, 3, 2, 0)) for (c1, c2, c3) in [(0, 0, 0), (1, 1, 1)]
    for kind in (0, 2)
]
QUICK = VARIANTS[:1] + VARIANTS[7:13]
TABLES = [(None, None), (dat(0, 0, 0), tbl(1, 3, 1, 0)), (dat(0, 0, 0), tbl(2, 3, 0, 1)),
          (dat(0, 0, 0), tbl(3, 3, 1, 0)), (dat(0, 0, 1), tbl(1, 3, 1, 0, 1))]


def host_text(records):
    return "\r\n".join(HEADER + records) + "\r\n"


def segments(points, closed=True):
    n = len(points)
    last = n if closed else n - 1
    return [f"{points[i][0]:.6f} {points[i][1]:.6f} {points[(i + 1) % n][0]:.6f} "
            f"{points[(i + 1) % n][1]:.6f}" for i in range(last)]


def rect(x, y, w, h):
    return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]


def generated(seed):
    """A selection as users draw them: rings, nested rings, arcs, stray lines."""
    rnd = random.Random(seed)
    records = []
    kind = seed % 8
    if kind == 0:  # a random simple star
        n = rnd.randint(3, 40)
        cx, cy = rnd.uniform(-1e4, 1e4), rnd.uniform(-1e4, 1e4)
        radii = [rnd.uniform(500, 5000) for _ in range(n)]
        pts = [(cx + radii[k] * math.cos(2 * math.pi * k / n),
                cy + radii[k] * math.sin(2 * math.pi * k / n)) for k in range(n)]
        if seed % 3 == 0:  # one corner pulled across: a figure that crosses itself
            pts[0] = (pts[n // 2][0] + 10, pts[n // 2][1] + 10)
        records = segments(pts)
    elif kind == 1:  # nested rectangles: holes and islands
        w = 10000
        for k in range(rnd.randint(1, 4)):
            records += segments(rect(k * 1000, k * 1000, w - 2000 * k, w - 2000 * k))
        records += segments(rect(20000, 0, 3000, 4000))
    elif kind == 2:  # a room with a bay window and a rounded corner
        w, h, r = rnd.randint(4, 12) * 1000, rnd.randint(2, 4) * 3000, rnd.randint(5, 15) * 100
        records = [f"0 0 {w} 0", f"{w} 0 {w} {h - r}", f"{w - r} {h} 0 {h}",
                   f"0 {h} 0 {h * 2 // 3}", f"0 {h // 3} 0 0",
                   f"ci {w - r} {h - r} {r} 0 90 1 0",
                   f"ci 0 {h // 2} {h // 6} 90 270 1 0"]
    elif kind == 3:  # circles and ellipses inside a square, one crossing it
        records = segments(rect(0, 0, 20000, 20000))
        for k in range(rnd.randint(1, 3)):
            records.append(f"ci {3000 + 6000 * k} 10000 {rnd.randint(500, 2500)}")
        if rnd.random() < 0.5:
            records.append(f"ci 10000 15000 3000 0 360 0.5 {rnd.randint(0, 90)}")
        if rnd.random() < 0.3:
            records.append("ci 20000 10000 1000")
    elif kind == 4:  # two figures sharing or crossing an edge, with stray lines
        records = segments(rect(0, 0, 5000, 5000)) + segments(rect(5000, rnd.choice([0, 2000]),
                                                                   5000, 5000))
        records.append(f"{rnd.randint(0, 4000)} 6000 {rnd.randint(6000, 9000)} 9000")
        rnd.shuffle(records)
    elif kind == 5:  # a ring drawn in a random order and direction, far away
        pts = rect(3e7, -2e7, rnd.randint(1, 90) * 100, rnd.randint(1, 90) * 100)
        records = segments(pts)
        records = [r if rnd.random() < 0.5 else " ".join(r.split()[2:] + r.split()[:2])
                   for r in records]
        rnd.shuffle(records)
    elif kind == 6:  # a lot with a cut-in arc and an elliptical side
        w, h = 12000, 8000
        records = [f"0 0 {w} 0", f"{w} 0 {w} {h}", f"{w} {h} 8000 {h}", f"4000 {h} 0 {h}",
                   f"ci 6000 {h} 2000 180 360 1 0", f"0 {h} 0 0"]
        if rnd.random() < 0.5:
            records[1:2] = [f"ci {w} {h / 2} {h / 2} -90 90 {rnd.uniform(0.2, 0.9):.3f} 90"]
    else:  # an open chain, a tree, a gap
        records = [f"0 0 1000 0", f"1000 0 1000 1000", f"1000 1000 0 1000",
                   f"0 1000 0 {rnd.choice([0, 1, 2])}"]
    return host_text(records)


def inputs(quick, shared_only=False):
    out = []
    for path in sorted(glob.glob(os.path.join(SHARED, "*", "*.txt"))):
        name = os.path.basename(path)
        if quick and ("ladder" in path and "00100" not in name):
            continue
        if "ladder" in path and any(n in name for n in ("10000", "30000")):
            continue
        with open(path, "rb") as f:
            data = f.read()
        out.append((name, "1" if ".mode1." in name else "2", data))
    if shared_only:
        return out
    for path in sorted(glob.glob(os.path.join(ROOT, "tests", "data", "sample", "*.txt"))):
        rows = [l.split() for l in open(path, encoding="utf-8") if l.split() and l[0] != "#"]
        if all(len(r) == 2 for r in rows):
            records = [f"hp{k} {x} {y}" for k, (x, y) in enumerate(rows, start=1)]
            mode = "1"
        else:
            records = [" ".join(r) for r in rows]
            mode = "2"
        out.append((os.path.basename(path), mode, host_text(records).encode("cp932")))
    for seed in range(80 if quick else 400):
        out.append((f"generated-{seed}", "2", generated(seed).encode("cp932")))
    return out


def run(exe, work, mode, data, variant, wine=None):
    target = os.path.join(work, "mivo.exe" if wine else "mivo")
    for name, text in (("mivo.dat", variant[0]), ("mivo.tbl", variant[1])):
        path = os.path.join(work, name)
        if text is None:
            if os.path.exists(path):
                os.remove(path)
        else:
            with open(path, "wb") as f:
                f.write(text.encode("utf-8"))
    temp = os.path.join(work, "JWC_TEMP.TXT")
    with open(temp, "wb") as f:
        f.write(data)
    env = dict(os.environ, LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8")
    command = [os.path.abspath(wine), target, mode] if wine else [target, mode]
    for attempt in range(5 if wine else 1):
        code = subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL, env=env,
                              stderr=subprocess.DEVNULL, timeout=300).returncode
        with open(temp, "rb") as f:
            out = f.read()
        # Under wine a program now and then fails to start at all (an error
        # exit, its input untouched) while the wine server is busy; that came
        # twice in a row once in a loaded CI run, so it gets a few more tries,
        # each after a pause.
        if code == 0 or out != data:
            break
        time.sleep(0.5 * (attempt + 1))
    return code, out


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--quick", action="store_true", help="fewer inputs and settings")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--keep", help="write the differing outputs into this folder")
    parser.add_argument("--wine", help="the wine wrapper that runs NEW, a Windows build")
    parser.add_argument("--shared-tables", action="store_true",
                        help="the shared polygons under the five tables only")
    args = parser.parse_args()

    variants = TABLES if args.shared_tables else QUICK if args.quick else VARIANTS
    cases = [(name, mode, data, v) for (name, mode, data) in inputs(args.quick, args.shared_tables)
             for v in range(len(variants))]
    root = tempfile.mkdtemp(prefix="mivo-compare-")

    def one(job):
        slot, (name, mode, data, v) = job
        base = os.path.join(root, str(slot % (4 * args.jobs)))
        # One folder per worker slot and build; a slot runs its cases one at a time.
        old = run(args.old, base + "-old", mode, data, variants[v])
        new = run(args.new, base + "-new", mode, data, variants[v], args.wine)
        return name, v, old, new

    # Every folder's copies made before any runs: a copy still open for
    # writing in one thread would be inherited by another's child, and the
    # program could not be started ("text file busy").
    for slot in range(4 * args.jobs):
        for tag, exe in (("-old", args.old), ("-new", args.new)):
            os.makedirs(os.path.join(root, str(slot)) + tag, exist_ok=True)
            name = "mivo.exe" if args.wine and tag == "-new" else "mivo"
            shutil.copy2(exe, os.path.join(os.path.join(root, str(slot)) + tag, name))

    differ = 0
    slots = {}
    jobs = list(enumerate(cases))
    # Cases that share a folder must not run at once: group them by slot.
    for slot, case in jobs:
        slots.setdefault(slot % (4 * args.jobs), []).append((slot, case))

    def lane(items):
        return [one(item) for item in items]

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for results in pool.map(lane, slots.values()):
            for name, v, old, new in results:
                if old != new:
                    differ += 1
                    print(f"differs: {name} settings {v} (exit {old[0]} / {new[0]})")
                    if args.keep:
                        os.makedirs(args.keep, exist_ok=True)
                        for tag, out in (("old", old), ("new", new)):
                            with open(os.path.join(args.keep, f"{name}.{v}.{tag}"), "wb") as f:
                                f.write(out[1])
    shutil.rmtree(root, ignore_errors=True)
    print(f"{len(cases)} runs, {differ} differ")
    sys.exit(1 if differ or not cases else 0)


if __name__ == "__main__":
    main()
