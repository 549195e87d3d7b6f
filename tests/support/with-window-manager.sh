#!/usr/bin/env bash
# Runs a command on the X display ($DISPLAY) with a window manager on it, as a
# user's desktop has: openbox frames, places and focuses the windows. On a
# display that already has one, the command runs under that one. openbox gets
# a home of its own, removed when it ends with the command.
# usage: with-window-manager.sh command [args...]
set -euo pipefail
[ "$#" -gt 0 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "with-window-manager: no X display" >&2; exit 1; }

# A manager announces itself by a window named on the root window.
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

if ! managed; then
    command -v openbox >/dev/null || { echo "with-window-manager: openbox is not installed (scripts/setup.sh)" >&2; exit 1; }
    wm_home="$(mktemp -d "${TMPDIR:-/tmp}/qrv-window-manager-XXXXXX")"
    HOME="$wm_home" XDG_CONFIG_HOME="$wm_home/config" XDG_CACHE_HOME="$wm_home/cache" \
        XDG_DATA_HOME="$wm_home/data" XDG_STATE_HOME="$wm_home/state" \
        openbox --sm-disable >"$wm_home/openbox.log" 2>&1 </dev/null &
    wm=$!
    export QRV_WINDOW_MANAGER_PID="$wm"
    trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; rm -rf "$wm_home"' EXIT
    for _ in $(seq 1 100); do
        managed && break
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.1
    done
    if ! managed; then
        echo "with-window-manager: openbox did not take the display within 10 s" >&2
        cat "$wm_home/openbox.log" >&2
        exit 1
    fi
fi

set +e
"$@"
status=$?
exit "$status"
