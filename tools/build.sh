#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (run as root):
#   tools/build.sh run    install what is missing, build, start the program
#   tools/build.sh test   install what is missing, check the formatting, build
#                         (warnings fail it), run every test; then the same
#                         tests in build-sanitize under ASan and UBSan
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

# fonts-wqy-microhei: a fallback font for Chinese and Japanese names, taller than
# DejaVu, for the test of the list's row height.
packages=(cmake g++ make qt6-base-dev qt6-base-dev-tools libqt6test6 qt6-qpa-plugins fonts-dejavu-core fonts-wqy-microhei
  desktop-file-utils
  dpkg-dev lintian appstream systemd util-linux) # the last five: the package and unit tests, tools/screenshots.sh

build() { # build PRESET [cmake options...]
  local preset=$1; shift
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
}

mode=${1:-run}
case "$mode" in
  run)
    install_missing "${packages[@]}"
    build default
    exec ./build/vellimor
    ;;
  test)
    # An X server with a window manager, for the test that ends the program as a desktop does.
    install_missing "${packages[@]}" clang-format xvfb openbox wmctrl xdotool
    status=0
    bash tools/format.sh --check || status=1
    # The plain build's tests, then the same tests built with AddressSanitizer
    # and UndefinedBehaviorSanitizer, where any report fails its test.
    build default -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    ctest --preset default -j"$(nproc)" || status=1
    build sanitize -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    ctest --preset sanitize -j"$(nproc)" || status=1
    exit "$status"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
