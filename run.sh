#!/usr/bin/env bash
# Installs what Kalvero needs, builds it (Release) into build/ and starts it. Arguments pass
# through to the program. With no display it runs headless for a few seconds and saves a
# screenshot.
set -euo pipefail
KALVERO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$KALVERO_ROOT/tools/setup.sh"

echo "run.sh: checking the Debian packages Kalvero needs"
# shellcheck disable=SC2086
install_packages $KALVERO_PACKAGES
# build/ is shared with ./test.sh. A fresh build/ leaves the tests out (a quicker first start);
# an existing one keeps its tests setting, so running the program after the tests rebuilds
# nothing and the test build stays. Only the program and its data are built here.
if [ -f "$KALVERO_ROOT/build/CMakeCache.txt" ]; then
  configure_kalvero build Release
else
  configure_kalvero build Release -DKALVERO_TESTS=OFF
fi
if [ -x "$KALVERO_ROOT/build/kalvero" ]; then
  echo "run.sh: bringing build/kalvero up to date"
else
  echo "run.sh: building build/kalvero (the first build takes about 5 minutes on 2 cores)"
fi
cmake --build "$KALVERO_ROOT/build" --target kalvero -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$KALVERO_ROOT/build/kalvero" "$@"
fi

shot="$KALVERO_ROOT/build/Data/screenshot.png"
echo "run.sh: no display: drawing the built-in scene headless, 60 frames unless --frames says otherwise (without a GPU about half a minute)"
"$KALVERO_ROOT/build/kalvero" --headless --frames 60 --screenshot "$shot" "$@"
echo "run.sh: screenshot: $shot"
