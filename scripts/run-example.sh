#!/usr/bin/env bash
# Builds the marlet command and runs the example game: in a window when there is a display,
# otherwise headless until the game is ready, with a screenshot in the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MARLET_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh" --target marlet >/dev/null
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$build/apps/marlet/marlet" run "$root/examples/game" --screenshot "$build/game.png"
else
  "$build/apps/marlet/marlet" run "$root/examples/game" --headless --until 'Game ready' \
    --screenshot "$build/game.png" --timeout 60
fi
echo "screenshot: $build/game.png"
