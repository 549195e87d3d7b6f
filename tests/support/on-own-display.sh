#!/usr/bin/env bash
# Runs a test command on the suite's shared X display, or, when the test asks
# for one (QRV_OWN_DISPLAY=1, a test property), on a display of its own: a
# private Xvfb of the same size started for it (scripts/with-xvfb.sh). A test
# that needs a window manager, the keyboard's focus or a screen nobody else
# changes then meets no other test's windows, focus or window manager.
# usage: on-own-display.sh command [args...]
set -euo pipefail
[ "$#" -gt 0 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }

if [ -z "${QRV_OWN_DISPLAY:-}" ]; then
    exec "$@"
fi
unset QRV_OWN_DISPLAY
export QRV_FORCE_XVFB=1
exec "$(dirname "$0")/../../scripts/with-xvfb.sh" "$@"
