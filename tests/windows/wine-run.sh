#!/usr/bin/env bash
# Runs a Windows program under wine in a prefix of its own, copied from the
# test prefix (hard links; the registry files are real copies), with a wine
# server of its own started and checked in this namespace (wine-server.sh):
# refuses to run the program otherwise, or when the test prefix is
# incomplete. Removes the copy afterwards.
# usage: wine-run.sh <wine root> <name> <program.exe> [args...]
# (QRV_WINE_RUN_PREFIX names the copy's folder, for a caller that looks into it.)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/wine-server.sh"
root="$(realpath -m "$1")"; name="$2"; shift 2
template="$root/template"
[ -f "$template/.ready" ] || { echo "wine-run: no test prefix in $template (tests/windows/wine-prefix.sh)" >&2; exit 1; }
qrv_wine_prefix_complete "$template" || { echo "wine-run: refused" >&2; exit 1; }

prefix="${QRV_WINE_RUN_PREFIX:-$root/run-$name-$$}"
# Made afresh for each try of the server's start.
make_prefix() {
    local registry
    rm -rf "$prefix" && cp -al "$template" "$prefix" || return 1
    for registry in "$template"/*.reg; do
        rm -f "$prefix/$(basename "$registry")" && cp "$registry" "$prefix/" || return 1
    done
}

export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null || true
    timeout 20 wineserver -w 2>/dev/null || true
    # The server's last helpers may still be writing into the prefix.
    for _ in 1 2 3 4 5; do
        rm -rf "$prefix" 2>/dev/null && return 0
        sleep 1
    done
    echo "wine-run: could not remove $prefix" >&2
}
trap cleanup EXIT

# It stays 3 s after the program's last process (wine's own default), so
# that a run ended by force leaves no server behind for long.
qrv_wine_server_start_tries 3 make_prefix || { echo "wine-run: refused to run $(basename "$1")" >&2; exit 1; }

set +e
wine "$@"
status=$?
set -e
echo "wine-run: $(basename "$1") exited with $status"
exit "$status"
