#!/usr/bin/env bash
# Crash safety of saved progress: kills `marlet run --headless` with SIGKILL (with WebKit's
# processes) KILLS times (default 120), a third of them at a random moment of the start, the
# others at a random moment of the 3 s after the page read its saves, while the page saves a count
# all the time (local storage and IndexedDB) and asks for backups; between runs the
# backup choice moves between "local" and "cloud" now and then (the start-up relocation), and the
# web view's stores are sometimes deleted (a restore from Documents/Backups). Each restart must
# find its last committed save or one committed as it was killed, or after a restore at least
# what each store's last completed backup held; no SQLite database under the data folder may fail its integrity
# check and the page must never see an error. ENGINE is "modern" (the default: the local server)
# or "fallback" (the legacy web view, its pages loaded from files). Uses ./build (or
# $MARLET_BUILD_DIR).
#
# usage: saves_crash.sh [KILLS] [SEED] [ENGINE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
marlet=${MARLET_BUILD_DIR:-$root/build}/apps/marlet/marlet
kills=${1:-120}
work=$(mktemp -d /tmp/marlet-saves.XXXXXX)
trap '[ -n "${MARLET_KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/app/www"
cp "$here/saves/config.xml" "$root/tests/e2e/apps/Info.plist" "$work/app/"
cp "$here/saves/www/index.html" "$root/js/marlet.js" "$work/app/www/"
case ${3:-modern} in
    modern) ;;
    fallback) sed -i 's/"MLTWKWebViewEngine"/"MLTUIWebViewEngine"/' "$work/app/config.xml" ;;
    *) echo "saves_crash.sh: ENGINE is modern or fallback, not '$3'" >&2; exit 2 ;;
esac
python3 "$here/saves_crash.py" "$marlet" "$work/app" "$work" "$kills" ${2:+--seed "$2"}
