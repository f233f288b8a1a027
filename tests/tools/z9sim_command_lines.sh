#!/usr/bin/env bash
# z9sim as a user types it: each row of the table is an exit status, a
# pattern the messages (standard error and output together) must match, and
# the arguments. Rows run in a scratch folder; every failing row is listed.
# Usage: z9sim_command_lines.sh Z9SIM
set -u
z9sim=$1
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
cd "$top"
printf 'zz\033[31mRED\n' >escape-bytes.txt
echo 'not a folder' >afile

# status | pattern (grep -E) | arguments (split on spaces)
cases=$(cat <<'TABLE'
2|verify: --random: '-5' is not a whole number from 1 to 4294967295|verify --random -5 --seed 7
2|verify: --random: '4294967296' is not a whole number|verify --random 4294967296 --seed 7
2|verify: --random: '12abc' is not a whole number|verify --random 12abc
2|verify: --seed: '-1' is not a whole number from 0 to 18446744073709551615|verify --random 1 --seed -1
2|verify: --seed: '18446744073709551616' is not a whole number|verify --random 1 --seed 18446744073709551616
2|verify: --seed: '1x' is not a whole number|verify --random 5 --seed 1x
2|verify: --case: '-1' is not a whole number|verify --random 100 --seed 1 --case -1
2|verify: --case: case 100 is not among the 100 cases|verify --random 100 --case 100
2|verify: name a SCENE or give --random N|verify
2|run: --mode: '-800x600x32@60' is not a mode WxHxBPP@HZ|run desktop --mode -800x600x32@60
2|run: --mode: '800x600x32@60x' is not a mode|run desktop --mode 800x600x32@60x
2|run: --mode: '800x600x32@4294967356' is not a mode|run desktop --mode 800x600x32@4294967356
2|run: --mode: needs a value \(WxHxBPP@HZ\)|run desktop --mode
2|verify: --mode: needs a value \(WxHxBPP@HZ\)|verify desktop --mode
2|modes: --chip: needs a value \(A.B.C\)|modes --chip
2|escape: --out-size: needs a value|escape query --out-size
2|board-test: --out: needs a value|board-test --out
2|run: --chip: 'D' is not a chip \(A, B or C\)|run desktop --chip D
2|board-test: --memory: '64x' is not a whole number from 2 to 32|board-test --memory 64x --out x.png
2|run: --summary: takes no value|run desktop --summary=yes
2|run: unexpected argument: --bogus|run desktop --bogus
2|run: --mode: given more than once|run desktop --mode 640x480x8@60 --mode 800x600x16@60
2|^z9sim: unknown command 'bogus'|bogus
2|run: mode 1000x700x32@60 is not one the driver lists for chip B \(see 'z9sim modes --chip B'\)|run desktop --mode 1000x700x32@60
2|verify: mode 1000x700x32@60 is not one the driver lists for chip C \(see 'z9sim modes --chip C'\)|verify desktop --chip C --mode 1000x700x32@60
2|escape: mode 1000x700x32@60 is not one the driver lists|escape query 8 --mode 1000x700x32@60
2|board-test: mode 1000x700x32@60 is not listed for this board \(see 'z9sim modes --chip B'\)|board-test --mode 1000x700x32@60 --out x.png
2|run: unknown scene 'nosuch'|run nosuch
1|run: cannot create folder afile/new: Not a directory|run desktop --reference --out afile/new/x.png
1|board-test: cannot create folder afile/new: Not a directory|board-test --out afile/new/x.png
1|escape: cannot create folder afile/new: Not a directory|escape query 8 --out afile/new/x.png
1|modes: cannot create folder afile/new: Not a directory|modes --settings afile/new/display.txt
1|decode: '.' is a folder, not a trace file|decode .
1|decode: cannot open 'no-such-file': No such file or directory|decode no-such-file
1|decode: line 1: 'zz\\x1B\[31mRED' is not a hexadecimal word|decode escape-bytes.txt
1|^z9sim run: cannot write /dev/full: Write Error \(No space left on device\)$|run desktop --reference --out /dev/full
0|^z9sim [0-9]|--version
0|Exit status: 0 success; 1 the work failed|--help
0|driver does not list; 3 no driver library could be loaded|--help
0|--mode WxHxBPP@HZ=800x600x32@60|verify --help
0|DIR/verify-NAME-expected.png|verify --help
0|^made/a/b/ref.png: 640x480|run desktop --reference --mode=640x480x8@60 --out=made/a/b/ref.png
0|mismatched pixels: 0|verify --random=2 --seed=18446744073709551615 --out=made/v
0|mismatched pixels: 0|verify --random 20 --seed 4 --mode 640x480x16@60 --panel 1280x1024
2|verify: --panel: 'x12' is not a size WxH|verify --random 1 --panel x12
2|verify: mode 1280x1024x16@60 is not one the driver lists for chip B|verify --random 30 --panel 1024x768 --mode 1280x1024x16@60
0|engine faults: 0|board-test --mode=640x480x16@60 --out made/c/board.png
TABLE
)

failed=0
while IFS='|' read -r status pattern args; do
  [ -z "$status" ] && continue
  # shellcheck disable=SC2086  # the arguments are split on spaces on purpose
  output=$(timeout 60 "$z9sim" $args 2>&1)
  got=$?
  if [ "$got" -ne "$status" ] || ! grep -qE -- "$pattern" <<<"$output"; then
    echo "FAIL: z9sim $args: exit $got (want $status), output:"
    sed 's/^/    /' <<<"$output" | head -5
    echo "    wanted: /$pattern/"
    failed=1
  fi
done <<<"$cases"
# Missing folders were made and hold the pictures.
[ -f made/a/b/ref.png ] && [ -f made/c/board.png ] || { echo "FAIL: pictures not written"; failed=1; }
# Unprintable bytes never reach the terminal raw.
if "$z9sim" decode escape-bytes.txt 2>&1 | grep -q $'\033'; then
  echo "FAIL: decode echoed an escape byte"; failed=1
fi
# The progress line: on a terminal (script gives one), never in a pipe.
tty_out=$(script -qec "$z9sim verify --random 60 --jobs 2 --out made/p" /dev/null | tr '\r' '\n')
grep -q '^verify: 25 of 60 cases, [0-9]* cases/s, [0-9]* s left' <<<"$tty_out" ||
  { echo "FAIL: no progress line on a terminal:"; sed 's/^/    /' <<<"$tty_out"; failed=1; }
grep -q '^mismatched pixels: 0' <<<"$tty_out" || { echo "FAIL: no result on a terminal"; failed=1; }
if "$z9sim" verify --random 60 --jobs 2 --out made/p 2>&1 | grep -q ' of 60 cases'; then
  echo "FAIL: a progress line in a pipe"; failed=1
fi
# libpng's own messages come only through the tool's.
if "$z9sim" run desktop --reference --out /dev/full 2>&1 | grep -q libpng; then
  echo "FAIL: libpng printed its own message"; failed=1
fi
[ "$failed" -eq 0 ] && echo "every command line behaved"
exit "$failed"
