#!/usr/bin/env bash
# Runs a command on the X display ($DISPLAY) with a window manager on it, as a
# user's desktop has: openbox frames, places and focuses the windows. On a
# display that already has one, the command runs under that one. openbox gets
# a home of its own, removed when it ends with the command.
# usage: with-window-manager.sh command [args...]
set -euo pipefail
[ "$#" -gt 0 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "with-window-manager: no X display" >&2; exit 1; }

# A manager announces itself by a window named on the root window; the name
# outlives a manager that has ended, its window doesn't.
managed() {
    local check
    check="$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')"
    [ -n "$check" ] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
}

# What the manager leaves on the root window when it ends (the work area
# changes how JUCE reads the screens): taken away, so the display is as it was.
forget_manager() {
    local property
    for property in _NET_SUPPORTING_WM_CHECK _NET_SUPPORTED _NET_WORKAREA _NET_DESKTOP_GEOMETRY _NET_DESKTOP_VIEWPORT \
        _NET_NUMBER_OF_DESKTOPS _NET_CURRENT_DESKTOP _NET_DESKTOP_NAMES _NET_ACTIVE_WINDOW _NET_CLIENT_LIST \
        _NET_CLIENT_LIST_STACKING _NET_SHOWING_DESKTOP _NET_DESKTOP_LAYOUT _OPENBOX_PID _OB_THEME _OB_CONFIG_FILE \
        _OB_VERSION; do
        xprop -root -remove "$property" 2>/dev/null || true
    done
}

if ! managed; then
    command -v openbox >/dev/null || { echo "with-window-manager: openbox is not installed (scripts/setup.sh)" >&2; exit 1; }
    wm_home="$(mktemp -d "${TMPDIR:-/tmp}/qrv-window-manager-XXXXXX")"
    HOME="$wm_home" XDG_CONFIG_HOME="$wm_home/config" XDG_CACHE_HOME="$wm_home/cache" \
        XDG_DATA_HOME="$wm_home/data" XDG_STATE_HOME="$wm_home/state" \
        openbox --sm-disable >"$wm_home/openbox.log" 2>&1 </dev/null &
    wm=$!
    export QRV_WINDOW_MANAGER_PID="$wm"
    trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; forget_manager; rm -rf "$wm_home"' EXIT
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
