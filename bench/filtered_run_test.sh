#!/bin/sh
# technique_bench with --benchmark_filter times one view: the views it skipped show "-" where
# figures would stand, never 0.000 ms or 0.00 x. Usage: filtered_run_test.sh TECHNIQUE_BENCH
out=$(LP_NUM_THREADS=2 "$1" --runs=1 --frames=1 --benchmark_filter='Round/start' 2>&1) || {
    echo "$out"
    exit 1
}
echo "$out" | awk '
    /^Memory, every level/ { done = 1 } # the tables of figures that take no timing follow
    done { next }
    $2 ~ /^Render/ && $1 == "start" { timed++; if ($3 == "-") bad = "no figure for a timed view: " $0 }
    $2 ~ /^Render/ && $1 != "start" {
        skipped++
        for (i = 3; i <= 7; i++) if ($i != "-") bad = "a figure for a skipped view: " $0
    }
    /0\.00 x/ { bad = "a ratio of nothing: " $0 }
    END {
        if (timed == 0 || skipped == 0) bad = "no table"
        if (bad != "") { print bad; exit 1 }
    }' || {
    echo "$out"
    exit 1
}
