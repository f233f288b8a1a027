#!/usr/bin/env bash
# jwlaunch over the display list that the driver reports: the installer
# switches the mode, the launcher puts the one it found back.
# Usage: launcher_with_driver_modes.sh Z9SIM JWLAUNCH SAMPLE_INSTALLER
set -eu
z9sim=$1 jwlaunch=$2 installer=$3
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
mkdir -p "$top/c" "$top/d/UPDATE"
cp "$installer" "$top/d/UPDATE/Z9INST32.EXE"
export Z9_DRIVE_C="$top/c" Z9_DRIVE_D="$top/d" Z9_SLEEP_MS=0
unset Z9_DISPLAY_SETTINGS
"$z9sim" modes --chip C --settings >/dev/null 2>&1
settings="$top/c/z9display.txt"
grep -qx 'mode 1024x768x32@60' "$settings"
sed -i 's/^current .*/current 1024x768x32@60/' "$settings"
cd "$top/d/UPDATE"
Z9INST_MODE=640x480x8@60 "$jwlaunch" 'D:\UPDATE' >"$top/out.txt"
grep -q 'display switched to 640x480x8@60' "$top/out.txt"
grep -qx 'current 1024x768x32@60' "$settings"
echo "mode restored: $(grep '^current' "$settings")"
