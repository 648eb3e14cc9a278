#!/usr/bin/env python3
"""Plays the host CAD program for mivo.

Takes a polygon as a text file of points (one "x y" per line) or of segments
(one "x1 y1 x2 y2" per line, and arcs or circles as the host writes them:
"ci cx cy r sa ea he ka" or "ci cx cy r"), writes JWC_TEMP.TXT as the host
would (header records, then "hp" points or the line and arc records), places a copy of the built mivo
beside it in a working folder, runs it with "1" (points) or "2" (segments),
and draws the result with mivo-preview. Prints the command lines and the paths
of the pictures.

  host_standin.py POLYGON.txt [--scale 100] [--encoding cp932|utf8]
                  [--table 1|2|3] [--heights] [--every | --areas] [--build build/default]
                  [--work DIR]

--table draws the area table too (1 the triangle table, 2 the coordinate
table, 3 the rectangle table), --heights takes its triangles with large
heights, and --every measures every closed figure, inner ones taken away, as
a mivo.tbl beside mivo would have it; --areas measures every area the lines
enclose, however they meet.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def read_polygon(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            rows.append(fields)
    sizes = {len(r) for r in rows if r[0] != "ci"}
    arcs = all(len(r) in (4, 8) for r in rows if r[0] == "ci")
    if sizes == {2} and all(r[0] != "ci" for r in rows):
        return "1", rows
    if sizes <= {4} and arcs and rows:
        return "2", rows
    sys.exit(f"{path}: every line must hold 2 numbers (points), or 4 (segments) and arcs "
             "\"ci cx cy r sa ea he ka\" or circles \"ci cx cy r\"")


def host_file(mode, rows, scale):
    lines = ["hs " + " ".join([scale] * 16), "lg0", "ly0", "lc1", "lt1",
             "cn0 3 3 0 1", 'cn"$ＭＳ ゴシック']
    if mode == "1":
        lines += [f"hp{k} {x} {y}" for k, (x, y) in enumerate(rows, start=1)]
    else:
        lines += [" ".join(r) for r in rows]
    return lines


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("polygon")
    parser.add_argument("--scale", default="100")
    parser.add_argument("--encoding", choices=["cp932", "utf8"], default="cp932")
    parser.add_argument("--table", choices=["1", "2", "3"], help="draw the area table of this kind")
    parser.add_argument("--every", action="store_true", help="measure every closed figure, holes taken away")
    parser.add_argument("--areas", action="store_true", help="measure every area the lines enclose")
    parser.add_argument("--heights", action="store_true",
                        help="the table's triangles with large heights (the sixth line of mivo.tbl)")
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "default"))
    parser.add_argument("--work", help="working folder (default: a new one under the system's temporary folder)")
    args = parser.parse_args()

    mode, rows = read_polygon(args.polygon)
    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="mivo-host-"))
    os.makedirs(work, exist_ok=True)
    exe = os.path.join(work, "mivo")
    shutil.copy2(os.path.join(args.build, "app", "mivo"), exe)

    tbl = os.path.join(work, "mivo.tbl")
    if args.table or args.every or args.areas or args.heights:
        figures = "2" if args.areas else "1" if args.every else "0"
        heights = "1\r\n" if args.heights else ""
        with open(tbl, "wb") as f:
            f.write(("\ufeff" + (args.table or "0") + "\r\n3\r\n0\r\n2\r\n" + figures +
                     "\r\n" + heights).encode("utf-8"))
    elif os.path.exists(tbl):
        os.remove(tbl)

    text = "\r\n".join(host_file(mode, rows, args.scale)) + "\r\n"
    data = ("\ufeff" + text).encode("utf-8") if args.encoding == "utf8" else text.encode("cp932")
    temp = os.path.join(work, "JWC_TEMP.TXT")
    with open(temp, "wb") as f:
        f.write(data)
    shutil.copy2(temp, os.path.join(work, "input.txt"))

    result = subprocess.run([exe, mode], cwd=work)
    if result.returncode != 0:
        sys.exit(f"mivo ended with {result.returncode}")

    with open(temp, "rb") as f:
        out = f.read()
    if out.startswith(b"\xef\xbb\xbf"):
        out = out[3:].decode("utf-8")
    else:
        out = out.decode("cp932", errors="replace")
    sys.stdout.write(out.replace("\r\n", "\n"))

    png, svg = os.path.join(work, "result.png"), os.path.join(work, "result.svg")
    preview = os.path.join(args.build, "tools", "mivo-preview")
    if os.path.exists(preview):
        env = dict(os.environ)
        env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="mivo-xdg-"))  # Qt asks for one
        subprocess.run([preview, "--input", os.path.join(work, "input.txt"), temp, png, svg], check=True, env=env)
        print(f"picture: {png}")
        print(f"picture: {svg}")
    else:
        print("mivo-preview was not built (Qt 6 missing): no pictures")


main()
