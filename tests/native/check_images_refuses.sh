#!/usr/bin/env bash
# The image check must refuse images that break the rules, each with the
# fault named: a driver with a second export, an undeclared engine service
# and a kernel import; a console program offered as the driver; the driver
# offered as a console program.
set -uo pipefail
check=$1 dir=$2
failed=0

expect() {  # expect "WHAT" ARGS... -- LINES...
  local what=$1; shift
  local args=()
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  local out rc
  out=$("$check" "${args[@]}")
  rc=$?
  if [ $rc -ne 1 ]; then echo "FAIL $what: exit code $rc, not 1"; failed=1; fi
  for line in "$@"; do
    if ! grep -qF -- "$line" <<<"$out"; then echo "FAIL $what: no line '$line' in:"; echo "$out"; failed=1; fi
  done
  [ $failed -eq 0 ] && echo "ok   $what"
}

expect "rule-breaking driver" --driver "$dir/bad_driver.dll" -- \
  "exports [BadDriverExtra@0 DrvEnableDriver], not DrvEnableDriver alone" \
  "imports KeQueryTimeIncrement from ntoskrnl.exe" \
  "imports EngGetLastError, which the interface layer does not declare" \
  "subsystem is 00000003, not 00000001 (native)"
expect "console program as the driver" --driver "$dir/jwlaunch.exe" -- \
  "is not DrvEnableDriver" "imports CreateProcessA from KERNEL32.dll" "has a .CRT section"
expect "driver as a console program" --console "$dir/z9tarvex.dll" -- \
  "subsystem is 00000001, not 00000003 (console)" "exports [DrvEnableDriver]" \
  "imports EngAllocMem from win32k.sys, which is not a system DLL"
expect "missing image" --driver "$dir/no-such.dll" -- "no-such.dll: missing"
exit $failed
