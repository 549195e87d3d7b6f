#!/usr/bin/env bash
# The main job as the README gives it (scripts/run.sh), on what the suite has
# built: a short run with the demo's clicks that must end well, print the
# picture's path and leave a picture of the whole window, blue and in Dual
# Mono, in the panel's colours. Then a run whose picture can't be saved must
# say so and fail. The job makes its own network namespace inside the
# suite's and, with no display given, its own Xvfb, so its clicks and its
# window stay apart from the other tests'.
# usage: main-job.sh <build folder>
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$here/../support/scratch-home.sh"
. "$here/standalone-run.sh"

run_job() { # log, then the job's settings as NAME=value
    local log="$1"
    shift
    local result=0
    env -u DISPLAY QRV_RUN_PREBUILT=1 QRV_BUILD_DIR="$build" QRV_RUN_HOME="$HOME/job" "$@" \
        bash "$root/scripts/run.sh" >"$log" 2>&1 || result=$?
    cat "$log"
    echo "exit status $result"
    return "$result"
}

echo "== the README's demo"
shot="$HOME/pictures/dual-mono-blue.png"
job_status=0
run_job "$HOME/demo.log" QRV_RUN_SECONDS=20 QRV_DEMO_STYLE=blue QRV_DEMO_DUAL_MONO=1 \
    QRV_SCREENSHOT="$shot" QRV_SCREENSHOT_WIDTH=800 || job_status=$?
check "the job ends with status 0" '[ "$job_status" -eq 0 ]'
check "the program connected to the unit" 'grep -q "^status: Connected to unit" "$HOME/demo.log"'
check "the demo switched to the blue edition" 'grep -qx "demo: blue edition" "$HOME/demo.log"'
check "the demo turned Dual Mono on" 'grep -qx "demo: Dual Mono on" "$HOME/demo.log"'
check "the picture's path is printed" 'grep -qxF "screenshot: $shot" "$HOME/demo.log"'
check "the picture is saved" '[ -s "$shot" ]'
facts=""
[ -s "$shot" ] && facts="$(python3 "$here/picture-facts.py" "$shot" || true)"
echo "$facts"
fact() { echo "$facts" | awk -v name="$1" -v field="${2:-2}" '$1 == name { print $field }'; }
# The window in Dual Mono is 1678 wide and 964 high in design units, with
# the wrapper's bars above and the status bar below: more than half as high
# as wide, not as tall as wide.
check "the picture is 800 wide, as asked" '[ "$(fact size 2)" = 800 ]'
check "the picture is as high as the window in Dual Mono" \
    '[ "$(fact size 3)" -gt 400 ] 2>/dev/null && [ "$(fact size 3)" -lt 800 ]'
check "the picture is not blank" '[ "$(fact colours)" -gt 200 ] 2>/dev/null'
check "most of the picture is the blue panel" '[ "$(fact blue_percent)" -ge 40 ] 2>/dev/null'
check "the status bar is along its bottom" '[ "$(fact status_bar_percent)" -ge 50 ] 2>/dev/null'

echo "== a picture that can't be saved"
: >"$HOME/not-a-folder"
job_status=0
run_job "$HOME/unsaved.log" QRV_RUN_SECONDS=6 QRV_SCREENSHOT="$HOME/not-a-folder/shot.png" || job_status=$?
check "the job fails" '[ "$job_status" -ne 0 ]'
check "it says no picture was saved" 'grep -q "^screenshot: no picture saved" "$HOME/unsaved.log"'
check "no path is printed as saved" '! grep -q "^screenshot: /" "$HOME/unsaved.log"'

exit "$fail"
