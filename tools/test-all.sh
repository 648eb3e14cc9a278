#!/bin/sh
# Builds and runs every test: the default and the sanitizer preset, then the
# Windows build under wine.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
# The wine servers of the Windows tests stay up between ctest runs; not beyond this one.
stop_wine() {
  for prefix in build/windows/wineprefix build/windows/wineprefix-x11; do
    if [ -d "$prefix" ]; then WINEPREFIX="$PWD/$prefix" wineserver -k 2>/dev/null || true; fi
  done
}
trap stop_wine EXIT
tools/check-format.sh
for preset in default asan windows; do
  cmake --preset "$preset"
  # The wine prefix made once, before the parallel build lists the tests of
  # several programs under wine at the same time.
  if [ "$preset" = windows ]; then build/windows/wine-run.sh cmd.exe /c exit >/dev/null 2>&1 || true; fi
  cmake --build --preset "$preset" -j "$jobs"
  # Under wine a program now and then fails to start at all (no output, an
  # error exit) while another one brings its wineserver up: a Windows test
  # that fails gets one more run, so that only a failure that repeats counts.
  repeat=""
  [ "$preset" = windows ] && repeat="--repeat until-pass:2"
  ctest --preset "$preset" -j "$jobs" $repeat
done
# The Windows build writes the bytes the Linux build's tests check: the
# shared polygons under no table and each of the three tables.
python3 tools/compare_builds.py build/default/app/mivo build/windows/app/mivo.exe \
  --wine build/windows/wine-run.sh --shared-tables --jobs "$jobs"
# The library's reference: an undocumented public member fails it.
cmake --build --preset default --target docs
# Warning-clean at -O3 and with clang too (built, not run again).
for preset in release clang; do
  cmake --preset "$preset"
  # The wine prefix made once, before the parallel build lists the tests of
  # several programs under wine at the same time.
  if [ "$preset" = windows ]; then build/windows/wine-run.sh cmd.exe /c exit >/dev/null 2>&1 || true; fi
  cmake --build --preset "$preset" -j "$jobs"
done
# A minute of fuzzing per target, in a build of its own.
tools/fuzz.sh "${FUZZ_SECONDS:-60}"
