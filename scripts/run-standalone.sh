#!/usr/bin/env bash
# Runs the standalone program; with a time limit, ends it cleanly after it.
set -euo pipefail
program="$1"
seconds="${2:-0}"

"$program" &
pid=$!
trap 'kill -INT "$pid" 2>/dev/null || true' INT TERM
if [ "$seconds" -gt 0 ]; then
    ( sleep "$seconds"; kill -INT "$pid" 2>/dev/null || true ) &
fi
wait "$pid"
