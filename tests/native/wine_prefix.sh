#!/usr/bin/env bash
# Wine prefixes for the native programs, headless and quiet.
#   wine_prefix.sh template DIR
#       makes the template prefix DIR once (wineboot takes seconds; later
#       calls return at once).
#   wine_prefix.sh run TEMPLATE [--drive X=HOSTDIR]... [--version V] [--cd HOSTDIR]
#                  [--mode-after Z9MODE FILE] -- PROGRAM ARGS...
#       runs PROGRAM in a fresh prefix made from TEMPLATE: its own registry
#       and dosdevices, the template's Windows folder shared by link (also
#       into a drive C: given with --drive); drives mapped to host folders;
#       the version Wine reports set (win2k, nt40, winxp, win2003, win98,
#       ...); started in the host folder HOSTDIR, which Wine sees through its
#       drive; then z9mode.exe, its answer written to FILE. The prefix is
#       removed afterwards. Prints the program's standard output with CR LF
#       line ends made LF, and exits with the program's exit code.
set -euo pipefail
export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
command=${1:-}
shift || true

case "$command" in
  template)
    dir=$1
    [ -f "$dir/.z9-ready" ] && exit 0
    mkdir -p "$(dirname "$dir")"
    lock="$dir.lock"
    exec 9>"$lock"
    flock 9
    [ -f "$dir/.z9-ready" ] && exit 0
    rm -rf "$dir"
    WINEPREFIX="$dir" wineboot -i >/dev/null 2>&1
    WINEPREFIX="$dir" wineserver -w
    touch "$dir/.z9-ready"
    ;;
  run)
    template=$(realpath "$1")
    shift
    drives=() version="" cd="" z9mode="" mode_file=""
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
      case "$1" in
        --drive) drives+=("$2"); shift 2 ;;
        --version) version=$2; shift 2 ;;
        --cd) cd=$2; shift 2 ;;
        --mode-after) z9mode=$2; mode_file=$3; shift 3 ;;
        *) echo "wine_prefix.sh: unknown option $1" >&2; exit 2 ;;
      esac
    done
    shift
    [ -f "$template/.z9-ready" ] || { echo "wine_prefix.sh: no template prefix at $template" >&2; exit 2; }
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/z9wine.XXXXXX")
    cleanup() { WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$prefix"; }
    trap cleanup EXIT
    cp "$template"/*.reg "$template/.update-timestamp" "$prefix/"
    mkdir -p "$prefix/drive_c" "$prefix/dosdevices"
    drive_c="$prefix/drive_c"
    for mapping in "${drives[@]}"; do
      letter=${mapping%%=*}
      if [ "${letter,,}" = c ]; then drive_c=${mapping#*=}; continue; fi
      ln -sfn "${mapping#*=}" "$prefix/dosdevices/${letter,,}:"
    done
    # The system folders: Windows shared, the rest copied.
    for d in "$template"/drive_c/*; do
      name=$(basename "$d")
      if [ "$name" = windows ]; then ln -s "$d" "$drive_c/windows"; else cp -r "$d" "$drive_c/"; fi
    done
    ln -s "$drive_c" "$prefix/dosdevices/c:"
    # The programs are reached through a drive of their own.
    mkdir -p "$prefix/programs"
    ln -s "$prefix/programs" "$prefix/dosdevices/p:"
    export WINEPREFIX="$prefix"
    if [ -n "$version" ]; then
      wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$version" /f >/dev/null 2>&1
    fi
    program=$1
    shift
    ln -s "$(realpath "$program")" "$prefix/programs/$(basename "$program")"
    [ -n "$z9mode" ] && ln -s "$(realpath "$z9mode")" "$prefix/programs/z9mode.exe"
    [ -n "$cd" ] && cd "$cd"
    set +e
    wine "P:\\$(basename "$program")" "$@" | tr -d '\r'
    rc=${PIPESTATUS[0]}
    if [ -n "$z9mode" ]; then wine 'P:\z9mode.exe' | tr -d '\r' >"$mode_file"; fi
    set -e
    exit "$rc"
    ;;
  *)
    echo "usage: wine_prefix.sh template DIR | run TEMPLATE [options] -- PROGRAM ARGS..." >&2
    exit 2
    ;;
esac
