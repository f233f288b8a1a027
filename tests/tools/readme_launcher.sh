#!/usr/bin/env bash
# The README's jwlaunch lines, run as they stand from a tree that holds the
# built launcher and the sample installer.
# Usage: readme_launcher.sh README JWLAUNCH SAMPLE_INSTALLER
set -u
readme=$1 jwlaunch=$2 installer=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/build/launcher" "$root/launcher/sample"
ln -s "$jwlaunch" "$root/build/launcher/jwlaunch"
ln -s "$installer" "$root/launcher/sample/Z9INST32.EXE"
# The fenced block after the marker line.
lines=$(awk '/<!-- jwlaunch-try/ {found=1; next} found && /^```/ {if (inside) exit; inside=1; next} inside' "$readme")
[ -n "$lines" ] || { echo "FAIL: no jwlaunch lines in $readme"; exit 1; }
unset Z9_DISPLAY_SETTINGS
out=$(cd "$root" && TMPDIR="$root" bash -c "$lines" 2>&1)
failed=0
# The log is a text-mode file: its lines end in CR LF.
for want in '^exit 0$' '^current 1024x768x32@60$' ',Update=2003.1,New=6.14.10.0042,Status=Success,ReturnCode=0 '$'\r''$'; do
  grep -qE -- "$want" <<<"$out" || { echo "FAIL: no line /$want/"; failed=1; }
done
[ "$failed" -eq 0 ] && echo "the README's jwlaunch lines work" || sed 's/^/    /' <<<"$out"
exit "$failed"
