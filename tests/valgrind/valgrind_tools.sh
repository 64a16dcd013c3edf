#!/usr/bin/env bash
# Memcheck over short runs of tessarine-tileset: make, check, dump and preview on a small set
# made from a shipped sample, and their failure paths on damaged and missing files. A run fails
# on any memory error or definite or possible leak (valgrind's exit code 99), or when the tool's
# own exit code is not the expected one.
#
#   valgrind_tools.sh TOOL MEDIA_DIR
set -uo pipefail
tool=$1
media=$2
command -v valgrind >/dev/null || { echo "valgrind is missing: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect CODE NAME ARGS...: one memcheck run of the tool.
expect() {
    local code=$1 name=$2
    shift 2
    local log="$work/$name.log"
    valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,possible \
        --log-file="$log" "$tool" "$@" >"$work/$name.out" 2>&1
    local got=$?
    if [[ $got -eq 99 ]]; then
        echo "FAILED $name: memcheck found errors"
        cat "$log"
        failures=$((failures + 1))
    elif [[ $got -ne $code ]]; then
        echo "FAILED $name: exit code $got, expected $code"
        cat "$work/$name.out" "$log"
        failures=$((failures + 1))
    else
        echo "ok     $name (exit $got)"
    fi
}

# A set of 16 x 16-texel tiles: small enough for memcheck, every level and slice still there.
expect 0 make make --from "$media/4x4.pebbles.png" --tile 16 -o "$work/small.png" --seed 3
[[ -s "$work/small.png" ]] || { echo "FAILED make: no output"; exit 1; }
expect 0 check check "$work/small.png"
expect 0 dump dump "$work/small.png" "$work/dump"
expect 0 preview preview "$work/small.png" "$work/preview.png" --cells 4

# Failure paths: libpng's error recovery, the format rules, missing files and bad arguments.
head -c 120 "$work/small.png" >"$work/cut.png"
printf 'not a picture' >"$work/text.png"
expect 3 check-cut check "$work/cut.png"
expect 3 dump-cut dump "$work/cut.png" "$work/dump-cut"
expect 3 preview-text preview "$work/text.png" "$work/p.png"
expect 3 make-missing make --from "$work/none.png" --tile 16 -o "$work/x.png"
expect 3 make-too-small make --from "$work/small.png" --tile 64 -o "$work/x.png"
expect 4 dump-unwritable dump "$work/small.png" /proc/no-such-folder
expect 2 usage frobnicate

((failures == 0)) || { echo "$failures run(s) failed"; exit 1; }
