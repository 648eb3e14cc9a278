#!/bin/sh
# Prints how long the settings dialog takes from the start of mivo (no
# argument) until its window is visible, on a private Xvfb display; then
# closes it through the window system. Usage: tools/dialog-open-time.sh BUILD_DIR [RUNS]
set -eu
build=${1:-build/default}
runs=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
cp "$build/app/mivo" "$build/app/mivo-dialog" "$work/"
printf 'hp1 0 0\r\n' > "$work/JWC_TEMP.TXT"
Xvfb :93 -screen 0 1024x768x24 >/dev/null 2>&1 &
xpid=$!
while [ ! -e /tmp/.X11-unix/X93 ]; do sleep 0.05; done
export DISPLAY=:93
unset QT_QPA_PLATFORM
for run in $(seq "$runs"); do
  start=$(date +%s%N)
  "$work/mivo" 2>/dev/null &
  pid=$!
  while ! win=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | head -n 1) || [ -z "$win" ]; do :; done
  end=$(date +%s%N)
  echo "run $run: dialog visible after $(( (end - start) / 1000000 )) ms"
  # A close request that arrives while the window is still being set up may
  # be missed: ask again until the program has ended.
  while kill -0 $pid 2>/dev/null; do
    python3 "$here/tests/tools/close_window.py" "$win" 2>/dev/null || true
    sleep 0.2
  done
  wait $pid || true
done
