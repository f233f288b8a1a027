#!/usr/bin/env bash
# jwlaunch with the sample installer as a newcomer runs it: drive C: when
# HOME is unset (the launcher and the installer agree on the folder), a
# display-settings file that cannot be read, and an installer that cannot
# write the settings.
# Usage: launcher_front_door.sh JWLAUNCH SAMPLE_INSTALLER
set -u
jwlaunch=$1 installer=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
fresh() {
  rm -rf "$top/d" && mkdir -p "$top/d/UPDATE" && cp "$installer" "$top/d/UPDATE/Z9INST32.EXE"
}
export Z9_DRIVE_D="$top/d" Z9_SLEEP_MS=0
unset Z9_DISPLAY_SETTINGS Z9_DRIVE_C

# HOME unset: drive C: is $TMPDIR/.z9tarvex/drive_c for both programs; the
# installer switches the mode there and the launcher puts it back.
fresh
out=$(cd "$top/d" && env -u HOME TMPDIR="$top/tmp" "$jwlaunch" 'D:\UPDATE' 2>&1); rc=$?
settings="$top/tmp/.z9tarvex/drive_c/z9display.txt"
[ "$rc" -eq 0 ] || fail "HOME unset: exit $rc: $out"
grep -q 'display switched to 640x480x8@60' <<<"$out" || fail "HOME unset: the installer did not switch: $out"
grep -qx 'current 1024x768x32@60' "$settings" 2>/dev/null || fail "HOME unset: mode not restored in $settings"

# A malformed settings file: the display services fail and say why; the
# launcher reports the restore it could not do (its verdict stays the
# installer's).
fresh
mkdir -p "$top/c"
printf 'current 1024x768x32@60\nmode 1024x768x32@60\nbogus line\n' >"$top/c/z9display.txt"
out=$(cd "$top/d" && Z9_DRIVE_C="$top/c" "$jwlaunch" 'D:\UPDATE' 2>&1); rc=$?
[ "$rc" -eq 0 ] || fail "malformed settings: exit $rc"
grep -q "^display settings: cannot read $top/c/z9display.txt: malformed" <<<"$out" ||
  fail "malformed settings: no clear message: $out"
grep -qx 'Could not return display settings back to previous setting.' <<<"$out" ||
  fail "malformed settings: restore failure not reported: $out"
[ "$(grep -c '^display settings:' <<<"$out")" -eq 1 ] || fail "malformed settings: said more than once: $out"

# Settings that cannot be written: the installer checks its write and fails,
# so the run fails.
fresh
rm -rf "$top/c" && mkdir -p "$top/c/z9display.txt"
out=$(cd "$top/d" && Z9_DRIVE_C="$top/c" "$jwlaunch" 'D:\UPDATE' 2>&1); rc=$?
[ "$rc" -eq 1 ] || fail "unwritable settings: exit $rc, want 1: $out"
grep -q "display settings: cannot read $top/c/z9display.txt: it is a folder" <<<"$out" ||
  fail "unwritable settings: no clear message: $out"
grep -q 'Z9INST32: installation failed: cannot write the display settings' <<<"$out" ||
  fail "unwritable settings: installer did not fail: $out"

[ "$failed" -eq 0 ] && echo "jwlaunch front door behaved"
exit "$failed"
