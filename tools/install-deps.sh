#!/bin/sh
# Installs the Debian 12 packages the build and the tests need, when missing.
set -eu
packages="cmake g++ make libgtest-dev libbenchmark-dev qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev fonts-ipafont-gothic fonts-wine xvfb xdotool python3 valgrind"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
fi
