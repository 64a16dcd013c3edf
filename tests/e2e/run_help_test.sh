#!/usr/bin/env bash
# scripts/run --help without a display: the options on standard output and nothing else (no line
# about Xvfb or a screenshot, no build output), exit code 0.
#   run_help_test.sh SOURCE_DIR   (TESSARINE_BUILD_DIR names the configured build)
set -uo pipefail
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY "$1/scripts/run" --help >"$out" 2>"$err"
status=$?
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$err"; exit 1; }
[[ $status -eq 0 ]] || fail "exit code $status"
[[ -s $err ]] && fail "something on standard error"
[[ $(head -n 1 "$out") == "Options:" ]] || fail "the first line is not the options' heading"
tail -n 1 "$out" | grep -q "255 a fatal error of the program" || fail "the last line is not the exit codes' end"
grep -qi "screenshot:/\|run:\|Built target" "$out" && fail "a stray line"
echo "ok: $(wc -l <"$out") lines of help and nothing else"
