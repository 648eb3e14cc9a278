#!/bin/sh
# Builds and runs every test, in the default and the sanitizer preset.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
for preset in default asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# A minute of fuzzing per target, in a build of its own.
tools/fuzz.sh "${FUZZ_SECONDS:-60}"
