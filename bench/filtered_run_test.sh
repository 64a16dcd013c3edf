#!/bin/sh
# technique_bench with --benchmark_filter times one view: the views it skipped say "skipped" in
# the table and null in the JSON where figures would stand, never 0.000 ms or 0.00 x. The same
# run times the techniques of --against (here the effect itself) in the same rounds, and gives a
# view of fewer pixels more frames.
# Usage: filtered_run_test.sh TECHNIQUE_BENCH EFFECT
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out=$(LP_NUM_THREADS=2 "$1" --runs=2 --frames=1 --benchmark_filter='Round/start/run1' --against="$2" \
      --json="$dir/out.json" 2>&1) || {
    echo "$out"
    exit 1
}
echo "$out" | awk '
    /^Memory, every level/ { done = 1 } # the tables of figures that take no timing follow
    done { next }
    $2 ~ /^Render/ && $1 == "start" { timed++; if ($3 == "-" || $3 == "skipped") bad = "no figure for a timed view: " $0 }
    $2 ~ /^Render/ && $1 != "start" {
        skipped++
        if ($3 != "skipped") bad = "a skipped view not said to be: " $0
        for (i = 4; i <= 7; i++) if ($i != "-") bad = "a figure for a skipped view: " $0
    }
    /SIMT estimate/ && !/skipped/ { simt++ }
    /each technique over its form there/ {
        against++
        n = gsub(/Render[A-Za-z]+ [0-9.-]+ x/, "&")
        if (n == 5) againstTimed++
        else if (n != 0) bad = "some of the other form'"'"'s techniques without a figure: " $0
    }
    /SIMT estimate.*skipped/ { simtSkipped++ }
    /0\.00 x/ { bad = "a ratio of nothing: " $0 }
    END {
        if (timed == 0 || skipped == 0) bad = "no table"
        if (simt != 1 || simtSkipped == 0) bad = "a SIMT estimate for other views than the timed one, or none"
        if (against != 7 || againstTimed != 1) bad = "no line against the other form at each view, or figures where none was timed"
        if (bad != "") { print bad; exit 1 }
    }' || {
    echo "$out"
    exit 1
}
# In the JSON: figures for the timed view's first run only, null for its second run and for
# every other view.
python3 - "$dir/out.json" <<'PY' || exit 1
import json, sys
result = json.load(open(sys.argv[1]))
bad = []
def figures(row):
    return {k: v for k, v in row.items() if k in ("ms", "baseline_ratio", "floor_ratio", "ground_truth_ratio", "query_ms")}
for row in result["techniques"]:
    runs = [row[k] for k in ("ms_runs", "baseline_ratio_runs", "floor_ratio_runs") if k in row]
    if row["view"] == "start":
        if any(v is None for v in figures(row).values()) or any(r[0] is None or r[1] is not None for r in runs):
            bad.append(row)
    elif any(v is not None for v in figures(row).values()) or any(v is not None for r in runs for v in r):
        bad.append(row)
against = [row for row in result["techniques"] if row["kind"] == "against"]
if len(against) != 5 * len(result["views"]) or any(
        (row["ms"] is None) != (row["view"] != "start") or not row["technique"].startswith("against ") for row in against):
    bad.append("the other form's techniques missing, unnamed, or timed where the view was skipped")
frames = {view["view"]: view["frames"] for view in result["views"]}
if frames["start"] != 1 or frames["far"] != 10:
    bad.append("frames per view: %s (the far view, of few pixels, wants 10 x the start view's)" % frames)
for view in result["views"]:
    simt = view.get("simt")
    if simt is None:
        bad.append(view)
    elif (simt["lanes32"] is None) != (view["view"] != "start") or simt["lanes32_runs"][1] is not None:
        bad.append(view)
if bad:
    print("figures where a view was skipped, or none where it was timed:", *bad[:3], sep="\n")
    sys.exit(1)
PY
