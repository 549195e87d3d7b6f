#!/usr/bin/env bash
# Guards the folders outside the suite's scratch homes that the plug-in and
# the standalone program write to: the all-users editor settings (written
# when run as root), and the real user's settings, presets and logs.
#   machine-folders.sh stamp <file>   marks the start of a run
#   machine-folders.sh check <file>   fails if anything of ours there changed since
set -euo pipefail
mode="$1"; stamp="$2"

case "$mode" in
    stamp)
        touch "$stamp"
        echo "stamped $stamp"
        exit 0 ;;
    check) ;;
    *) echo "usage: $0 stamp|check <file>" >&2; exit 2 ;;
esac

[ -e "$stamp" ] || { echo "no stamp $stamp"; exit 1; }
folders=(/etc/xdg "$HOME/.config" "$HOME/.local/share" "$HOME/Documents")
[ -n "${XDG_CONFIG_HOME:-}" ] && folders+=("$XDG_CONFIG_HOME")
[ -n "${XDG_DATA_HOME:-}" ] && folders+=("$XDG_DATA_HOME")
existing=()
for folder in "${folders[@]}"; do [ -d "$folder" ] && existing+=("$folder"); done

changed="$(find "${existing[@]}" -maxdepth 4 -newer "$stamp" \( -iname '*velmor*' -o -iname 'quorvane' \) -print 2>/dev/null \
           | sort -u || true)"
if [ -n "$changed" ]; then
    echo "written outside the scratch homes during the run:"
    printf '%s\n' "$changed" | sed 's/^/  /'
    exit 1
fi
echo "nothing written outside the scratch homes (${existing[*]})"
