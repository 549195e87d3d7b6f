#!/usr/bin/env bash
# The Windows standalone program under wine, with an X display
# (scripts/with-xvfb.sh): its window appears, and closing it the Windows way
# (as its close button does) ends the program with
# status 0. With FIND_UNIT as third argument it runs beside the simulated
# unit (scripts/with-unit.sh) and must also find the unit by broadcast (its
# diagnostic log says so) and connect to it (the unit has taken this host as
# its controller and answered its HTTP requests).
# The program runs through wine-run.sh, which starts the prefix's wine server
# in this namespace and checks it; the closer runs only while that server
# serves the program.
# usage: standalone-under-wine.sh <wine root> <Velmorav2.exe> <qrv_close_window.exe> [FIND_UNIT]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(realpath -m "$1")"; program="$2"; closer="$3"; mode="${4:-}"
prefix="$root/run-standalone-$$"
export QRV_WINE_RUN_PREFIX="$prefix" WINEPREFIX="$prefix" WINEDEBUG=-all
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

"$here/wine-run.sh" "$root" standalone "$program" >"$log" 2>&1 &
runner=$!

ask_unit() { # control command -> the unit's reply lines
    ip netns exec "$QRV_UNIT_NAMESPACE" bash -c '
        exec 3<>"/dev/tcp/127.0.0.1/$1"
        printf "%s\n" "$2" >&3
        timeout 2 cat <&3 | sed "/^ok\|^error/q"' ask "$QRV_UNIT_CONTROL_PORT" "$1" 2>/dev/null || true
}

window=""
for _ in $(seq 1 150); do
    window="$(xdotool search --name '^Velmorav2$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.2
done
if [ -z "$window" ]; then
    # wine-run.sh refuses to start the program when the prefix's wine server
    # is not this namespace's own, or the test prefix is incomplete.
    if grep -q "refused" "$log"; then echo "the program was not started:"; else echo "no window appeared"; fi
    cat "$log"; kill "$runner" 2>/dev/null; wait "$runner" 2>/dev/null; exit 1
fi
echo "window $window: $(xdotool getwindowname "$window")"

status=0
if [ "$mode" = FIND_UNIT ]; then
    logs="$prefix/drive_c/users/$(id -un)/AppData/Local/Quorvane"
    found=""; connected=""
    for _ in $(seq 1 60); do
        grep -rqs "Mit Broadcast Device gefunden" "$logs" && found=yes
        ask_unit status | grep -q "controller=10.77.0.1" && connected=yes
        [ -n "$found" ] && [ -n "$connected" ] && break
        sleep 0.5
    done
    echo "found by broadcast: ${found:-no}; unit's controller is this host: ${connected:-no}"
    echo "the unit's HTTP requests:"; ask_unit dump | grep -o 'GET [^ ]*' | sort | uniq -c || true
    [ -n "$found" ] && [ -n "$connected" ] || status=1
else
    sleep 1
fi

# Closed as with the window's close button; again every 2 s while the
# program is still starting up and doesn't take it yet.
closed_at=$(date +%s%N)
for _ in $(seq 1 10); do
    # Only while the program (and with it the wine server wine-run.sh
    # started and checked here) runs; bounded: a wine client that starts
    # while that server shuts down can wait for it.
    kill -0 "$runner" 2>/dev/null || break
    if xdotool search --name '^Velmorav2$' >/dev/null 2>&1; then
        timeout 5 wine "$closer" Velmorav2 >/dev/null 2>&1 || true
    fi
    for _ in $(seq 1 10); do
        kill -0 "$runner" 2>/dev/null || break 2
        sleep 0.2
    done
done
if kill -0 "$runner" 2>/dev/null; then
    echo "did not end within 20 s"; kill "$runner"; wait "$runner" 2>/dev/null; cat "$log"; exit 1
fi
echo "ended $(( ($(date +%s%N) - closed_at) / 1000000 )) ms after the close"
exit_status=0
wait "$runner" || exit_status=$?
# A close request that came as the program ended may have woken the prefix again.
wineserver -k 2>/dev/null || true
rm -rf "$prefix" 2>/dev/null || true
cat "$log"
[ "$exit_status" -eq 0 ] || status=1
exit "$status"
