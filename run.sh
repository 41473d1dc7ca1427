#!/usr/bin/env bash
# Installs what Kalvero needs, builds it (Release) into build/ and starts it. Arguments pass
# through to the program. With no display it runs headless for a few seconds and saves a
# screenshot.
set -euo pipefail
KALVERO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$KALVERO_ROOT/tools/setup.sh"

# shellcheck disable=SC2086
install_packages $KALVERO_PACKAGES
build_kalvero build Release -DKALVERO_TESTS=OFF

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$KALVERO_ROOT/build/kalvero" "$@"
fi

shot="$KALVERO_ROOT/build/Data/screenshot.png"
echo "no display: running headless for 60 frames"
"$KALVERO_ROOT/build/kalvero" --headless --frames 60 --screenshot "$shot" "$@"
echo "screenshot: $shot"
