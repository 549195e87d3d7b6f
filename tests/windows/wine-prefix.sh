#!/usr/bin/env bash
# Makes the wine prefix the Windows test programs start from, once per build
# folder: WINEARCH=win64, no Mono or Gecko set-up. Its wine server ends with
# this script, so each test's own server starts in the test's namespace
# (wine's network queries are answered by the server's helper processes).
set -euo pipefail
root="$(realpath -m "$1")"
template="$root/template"
[ -f "$template/.ready" ] && exit 0

mkdir -p "$root"
exec 9>"$root/.lock"
flock 9
[ -f "$template/.ready" ] && exit 0

rm -rf "$template"
export WINEPREFIX="$template" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
start=$(date +%s)
DISPLAY= wineboot -i >"$root/wineboot.log" 2>&1 || { cat "$root/wineboot.log"; exit 1; }
wineserver -w
# The copies are made complete: wine must never start updating one of them
# (under load such an update outlasted a whole test).
echo disable >"$template/.update-timestamp"
touch "$template/.ready"
echo "wine prefix made in $(( $(date +%s) - start )) s"
