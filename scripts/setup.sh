#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking, fuzzing and the
# Linux desktop host need. Non-interactive and safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev llvm clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev libsimdjson-dev
  rapidjson-dev libexpat1-dev libicu-dev liburiparser-dev libre2-dev libplist-dev uuid-dev libfmt-dev libsqlite3-dev
  libmicrohttpd-dev media-types curl wrk nginx-light
  libwebkit2gtk-4.1-dev libgtk-3-dev libx11-dev libxtst-dev xvfb xauth
  # The page's sound: audio/video parsing and conversion, and autoaudiosink, which falls back to
  # a fake sink where there is no sound card (headless runs, CI).
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # The audio route: the sound server's outputs, and a private server for the tests.
  libpulse-dev pulseaudio pulseaudio-utils
  # marlet package: dpkg-deb and dpkg-shlibdeps build the game's package, lintian checks it.
  dpkg-dev lintian
  # A clean Debian 12 root for the test that installs a game's package as a player would.
  debootstrap
  # The reliability runs (scripts/reliability/): their clients and attackers.
  python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The page script's tests, TypeScript for the page API's declarations and the game engines the
# end-to-end games use (from npm, pinned in js/package-lock.json). A Node.js from another source (NodeSource bundles npm and conflicts with
# Debian's npm package) is used as it is.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
else
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# TypeScript, exactly the version the lock file names.
root=$(cd "$(dirname "$0")/.." && pwd)
if command -v npm >/dev/null; then
  (cd "$root/js" && npm ci --no-audit --no-fund --loglevel=error)
fi
