#!/usr/bin/env bash
# Runs a test program with a home and XDG folders of its own (scratch-home.sh).
# usage: with-scratch-home.sh command [args...]
set -euo pipefail
[ "$#" -gt 0 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }
. "$(dirname "$0")/scratch-home.sh"

set +e
"$@"
status=$?
exit "$status"
