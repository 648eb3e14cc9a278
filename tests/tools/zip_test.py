#!/usr/bin/env python3
"""The zip for the host's users: mivo.exe, the guide 使い方.txt (UTF-8 with a
byte-order mark, CR LF, its name marked as UTF-8 for Windows' Explorer) and
the two pictures, nothing else.

    zip_test.py BUILD_DIR
"""
import glob
import os
import subprocess
import sys
import tempfile
import zipfile


def main():
    build = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="mivo-zip-") as out:
        r = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if r.returncode != 0:
            print(r.stdout.decode(errors="replace"))
            return 1
        archive = zipfile.ZipFile(glob.glob(os.path.join(out, "*.zip"))[0])
        names = sorted(i.filename for i in archive.infolist())
        faults = []
        if names != ["mivo.exe", "sample-curved.png", "sample-plan-table.png", "使い方.txt"]:
            faults.append(f"the zip holds {names}")
        guide = [i for i in archive.infolist() if i.filename == "使い方.txt"]
        if guide:
            data = archive.read(guide[0])
            if not guide[0].flag_bits & 0x800:
                faults.append("the guide's name is not marked as UTF-8")
            if not data.startswith(b"\xef\xbb\xbf"):
                faults.append("the guide has no byte-order mark")
            if data.count(b"\n") != data.count(b"\r\n") or not data.endswith(b"\r\n"):
                faults.append("the guide's lines do not all end in CR LF")
            if b"@PROJECT_VERSION@" in data:
                faults.append("the guide's version was not filled in")
            data.decode("utf-8")
        for f in faults:
            print(f)
        if not faults:
            print("the zip holds the program, the guide and the pictures")
        return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
