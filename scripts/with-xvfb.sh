#!/usr/bin/env bash
# Runs a command with an X display: the current one if there is one, else a
# private Xvfb started in this (network) namespace, where X's abstract socket
# lives. Interns the atoms JUCE needs on a bare server before the command runs.
set -euo pipefail
[ "$#" -gt 0 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
prepare="${QRV_X11_PREPARE:-}"

if [ -n "${DISPLAY:-}" ] && [ -z "${QRV_FORCE_XVFB:-}" ]; then
    exec "$@"
fi

# X's socket folder of our own: a program that has left this network
# namespace (tests that add hosts do) no longer sees the abstract socket and
# falls back to /tmp/.X11-unix, which would otherwise lead to whichever X
# server of this machine made that socket file last, or to none. Each Xvfb
# gets one, nested ones too (a test's own display inside the suite's): in a
# namespace of its own a nested Xvfb takes the same display number, and its
# socket file would replace the outer one's and be removed with it.
if [ "${QRV_XVFB_SOCKET_FOLDER:-}" != "$$" ]; then
    export QRV_XVFB_SOCKET_FOLDER="$$"
    exec unshare --mount -- bash -c '
        mkdir -p /tmp/.X11-unix
        mount -t tmpfs -o size=1m,mode=1777 qrv-x11 /tmp/.X11-unix
        exec "$@"
    ' with-xvfb "$0" "$@"
fi

fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$fifo"' EXIT

display=""
read -r -t 20 display <"$fifo" || true
if [ -z "$display" ]; then
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$display"

if [ -z "$prepare" ]; then
    for candidate in "$here/../build/tools/qrv_x11_prepare" "$(command -v qrv_x11_prepare || true)"; do
        [ -x "$candidate" ] && prepare="$candidate" && break
    done
fi
if [ -n "$prepare" ]; then
    "$prepare"
else
    echo "with-xvfb: qrv_x11_prepare not found; JUCE windows may fail with BadAtom" >&2
fi

set +e
"$@"
status=$?
exit "$status"
