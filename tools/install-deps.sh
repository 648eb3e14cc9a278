#!/bin/sh
# Installs the Debian 12 packages the build and the tests need, when missing:
# the native build, the Windows cross build (mingw-w64) and wine to run it,
# the Japanese locale under which wine's ANSI code page is 932, clang (a
# second compiler, and libFuzzer), clang-format (the format check), pkg-config
# and doxygen (the library package and its reference), GEOS (a benchmark compares with it).
set -eu
packages="cmake g++ make libgtest-dev libbenchmark-dev qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev fonts-ipafont-gothic fonts-wine xvfb xdotool python3 valgrind g++-mingw-w64-x86-64-posix wine wine64 locales clang clang-format libclang-rt-14-dev pkg-config doxygen libgeos-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
fi
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
