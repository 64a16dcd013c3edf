# Resident memory of the real demo in an hour's use: a user clicks through the tile-set list, one
# click every 0.1 s, the rows in turn, then reloads the effect (F5) now and then, picking another
# technique after each reload and resizing the window four times, on the program under the X server
# in $DISPLAY. Prints the kernel's figures for the process (VmRSS, and its anonymous part),
# untrimmed, as top shows them, and the growth at the end against the figure after 20 clicks.
#
#   DISPLAY=:N python3 bench/tileset_clicks.py --exe build/release/app/tessarine [--clicks 400] [--reloads 20]
#
# scripts/memory-curve builds the program and starts a private Xvfb for it when no display is set.
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import demo_session as ds  # noqa: E402


def status_kib(pid, fields=("VmRSS", "RssAnon", "RssFile")):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in fields:
                values[key] = int(rest.split()[0])
    return values


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--media", default=os.path.join(os.path.dirname(__file__), "..", "media"))
    parser.add_argument("--clicks", type=int, default=400)
    parser.add_argument("--interval", type=float, default=0.1, help="seconds from one click to the next")
    parser.add_argument("--reloads", type=int, default=20,
                        help="F5 presses after the clicks, each followed by a technique click; four "
                             "window resizes among them")
    parser.add_argument("--every", type=int, default=20, help="print a line every this many clicks")
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds to wait after the last click before the final figure")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("tileset_clicks: needs an X display (DISPLAY); scripts/memory-curve starts one")

    with ds.Demo(os.path.abspath(args.exe), os.path.abspath(args.media), name="clicks") as demo:
        demo.wait_window()
        demo.settled_shot("start")
        pid = demo.proc.pid
        start = status_kib(pid)
        print(f"load average {open('/proc/loadavg').read().split()[0:3]}, {os.cpu_count()} cores")
        print(f"{'clicks':>6} {'VmRSS MiB':>10} {'RssAnon MiB':>12} {'RssFile MiB':>12}")

        def line(label, kib):
            print(f"{label:>6} {kib['VmRSS'] / 1024:10.1f} {kib['RssAnon'] / 1024:12.1f} "
                  f"{kib['RssFile'] / 1024:12.1f}", flush=True)

        line("start", start)
        marks = {}
        next_click = time.monotonic()
        for click in range(1, args.clicks + 1):
            row = (click - 1) % len(ds.TILESET_ROWS)
            ds.run_tool("xdotool", "mousemove", "--window", demo.window, str(ds.row_x(1024)),
                        str(ds.tileset_row_y(row)), "click", "1")
            if demo.proc.poll() is not None:
                sys.exit(f"tileset_clicks: the program ended with {demo.proc.returncode}:\n{demo.stderr()}")
            if click % args.every == 0 or click in (20, 50):
                marks[click] = status_kib(pid)
                line(str(click), marks[click])
            next_click += args.interval
            time.sleep(max(0.0, next_click - time.monotonic()))
        time.sleep(args.settle)
        after_clicks = status_kib(pid)
        line("clicks", after_clicks)

        # Reloads, each followed by a technique click; four resizes among them, there and back.
        width, height = 1024, 768
        resize_at = {args.reloads * k // 4 for k in range(4)} if args.reloads >= 4 else set()
        for reload in range(args.reloads):
            if reload in resize_at:
                width, height = (800, 600) if width == 1024 else (1024, 768)
                demo.resize(width, height)
                time.sleep(0.5)
            demo.key("F5")
            time.sleep(0.5)
            ds.run_tool("xdotool", "mousemove", "--window", demo.window, str(ds.row_x(width)),
                        str(ds.technique_row_y(reload % len(ds.TECHNIQUE_ROWS))), "click", "1")
            time.sleep(0.3)
            if demo.proc.poll() is not None:
                sys.exit(f"tileset_clicks: the program ended with {demo.proc.returncode}:\n{demo.stderr()}")
            if (reload + 1) % 5 == 0:
                line(f"F5 {reload + 1}", status_kib(pid))
        time.sleep(args.settle)
        end = status_kib(pid)
        line("end", end)
        if 20 in marks:
            base = marks[20]["VmRSS"]
            for label, kib in ((f"{args.clicks} clicks", after_clicks),
                               (f"{args.clicks} clicks and {args.reloads} reloads", end)):
                print(f"after {label}: {kib['VmRSS'] / 1024:.1f} MiB resident, "
                      f"{100.0 * (kib['VmRSS'] - base) / base:+.1f} % against the {base / 1024:.1f} MiB "
                      f"after 20 clicks")
        demo.park_mouse()
        demo.key("Escape")
        demo.wait_exit(timeout=20)


if __name__ == "__main__":
    main()
