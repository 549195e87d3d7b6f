# Sourced by the suite's shell tests: gives the calling script (and what it
# starts) a home and XDG folders of its own, removed when the script exits,
# as the JUCE test programs make theirs in main (tools/common/posix/ScratchHome).
# Nothing a plug-in or the standalone program saves then lands in the user's
# folders or, run as root, in the machine's all-users settings under /etc/xdg.
qrv_scratch_home="$(mktemp -d "${TMPDIR:-/tmp}/qrv-test-home-XXXXXX")"
trap 'rm -rf "$qrv_scratch_home"' EXIT
export HOME="$qrv_scratch_home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_DIRS="$HOME/xdg-common"
