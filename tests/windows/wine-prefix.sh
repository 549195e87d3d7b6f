#!/usr/bin/env bash
# Makes the wine prefix the Windows test programs start from, once per build
# folder: WINEARCH=win64, no Mono or Gecko set-up. It is made with a wine
# server started and checked in this namespace (wine-server.sh), and that
# server ends with this script, so each test's own server starts in the
# test's namespace (wine's network queries are answered by the server's
# helper processes). A prefix without wine's network service is made again,
# and a new one without it fails here, clearly.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine-server.sh"
root="$(realpath -m "$1")"
template="$root/template"
ready() { [ -f "$template/.ready" ] && qrv_wine_prefix_complete "$template" 2>/dev/null; }
ready && exit 0

mkdir -p "$root"
exec 9>"$root/.lock"
flock 9
ready && exit 0
[ -f "$template/.ready" ] && { qrv_wine_prefix_complete "$template" || true; echo "wine-prefix: making it again"; }

make_template() { rm -rf "$template" && mkdir -p "$template"; }
export WINEPREFIX="$template" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
start=$(date +%s)
# Its server stays a second after wineboot's last program, then saves the
# registry and ends.
qrv_wine_server_start_tries 1 make_template || { echo "wine-prefix: refused to make $template" >&2; exit 1; }
DISPLAY= wineboot -i >"$root/wineboot.log" 2>&1 || { cat "$root/wineboot.log"; exit 1; }
timeout 120 wineserver -w || { echo "wine-prefix: the wine server did not end within 120 s after wineboot" >&2; exit 1; }
qrv_wine_prefix_complete "$template" || { cat "$root/wineboot.log"; exit 1; }
# The copies are made complete: wine must never start updating one of them
# (under load such an update outlasted a whole test).
echo disable >"$template/.update-timestamp"
touch "$template/.ready"
echo "wine prefix made in $(( $(date +%s) - start )) s"
