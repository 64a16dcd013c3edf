#!/usr/bin/env python3
# The comparison view's steady frame against the two draws it shows: the real program started with
# -compare for each pair, pinned, its report line read at exit. The whole comparison (both
# techniques' frames, each its target's clear and its draw up to a wait for the device, the copy of
# the second frame or the difference, the divider and the last wait) is set against the sum of the
# two frames; the target is at most 10 % over it.
#
#   bench/compare_frame.py --exe build/release/app/tessarine --media media [--frames 300] [--pin 13,14]
#
# Runs offscreen (no DISPLAY needed). Prints one line per pair.
import argparse
import os
import re
import subprocess
import sys

PAIRS = (("Interpolation", "No interpolation", []), ("Interpolation", "Packing", []),
         ("Interpolation", "Ground truth", []), ("Interpolation", "No interpolation", ["-difference"]))
LINE = re.compile(r'draws ([0-9.]+) ms \| ([0-9.]+) ms .*whole comparison ([0-9.]+) ms')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--media", required=True)
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--pin", default="")
    args = parser.parse_args()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    prefix = []
    if args.pin:
        prefix = ["taskset", "-c", args.pin]
        env["LP_NUM_THREADS"] = str(len(args.pin.split(",")))
    worst = 0.0
    print(f"{'left':<16} {'right':<18} {'left ms':>8} {'right ms':>9} {'whole ms':>9} {'over':>6}")
    for left, right, extra in PAIRS:
        run = subprocess.run(prefix + [os.path.abspath(args.exe), "-noerrormsgboxes", f"-quitafterframe:{args.frames}",
                                       f"-compare:{right}"] + extra, cwd=args.media, env=env,
                             capture_output=True, text=True, timeout=600)
        m = LINE.search(run.stdout)
        if run.returncode != 0 or not m:
            print(f"{right}: no report (exit {run.returncode})\n{run.stdout}{run.stderr}", file=sys.stderr)
            return 1
        l, r, whole = (float(v) for v in m.groups())
        over = whole / (l + r) - 1
        worst = max(worst, over)
        name = right + (" (difference)" if extra else "")
        print(f"{left:<16} {name:<18} {l:8.2f} {r:9.2f} {whole:9.2f} {100 * over:5.1f}%")
    print(f"largest share over the two draws: {100 * worst:.1f}% (target: at most 10%)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
