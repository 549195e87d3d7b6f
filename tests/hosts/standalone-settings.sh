#!/usr/bin/env bash
# The standalone program with its settings files damaged or unsaveable, as a
# user meets it: real files in a scratch home, the real program, the X
# server's view of its windows, its terminal lines and its exit status.
# - A damaged settings file (the saved session: cut in half, random bytes,
#   empty, not XML, a value that is no number) or editor settings file is kept beside itself with its
#   bytes as they were (also a file that reads but whose session doesn't),
#   the program starts from its defaults, prints one
#   "notice:" line and shows a message window saying so, and saves a good file
#   at the end.
# - A saved session whose text is no UTF-8 reads (replacement characters) and
#   is the session: no crash, no notice.
# - A settings folder that can't be made is told at start (line and window)
#   and again at the end, and the exit status is not 0.
# Needs an X display (scripts/with-xvfb.sh).
set -euo pipefail
program="$1"
. "$(dirname "$0")/../support/scratch-home.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/qrv-standalone-settings-XXXXXX")"
trap 'rm -rf "$qrv_scratch_home" "$work"' EXIT
settings="$HOME/.config/Velmorav2.settings"
editor_settings="$XDG_CONFIG_DIRS/Velmora/Velmora.settings"
log="$work/standalone.log"

pid=""
window=""
. "$(dirname "$0")/standalone-run.sh"

# A real saved session first, placed at the top left corner of the screen so
# that a file in effect can be told from the defaults (a centred window).
echo "== a good settings file"
start
end
check "the first run saves its session" "grep -q 'name=\"filterState\" val=\"[^\"]' '$settings'"
sed -i 's/name="windowX" val="[^"]*"/name="windowX" val="0"/; s/name="windowY" val="[^"]*"/name="windowY" val="0"/' "$settings"
cp "$settings" "$work/good.settings"
start
where="$(position)"
check "the saved window position is in effect (at $where)" "[ '$where' = '0,0' ]"
check "no notice for a good file" "! grep -q '^notice: ' '$log'"
check "no message window for a good file" "[ \$(windows_titled 'Settings file damaged') -eq 0 ] && [ \$(windows_titled 'Settings could not be saved') -eq 0 ]"
end
check "exit status 0" "[ $status -eq 0 ]"
check "nothing kept aside" "[ ! -e '$settings.damaged' ]"

size=$(stat -c %s "$work/good.settings")
make_damage() {
    case "$1" in
        half) head -c $((size / 2)) "$work/good.settings" ;;
        random) head -c "$size" /dev/urandom ;;
        empty) : ;;
        not-xml) printf 'filterState = 12.abc\nwindowX = 0\n' ;;
        # A good file whose saved session doesn't read: its window position
        # must not apply either.
        bad-session) sed 's/name="filterState" val="[^"]*"/name="filterState" val="40.AAAAbbbbCCCCddddEEEE"/' "$work/good.settings" ;;
        # A session that reads but holds a value that is no number: none
        # of it may reach a parameter, the host or the unit.
        nan-session) python3 "$(dirname "$0")/../support/session-value.py" "$work/good.settings" 0 nan ;;
        banana-session) python3 "$(dirname "$0")/../support/session-value.py" "$work/good.settings" 8 banana ;;
    esac
}

# A good file whose saved session holds text that is no UTF-8 (overlong
# forms, cut-off sequences, Latin-1), in JUCE's own base-64 form of the
# state blob: it reads, with replacement characters, and is the session.
odd_session() {
    python3 - "$work/good.settings" <<'PY'
import re, struct, sys
odd = b"\xc1\xa4" * 2000 + b"5\xb5s" * 500 + b"\xe0\x80\xaf\xed\xa0\x80\xe2\x82"
xml = b'<?xml version="1.0" encoding="UTF-8"?>\n<VELMOR NOTE="' + odd + b'"><PARAM id="0" value="12.0"/></VELMOR>'
blob = b"VC2!" + struct.pack("<I", len(xml)) + xml + b"\0"
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = int.from_bytes(blob, "little")
text = "%d." % len(blob) + "".join(table[(bits >> (6 * i)) & 63] for i in range((len(blob) * 8 + 5) // 6))
good = open(sys.argv[1]).read()
sys.stdout.write(re.sub(r'name="filterState" val="[^"]*"', 'name="filterState" val="%s"' % text, good))
PY
}

echo "== the saved session holds text that is no UTF-8"
rm -rf "$HOME/.config" "$XDG_CONFIG_DIRS"
mkdir -p "$HOME/.config"
odd_session >"$settings"
start
where="$(position)"
check "the file's window position is in effect (at $where)" "[ '$where' = '0,0' ]"
check "no notice" "! grep -q '^notice: ' '$log'"
end
check "exit status 0" "[ $status -eq 0 ]"
check "nothing kept aside" "[ ! -e '$settings.damaged' ]"
check "a good settings file saved at the end" "grep -q 'name=\"filterState\" val=\"[^\"]' '$settings'"
[ "$fail" -eq 0 ] || cat "$log"

for damage in half random empty not-xml bad-session nan-session banana-session; do
    echo "== the settings file: $damage"
    rm -rf "$HOME/.config" "$XDG_CONFIG_DIRS"
    mkdir -p "$HOME/.config"
    make_damage "$damage" >"$work/damaged"
    cp "$work/damaged" "$settings"
    start
    check "a notice line" "grep -q '^notice: Settings file damaged: $settings could not be read; kept as $settings.damaged; the program starts from its default settings\$' '$log'"
    check "a message window" "wait_for_window_titled 'Settings file damaged'"
    where="$(position)"
    check "the defaults in effect (a centred window, at $where)" "[ '$where' != none ] && [ '$where' != '0,0' ]"
    check "the damaged bytes kept aside as they were" "cmp -s '$work/damaged' '$settings.damaged'"
    end
    check "exit status 0" "[ $status -eq 0 ]"
    check "the kept bytes untouched at the end" "cmp -s '$work/damaged' '$settings.damaged'"
    check "a good settings file saved at the end" "grep -q 'name=\"filterState\" val=\"[^\"]' '$settings'"
    check "one notice only" "[ \$(grep -c '^notice: ' '$log') -eq 1 ]"
    [ "$fail" -eq 0 ] || cat "$log"
done

echo "== the editor settings file: random bytes"
rm -rf "$HOME/.config" "$XDG_CONFIG_DIRS"
mkdir -p "$(dirname "$editor_settings")"
head -c 300 /dev/urandom >"$work/damaged"
cp "$work/damaged" "$editor_settings"
start
check "a message window" "wait_for_window_titled 'Settings file damaged'"
sleep 0.5
check "a notice line" "grep -q '^notice: Settings file damaged: $editor_settings could not be read; kept as $editor_settings.damaged; the editor opens at its default size\$' '$log'"
check "the damaged bytes kept aside as they were" "cmp -s '$work/damaged' '$editor_settings.damaged'"
end
check "exit status 0" "[ $status -eq 0 ]"
check "a good editor settings file saved" "grep -q 'name=\"scaleFactor\"' '$editor_settings'"
[ "$fail" -eq 0 ] || cat "$log"

echo "== the settings folder can't be made (a plain file in its place)"
rm -rf "$HOME/.config" "$XDG_CONFIG_DIRS"
echo "not a folder" >"$HOME/.config"
start
check "a notice line at start" "grep -q '^notice: Settings could not be saved: $settings could not be written: $HOME/.config is a file, not a folder; the session will not be kept when the program ends\$' '$log'"
check "a message window" "wait_for_window_titled 'Settings could not be saved'"
end
check "told again at the end" "[ \$(grep -c '^notice: Settings could not be saved: ' '$log') -eq 2 ]"
check "the exit status says the session was not saved" "[ $status -ne 0 ]"
check "the plain file left as it was" "[ \"\$(cat '$HOME/.config')\" = 'not a folder' ]"
check "no X errors" "! grep -q 'BadAtom\|X Error' '$log'"
[ "$fail" -eq 0 ] || cat "$log"

exit "$fail"
