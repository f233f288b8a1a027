#!/usr/bin/env bash
# The interface layer's table from the Linux build and from the native
# build must be identical: the same records, sizes, offsets and constants.
set -euo pipefail
linux_dump=$1 wine=$2 template=$3 crosscheck=$4
linux=$("$linux_dump")
native=$("$wine" run "$template" -- "$crosscheck" --dump)
if [ "$linux" != "$native" ]; then
  echo "the two builds lay the interface layer out differently:"
  diff <(echo "$linux") <(echo "$native") || true
  exit 1
fi
echo "$(wc -l <<<"$linux") entries the same in both builds"
