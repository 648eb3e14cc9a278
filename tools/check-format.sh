#!/bin/sh
# Every C++ source of the tree formatted as .clang-format says (clang-format
# 14, Debian 12's): prints what differs and fails. `clang-format -i FILE`
# mends a file.
set -eu
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' ':!tests/googletest' | xargs clang-format --dry-run -Werror
echo "every source is formatted"
