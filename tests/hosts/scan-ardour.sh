#!/usr/bin/env bash
# Lets Ardour's own plug-in scanner load the plug-in and checks what it found:
# the name, the audio inputs and outputs and (VST2) the editor.
# usage: scan-ardour.sh vst3|vst2 <bundle-or-binary>
set -euo pipefail
kind="$1"
plugin="$(realpath -m "$2")"
libdir=/usr/lib/ardour7
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
. "$(dirname "$0")/../support/scratch-home.sh"

case "$kind" in
    vst3) scanner="$libdir/ardour-vst3-scanner" ;;
    vst2) scanner="$libdir/ardour-vst-scanner" ;;
    *) echo "unknown kind $kind" >&2; exit 2 ;;
esac

output="$(timeout 60 "$scanner" -v -f "$plugin" 2>&1)" || { echo "$output"; echo "scanner failed"; exit 1; }
info="$(printf '%s\n' "$output" | grep -E '<VST[23]Info ' || true)"
echo "$kind scanner reports: $info"

fail=0
check() { printf '%s' "$info" | grep -q "$1" || { echo "missing: $1"; fail=1; }; }
check 'name="Velmorav2"'
check 'n_midi_inputs="0"'
inputs="$(printf '%s' "$info" | sed -n 's/.* n_inputs="\([0-9]*\)".*/\1/p')"
outputs="$(printf '%s' "$info" | sed -n 's/.* n_outputs="\([0-9]*\)".*/\1/p')"
echo "audio inputs: ${inputs:-?}, outputs: ${outputs:-?}"
[ "${inputs:-0}" -ge 2 ] && [ "${outputs:-0}" -ge 2 ] || { echo "expected at least stereo in and out"; fail=1; }
if [ "$kind" = vst2 ]; then
    check 'has_editor="1"'
    check 'creator="Quorvane"'
else
    check 'vendor="Quorvane"'
    check 'n_inputs="2"'
    check 'n_outputs="2"'
fi
exit "$fail"
