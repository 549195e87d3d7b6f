#!/usr/bin/env bash
# Starts the standalone program, waits for its window and ends it the way a
# terminal or a desktop session does: by SIGINT (Ctrl+C), then in a second run
# by SIGTERM. Each must end cleanly, with status 0 and no X errors, and save
# the plug-in state as the window's close button does. Needs an X display
# (scripts/with-xvfb.sh).
set -euo pipefail
program="$1"
. "$(dirname "$0")/standalone-run.sh"

# One run, in a subshell with a scratch home of its own: the window, the
# signal, the checks.
run_and_end_with() (
    signal="$1"
    . "$(dirname "$0")/../support/scratch-home.sh"
    log="$HOME/standalone.log"
    settings="$HOME/.config/Velmorav2.settings"
    echo "== ending with SIG$signal"

    start || exit 1
    echo "window $window: $(xdotool getwindowname "$window")"
    sleep 1
    end "$signal" || exit 1
    cat "$log"
    echo "exit status $status"

    fail=0
    [ "$status" -eq 0 ] || fail=1
    if grep -q "BadAtom\|X Error" "$log"; then
        echo "X errors while running"; fail=1
    fi
    if grep -q 'name="filterState" val="[^"]' "$settings" 2>/dev/null; then
        echo "plug-in state saved in $settings"
    else
        echo "plug-in state not saved in $settings"; cat "$settings" 2>/dev/null || true; fail=1
    fi
    if grep -q '^status: ' "$log"; then
        echo "status lines printed"
    else
        echo "no status line printed"; fail=1
    fi
    exit "$fail"
)

fail=0
run_and_end_with INT || fail=1
run_and_end_with TERM || fail=1
exit "$fail"
