#!/usr/bin/env python3
"""The exchange library as its users get it: installs the build's package into a
temporary prefix, builds examples/ against it alone, and again with mivo's
source tree taken in by add_subdirectory (GoogleTest, Google Benchmark and Qt
kept out of reach), and runs each example as the host would, checking the
exchange file byte for byte. The installed programs hold no path of the build
tree.

  examples_test.py SOURCE_DIR BUILD_DIR [--toolchain FILE --runner WINE_RUN --exe-suffix .exe]
"""
import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile

BOM = b"\xef\xbb\xbf"


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)
    if r.returncode != 0:
        sys.stdout.write(r.stdout.decode(errors="replace"))
        raise SystemExit(f"failed ({r.returncode}): {' '.join(cmd)}")
    return r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("source")
    ap.add_argument("build")
    ap.add_argument("--toolchain")
    ap.add_argument("--runner")
    ap.add_argument("--exe-suffix", default="")
    a = ap.parse_args()

    failures = []
    with tempfile.TemporaryDirectory(prefix="mivo-examples-") as tmp:
        prefix = os.path.join(tmp, "prefix")
        run(["cmake", "--install", a.build, "--prefix", prefix, "--component", "Development"])
        # Nothing internal is installed: the public headers only.
        headers = sorted(os.path.relpath(os.path.join(d, f), prefix)
                         for d, _, fs in os.walk(os.path.join(prefix, "include")) for f in fs)
        expected = ["include/mivo/exchange/JwwGaibu.h", "include/mivo/exchange/entities.h",
                    "include/mivo/util/platform.h", "include/mivo/util/textarray.h"]
        if headers != expected:
            failures.append(f"installed headers {headers}")

        # The programs as installed, stripped as a packager ships them: no
        # path of the build tree (a compiled-in place to look for the dialog,
        # say) may be left in them.
        runtime = os.path.join(tmp, "runtime")
        run(["cmake", "--install", a.build, "--prefix", runtime, "--component", "Runtime", "--strip"])
        marker = os.path.abspath(a.build).encode()
        for d, _, fs in os.walk(runtime):
            for f in fs:
                if marker in open(os.path.join(d, f), "rb").read():
                    failures.append(f"installed {os.path.relpath(os.path.join(d, f), runtime)} "
                                    f"holds the build tree's path {marker.decode()}")

        build = os.path.join(tmp, "build")
        configure = ["cmake", "-S", os.path.join(a.source, "examples"), "-B", build,
                     f"-DCMAKE_PREFIX_PATH={prefix}", "-DCMAKE_BUILD_TYPE=Release",
                     "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror"]
        if a.toolchain:
            # A cross toolchain looks for packages under its own root only.
            cmake_dir = [os.path.join(d) for d, _, fs in os.walk(prefix) if "mivoConfig.cmake" in fs][0]
            configure += [f"-DCMAKE_TOOLCHAIN_FILE={a.toolchain}", f"-Dmivo_DIR={cmake_dir}"]
        run(configure)
        run(["cmake", "--build", build, "-j2"])

        # The same examples with mivo's tree as a subproject, in a clean folder.
        sub = os.path.join(tmp, "subproject")
        configure = ["cmake", "-S", os.path.join(a.source, "examples"), "-B", sub,
                     f"-DMIVO_SOURCE_DIR={os.path.abspath(a.source)}", "-DCMAKE_BUILD_TYPE=Release",
                     "-DMIVO_WITH_QT=OFF", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                     "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"]
        if a.toolchain:
            configure += [f"-DCMAKE_TOOLCHAIN_FILE={a.toolchain}"]
        run(configure)
        run(["cmake", "--build", sub, "-j2", "--target", "total_length", "move_selection"])

        # Other build systems: the pkg-config file alone gives the flags.
        if not a.toolchain and shutil.which("pkg-config"):
            pc = [d for d, _, fs in os.walk(prefix) if "mivo.pc" in fs][0]
            env = dict(os.environ, PKG_CONFIG_PATH=pc)
            flags = run(["pkg-config", "--cflags", "--libs", "mivo"], env=env).stdout.decode().split()
            run(["c++", "-std=c++20", os.path.join(a.source, "examples", "total_length", "main.cpp"), "-o",
                 os.path.join(build, "total_length_pc"), *flags])

        def host_run(name, exchange, args=(), read_only=False, built=build):
            """Copies the example into a fresh folder, writes JWC_TEMP.TXT (None:
            no file), runs it; returns (exit code, file bytes or None)."""
            folder = tempfile.mkdtemp(dir=tmp)
            exe = os.path.join(folder, name + a.exe_suffix)
            shutil.copy(os.path.join(built, name + a.exe_suffix), exe)
            temp = os.path.join(folder, "JWC_TEMP.TXT")
            if exchange is not None:
                with open(temp, "wb") as f:
                    f.write(exchange)
                if read_only:
                    os.chmod(temp, stat.S_IREAD)
            cmd = ([a.runner] if a.runner else []) + [exe, *args]
            code = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
            out = open(temp, "rb").read() if os.path.exists(temp) else None
            left = sorted(set(os.listdir(folder)) - {name + a.exe_suffix, "JWC_TEMP.TXT"})
            if left:
                failures.append(f"{name}: files left behind: {left}")
            return code, out

        def expect(what, got, want):
            if got != want:
                failures.append(f"{what}:\n  got  {got!r}\n  want {want!r}")

        lines = BOM + b"lg2\r\nly3\r\nlc5\r\nlt2\r\n0 0 3 4\r\n3 4 3 10\r\n"
        expect("total_length", host_run("total_length", lines),
               (0, BOM + b"cn1\r\nch 0 0 1 0 \"L = 11.000\r\n"))
        if os.path.exists(os.path.join(build, "total_length_pc")):
            expect("total_length built with pkg-config", host_run("total_length_pc", lines),
                   (0, BOM + b"cn1\r\nch 0 0 1 0 \"L = 11.000\r\n"))
        expect("total_length built with mivo as a subproject", host_run("total_length", lines, built=sub),
               (0, BOM + b"cn1\r\nch 0 0 1 0 \"L = 11.000\r\n"))
        expect("total_length, nothing selected", host_run("total_length", b"hp1 0 0\r\n"),
               (0, b"h#Select lines first.\r\n"))
        expect("total_length, no exchange file", host_run("total_length", None),
               (0, b"h#Select lines first.\r\n"))
        # A file that cannot be replaced goes: the host must not run its input again.
        code, out = host_run("total_length", lines, read_only=True)
        expect("total_length, read-only exchange file", (code, out), (1, None))

        drawing = (b"lg1\r\nly4\r\nlc3\r\nlt2\r\nlw5\r\n0 0 10 0\r\nci 5 5 2\r\n"
                   b"cn0 2.5 2.5 0 1\r\nch 1 2 1 0 \"text\r\npl\r\n0 0 1 1\r\n1 1 2 0\r\n#\r\n")
        expect("move_selection", host_run("move_selection", drawing, ["100", "-10"]),
               # The text gets the base point and font lines its first use
               # needs (the font in code page 932, as the file had no mark);
               # the curve comes last; the layer is the host's current one.
               (0, b"lg1\r\nly4\r\nlc3\r\nlt2\r\nlw5\r\n100 -10 110 -10\r\nci 105 -5 2\r\n"
                   b"cn0 2.5 2.5 0 1\r\ncc0\r\ncn\"$<\x82l\x82r \x83S\x83V\x83b\x83N>\r\n"
                   b"ch 101 -8 1 0 \"text\r\npl\r\n100 -10 101 -9\r\n101 -9 102 -10\r\n#\r\n"))
        expect("move_selection, nothing selected", host_run("move_selection", b""),
               (0, b"h#Select what to move first.\r\n"))

    if failures:
        print("\n".join(failures))
        return 1
    print("examples: built against the installed package, outputs as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
