#!/bin/sh
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) and runs each for a bounded time on its seed corpus.
#   tools/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]   (default 60, every target)
# With MIVO_FUZZ_KEEP=DIR the inputs each target grows are kept in DIR/TARGET
# (for minimising into the seed corpus with -merge=1); otherwise they go.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-fuzz_reader fuzz_settings fuzz_measure fuzz_fast_paths fuzz_curves fuzz_arrangement fuzz_rectangles}
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)"
for target in $targets; do
  if [ -n "${MIVO_FUZZ_KEEP:-}" ]; then
    work="$MIVO_FUZZ_KEEP/$target"
    mkdir -p "$work"
  else
    work=$(mktemp -d)  # new inputs go here; the seeds in the repository stay small
  fi
  echo "== $target: ${seconds}s"
  build/fuzz/tests/fuzz/$target -max_total_time="$seconds" -max_len=65536 -timeout=10 \
      -print_final_stats=1 "$work" "tests/fuzz/corpus/$target" 2>&1 |
    grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|ERROR|SUMMARY|Done|crash-|leak" || true
  [ -n "${MIVO_FUZZ_KEEP:-}" ] || rm -rf "$work"
  # Any one kind of finding fails the run (ls with several patterns fails
  # when one of them matches nothing, so each is looked for by itself).
  for found in crash-* leak-* timeout-* oom-*; do
    if [ -e "$found" ]; then
      echo "$target found a failing input: $found"
      exit 1
    fi
  done
done
