#!/usr/bin/env bash
# A player's way: the example game's package, built as the guide says, is installed with apt into
# a fresh minimal Debian 12 (debootstrap) and started from its launcher there, headless. Then a
# game that counts its starts in its saves is installed, upgraded, removed and installed again:
# its saves are still there at every start, and after the package is purged.
# Exits 77 (skipped) where the machine cannot make such a root: not root, no debootstrap, or no
# Debian mirror to reach.
# usage: clean_root_install.sh MARLET_PROGRAM EXAMPLE_APP WORK_DIR
set -euo pipefail
marlet=$1 example=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
mirror=${MARLET_DEBIAN_MIRROR:-http://deb.debian.org/debian}

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "making a clean root needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
command -v unshare >/dev/null || skip "unshare is not installed"

rm -rf "$work/out" "$work/root"
mkdir -p "$work/out" "$work/cache"
DEBFULLNAME= DEBEMAIL= "$marlet" package "$example" --output "$work/out"
deb=$(ls "$work/out"/*.deb)
package=$(dpkg-deb --field "$deb" Package)

# The save counter at two versions; its identifier has capitals, which its package name has not.
rm -rf "$work/saves" && mkdir -p "$work/saves"
"$marlet" create "$work/saves/game" --id org.example.SaveCounter --name "Save Counter" >/dev/null
for version in 1.0.0 1.1.0; do
  sed "s/@VERSION@/$version/" "$here/save_counter/index.html" >"$work/saves/game/www/index.html"
  sed -i "/CFBundleShortVersionString/{n;s|<string>.*</string>|<string>$version</string>|}" \
    "$work/saves/game/Info.plist"
  DEBFULLNAME="Save Keeper" DEBEMAIL=saves@example.org \
    "$marlet" package "$work/saves/game" --output "$work/saves/out" >/dev/null
done

# The downloaded packages are kept between runs; the root is made anew each time.
if ! debootstrap --variant=minbase --cache-dir="$work/cache" bookworm "$work/root" "$mirror" \
    >"$work/debootstrap.log" 2>&1; then
  tail -5 "$work/debootstrap.log"
  skip "debootstrap could not make a Debian 12 root (no mirror?)"
fi
# As on a player's machine: security updates too (the runtime was built against them).
cat >"$work/root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
SOURCES
cp "$deb" "$work/saves/out"/*.deb "$work/root/tmp/"

# Inside a mount namespace of its own, so nothing stays mounted when the test ends.
unshare --mount --fork bash -euo pipefail -s "$work/root" "$(basename "$deb")" "$package" <<'INSIDE'
root=$1 deb=$2 package=$3
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/dev/shm"
mount -t tmpfs tmpfs "$root/tmp/.X11-unix" 2>/dev/null || true
cp /etc/resolv.conf "$root/etc/resolv.conf"
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
chroot "$root" apt-get update -q >/dev/null
# xvfb and xauth only because this run has no display; a player's desktop has one.
chroot "$root" apt-get install -y -q --no-install-recommends "/tmp/$deb" xvfb xauth >"$root/tmp/apt.log" 2>&1 ||
  { tail -20 "$root/tmp/apt.log"; exit 1; }
chroot "$root" useradd --create-home player
chroot "$root" su player -c "/usr/games/$package --headless --timeout 90 --until 'Game ready'" \
  >"$root/tmp/run.log" 2>&1 || { cat "$root/tmp/run.log"; exit 1; }
cat "$root/tmp/run.log"
grep -q "Game ready" "$root/tmp/run.log"
# The player's data lives in their own data folder, which removing the package leaves alone.
chroot "$root" apt-get purge -y -q "$package" >/dev/null
test -d "$root/home/player/.local/share/marlet/$package"

# play EXPECTED: the save counter's start says EXPECTED.
play() {
  chroot "$root" su player -c "/usr/games/org.example.savecounter --headless --timeout 90 \
    --until 'in the file'" >"$root/tmp/run.log" 2>&1 || { cat "$root/tmp/run.log"; exit 1; }
  grep -q "$1" "$root/tmp/run.log" || { cat "$root/tmp/run.log"; echo "expected: $1"; exit 1; }
  echo "$1"
}
# install PATTERN: the package of /tmp that PATTERN names, as a player installs it.
install() {
  chroot "$root" sh -c "apt-get install -y -q /tmp/$1" >"$root/tmp/apt.log" 2>&1 ||
    { tail -20 "$root/tmp/apt.log"; exit 1; }
}
install org.example.savecounter_1.0.0_*.deb
play "Version 1.0.0: start 1 in local storage, 1 in the file"
install org.example.savecounter_1.1.0_*.deb
play "Version 1.1.0: start 2 in local storage, 2 in the file"
chroot "$root" apt-get remove -y -q org.example.savecounter >/dev/null
install org.example.savecounter_1.1.0_*.deb
play "Version 1.1.0: start 3 in local storage, 3 in the file"
# The saves are the player's: purging the package leaves them where the player's data lives.
chroot "$root" apt-get purge -y -q org.example.savecounter >/dev/null
test "$(cat "$root/home/player/.local/share/marlet/org.example.SaveCounter/Documents/starts.txt")" = 3
INSIDE
echo "the package installed into a clean Debian 12 and the game started from its launcher;"
echo "the saves outlived an upgrade, a reinstall and a purge"
