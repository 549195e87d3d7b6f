#!/usr/bin/env bash
# Starts the standalone program, waits for its window and ends it the way a
# desktop session does (SIGINT reaches JUCE's quit handling), expecting a
# clean exit. Needs an X display (scripts/with-xvfb.sh).
set -euo pipefail
program="$1"
export HOME="$(mktemp -d)"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_DIRS="$HOME/xdg-common"
log="$HOME/standalone.log"
trap 'rm -rf "$HOME"' EXIT

"$program" >"$log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 100); do
    window="$(xdotool search --pid "$pid" --name 'Velmorav2' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "no window appeared"; cat "$log"; kill -9 "$pid" 2>/dev/null || true; exit 1
fi
echo "window $window: $(xdotool getwindowname "$window")"
sleep 1
kill -INT "$pid"

for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    echo "did not end within 10 s"; kill -9 "$pid"; cat "$log"; exit 1
fi
status=0
wait "$pid" || status=$?
cat "$log"
echo "exit status $status"
if grep -q "BadAtom\|X Error" "$log"; then
    echo "X errors while running"; exit 1
fi
exit "$status"
