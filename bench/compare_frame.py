#!/usr/bin/env python3
# The comparison view's steady frame against the two draws it shows: the real program started with
# -compare for each pair, pinned, its report line read at exit. The whole comparison (both
# techniques' frames, each its target's clear and its draw up to a wait for the device, the copy of
# the second frame or the difference, the divider and the last wait) is set against the sum of the
# two frames; the target is at most 10 % over it.
#
#   bench/compare_frame.py --exe build/release/app/tessarine --media media [--frames 300] [--pin 13,14]
#                          [--rounds 3] [--baseline OTHER_EXE [--baseline-media ITS_MEDIA]]
#
# Each figure is the median over the rounds; in each round every pair runs once, with --baseline
# right after --exe, so that a load that comes and goes falls on both alike. The difference draws
# its first technique in two parts (left of the divider and right of it, each into its own
# target): the last column sets that draw against the split's one whole draw of the same
# technique in the same round (the median of the rounds' ratios), which a draw in parts must not
# exceed but for the noise.
#
# Runs offscreen (no DISPLAY needed). Prints one line per pair and program.
import argparse
import os
import re
import statistics
import subprocess
import sys

# The difference right after the split of the same pair, so that the two runs whose first draws
# are set against each other lie close in time.
SPLIT = ("Interpolation", "No interpolation", [])
PAIRS = (SPLIT, ("Interpolation", "No interpolation", ["-difference"]), ("Interpolation", "Packing", []),
         ("Interpolation", "Ground truth", []))
LINE = re.compile(r'draws ([0-9.]+) ms \| ([0-9.]+) ms .*whole comparison ([0-9.]+) ms')


def run_pair(exe, media, frames, prefix, env, right, extra):
    run = subprocess.run(prefix + [os.path.abspath(exe), "-noerrormsgboxes", f"-quitafterframe:{frames}",
                                   f"-compare:{right}"] + extra, cwd=media, env=env,
                         capture_output=True, text=True, timeout=600)
    m = LINE.search(run.stdout)
    if run.returncode != 0 or not m:
        print(f"{right}: no report (exit {run.returncode})\n{run.stdout}{run.stderr}", file=sys.stderr)
        return None
    return tuple(float(v) for v in m.groups())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--baseline", help="another build, run alternately with --exe")
    parser.add_argument("--media", required=True)
    parser.add_argument("--baseline-media", help="the baseline's media folder, when its effect files differ")
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--pin", default="")
    args = parser.parse_args()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    prefix = []
    if args.pin:
        prefix = ["taskset", "-c", args.pin]
        env["LP_NUM_THREADS"] = str(len(args.pin.split(",")))
    programs = [("", args.exe, args.media)]
    if args.baseline:
        programs.append(("baseline", args.baseline, args.baseline_media or args.media))
    runs = {}  # (program, pair index) -> [(left, right, whole)]
    for _ in range(args.rounds):
        for index, (_, right, extra) in enumerate(PAIRS):
            for label, exe, media in programs:
                figures = run_pair(exe, media, args.frames, prefix, env, right, extra)
                if figures is None:
                    return 1
                runs.setdefault((label, index), []).append(figures)

    worst = 0.0
    print(f"{'left':<14} {'right':<30} {'left ms':>8} {'right ms':>9} {'whole ms':>9} {'over':>6} "
          f"{'left / split left':>18}")
    for index, (left, right, extra) in enumerate(PAIRS):
        for label, _, _ in programs:
            rounds = runs[(label, index)]
            l, r, whole = (statistics.median(f[i] for f in rounds) for i in range(3))
            over = statistics.median(f[2] / (f[0] + f[1]) - 1 for f in rounds)
            if not label:
                worst = max(worst, over)
            name = right + (" (difference)" if extra else "") + (f" [{label}]" if label else "")
            parts = ""
            if extra:
                split_rounds = runs[(label, PAIRS.index(SPLIT))]
                parts = f"{statistics.median(f[0] / s[0] for f, s in zip(rounds, split_rounds)):18.3f}"
            print(f"{left:<14} {name:<30} {l:8.2f} {r:9.2f} {whole:9.2f} {100 * over:5.1f}% {parts}")
    print(f"largest share over the two draws: {100 * worst:.1f}% (target: at most 10%)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
