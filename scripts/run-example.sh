#!/usr/bin/env bash
# Builds the marlet command and runs it on the example game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MARLET_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh" --target marlet >/dev/null
"$build/apps/marlet/marlet" config "$root/examples/game"
