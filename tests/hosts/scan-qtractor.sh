#!/usr/bin/env bash
# Lets qtractor's plug-in scan helper load the plug-in. It reads "TYPE:path"
# lines and prints one line per plug-in:
#   TYPE|name|audio-ins:audio-outs|midi-ins:midi-outs|params-in:params-out|flags|path|index|id
# usage: scan-qtractor.sh VST|CLAP <binary>
set -euo pipefail
kind="$1"
plugin="$(realpath -m "$2")"
. "$(dirname "$0")/../support/scratch-home.sh"

line="$(printf '%s:%s\n' "$kind" "$plugin" | timeout 60 /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan 2>/dev/null \
        | grep "^$kind|" || true)"
echo "qtractor reports: $line"
[ -n "$line" ] || { echo "plug-in not found"; exit 1; }

IFS='|' read -r type name audio midi params flags path rest <<<"$line"
fail=0
[ "$name" = "Velmorav2" ] || { echo "name is '$name'"; fail=1; }
ins="${audio%%:*}"; outs="${audio##*:}"
echo "audio inputs: $ins, outputs: $outs; flags: $flags"
[ "$ins" -ge 2 ] && [ "$outs" -ge 2 ] || { echo "expected at least stereo in and out"; fail=1; }
case ",$flags," in *,GUI,*) ;; *) echo "no GUI flag"; fail=1 ;; esac
if [ "$kind" = CLAP ]; then
    [ "$audio" = "2:2" ] || { echo "expected 2:2"; fail=1; }
    case ",$flags," in *,EXT,*) ;; *) echo "no state (EXT) flag"; fail=1 ;; esac
fi
exit "$fail"
