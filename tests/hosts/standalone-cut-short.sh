#!/usr/bin/env bash
# The standalone program when its saves can't be written whole, as a user
# meets it: real files in a scratch home, the real program, its terminal
# lines, its message windows and its exit status.
# - Under a file size limit (SIGXFSZ ignored, as a quota gives it) and on a
#   full file system (a small tmpfs in a mount namespace of its own): the
#   settings file (the saved session) and the editor settings file stay byte
#   for byte as the last good save left them, with nothing beside them; the
#   failed saves are told (a "notice:" line and a non-zero exit status for
#   the session, a message window for the editor's); and the next start
#   reads the old values (the saved window position, the saved scale).
# - A start with good files rewrites neither of them.
# Needs an X display (scripts/with-xvfb.sh); the full file system needs root
# (a mount namespace) and is skipped, with the reason, without it.
set -euo pipefail
program_path="$1"
if [ -z "${QRV_CUT_SHORT_NAMESPACE:-}" ] && unshare -m --propagation private true 2>/dev/null; then
    QRV_CUT_SHORT_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi
. "$(dirname "$0")/../support/scratch-home.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/qrv-standalone-cut-short-XXXXXX")"
disk="$qrv_scratch_home/disk"
mkdir -p "$disk"
full_disk=0
if [ -n "${QRV_CUT_SHORT_NAMESPACE:-}" ] && mount -t tmpfs -o size=512k qrv-small-disk "$disk"; then
    full_disk=1
fi
trap 'umount "$disk" 2>/dev/null || true; rm -rf "$qrv_scratch_home" "$work"' EXIT
# Everything the program keeps lives on that small file system.
export HOME="$disk" XDG_CONFIG_HOME="$disk/.config" XDG_DATA_HOME="$disk/.local/share" XDG_CONFIG_DIRS="$disk/xdg-common"
settings="$HOME/.config/Velmorav2.settings"
editor_settings="$XDG_CONFIG_DIRS/Velmora/Velmora.settings"
log="$work/standalone.log"
program="$program_path"

pid=""
window=""
. "$(dirname "$0")/standalone-run.sh"

# The files beside the two: they alone, no temporary file left over (a
# folder the program makes for the user's editor settings aside).
beside() {
    find "$(dirname "$settings")" "$(dirname "$editor_settings")" -maxdepth 1 -type f | sort | tr '\n' ' '
}

echo "== good files"
start
end
check "the first run saves its session" "grep -q 'name=\"filterState\" val=\"[^\"]' '$settings'"
# A session at the top left corner, and an editor scale that the editor
# stores anew (0.6 gives a window 1007 wide, whose scale is 0.60011...), so
# that each run has both files to save. Both are longer than 1 KiB.
sed -i 's/name="windowX" val="[^"]*"/name="windowX" val="0"/; s/name="windowY" val="[^"]*"/name="windowY" val="0"/' "$settings"
mkdir -p "$(dirname "$editor_settings")"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name="scaleFactor" val="0.6"/>\r\n  <VALUE name="note" val="%s"/>\r\n</PROPERTIES>\r\n' \
    "$(head -c 1200 /dev/zero | tr '\0' 'n')" >"$editor_settings"
cp "$settings" "$work/good.settings"
cp "$editor_settings" "$work/good-editor.settings"
check "the session file is longer than 1 KiB" "[ \$(stat -c %s '$settings') -gt 1024 ]"
expected_beside="$(beside)"

restore_good_files() {
    cp "$work/good.settings" "$settings"
    cp "$work/good-editor.settings" "$editor_settings"
}

# One run that can't save: both saves fail and are told; both files stay.
run_that_cannot_save() {
    local reason="$1"
    start
    check "the editor's failed save told in a message window" "wait_for_window_titled 'Settings could not be saved'"
    xdotool windowmove "$window" 40 40 2>/dev/null || true
    sleep 0.5
    end
    check "the session's failed save told" "grep -q '^notice: Settings could not be saved: $settings could not be written: writing it failed ($reason); the session will not be kept when the program ends\$' '$log'"
    check "the exit status says the session was not saved" "[ $status -ne 0 ]"
    check "the settings file byte for byte as it was" "cmp -s '$work/good.settings' '$settings'"
    check "the editor settings file byte for byte as it was" "cmp -s '$work/good-editor.settings' '$editor_settings'"
    check "nothing left beside them ($(beside))" "[ \"\$(beside)\" = \"\$expected_beside\" ]"
    [ "$fail" -eq 0 ] || cat "$log"
}

# The next start with room to save: the old values are in effect.
next_start_reads_the_old_values() {
    start
    local where
    where="$(position)"
    check "the saved window position in effect (at $where)" "[ '$where' = '0,0' ]"
    # The editor 1007 wide and the window's frame around it; the default
    # scale gives a window over 1678 wide.
    local width
    width="$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/^ *Geometry: \([0-9]*\)x.*/\1/p')"
    check "the saved scale in effect (a window $width wide)" "[ '${width:-0}' -ge 1007 ] && [ '${width:-0}' -lt 1100 ]"
    check "no notice" "! grep -q '^notice: ' '$log'"
    end
    check "exit status 0" "[ $status -eq 0 ]"
    [ "$fail" -eq 0 ] || cat "$log"
}

echo "== a start with good files rewrites neither"
touch -d '2020-01-01 00:00' "$settings" "$editor_settings"
cp "$editor_settings" "$work/before"
# The editor stores its scale anew a few seconds after it opens: the file is
# looked at before that.
start
sleep 1
check "the settings file untouched" "[ \$(stat -c %Y '$settings') -eq \$(date -d '2020-01-01 00:00' +%s) ]"
check "the editor settings file untouched" "[ \$(stat -c %Y '$editor_settings') -eq \$(date -d '2020-01-01 00:00' +%s) ]"
check "nothing left beside them" "[ \"\$(beside)\" = \"\$expected_beside\" ]"
kill -9 "$pid"; wait "$pid" 2>/dev/null || true
restore_good_files

echo "== a file size limit of 1 KiB, SIGXFSZ ignored"
cat >"$work/limited" <<LIMITED
#!/usr/bin/env bash
trap '' XFSZ
ulimit -f 1
exec "$program_path"
LIMITED
chmod +x "$work/limited"
program="$work/limited"
run_that_cannot_save "File too large"
program="$program_path"
next_start_reads_the_old_values

echo "== a full file system"
if [ "$full_disk" -eq 1 ]; then
    restore_good_files
    dd if=/dev/zero of="$HOME/filler" bs=4096 2>/dev/null || true
    expected_beside="$(beside)"
    run_that_cannot_save "No space left on device"
    rm -f "$HOME/filler"
    next_start_reads_the_old_values
else
    echo "  skipped: no mount namespace for a small file system here (needs root)"
fi

exit "$fail"
