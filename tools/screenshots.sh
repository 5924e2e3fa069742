#!/usr/bin/env bash
# Regenerates the README's pictures in docs/screenshots/ from the current code:
#   tools/screenshots.sh [BUILD-DIRECTORY]    (default: build)
# The windows are drawn offscreen over a fixture of the program's own; the
# fonts come from fonts-dejavu-core, which tools/build.sh installs.
#
# The pictures show the temporary directory as a user knows it, /tmp, yet the
# machine's own /tmp is never listed: the program runs in a mount namespace of
# its own (unshare, from util-linux; it needs root) with an empty tmpfs over
# /tmp, which goes away with the namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target vellimor_screenshots -j"$(nproc)"
mkdir -p docs/screenshots
unshare --mount --propagation private -- sh -c '
  mount -t tmpfs -o size=64m,mode=1777 vellimor-screenshots /tmp &&
  cd "$1" && TMPDIR=/tmp QT_QPA_PLATFORM=offscreen ./vellimor_screenshots "$2"' \
  sh "$build" "$PWD/docs/screenshots"
