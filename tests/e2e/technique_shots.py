# Makes the README's pictures of the five techniques from the real demo under the X server in
# $DISPLAY: one tile set, one tilted view from afar, each technique picked in the panel.
#
#   DISPLAY=:N python3 tests/e2e/technique_shots.py --exe build/release/app/tessarine --docs docs
import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_session as ds  # noqa: E402

SLUGS = ("no-interpolation", "interpolation", "interpolation-cond", "packing", "stochastic")
TILESET = "Pipes"
# The whole window, smaller: the panel with the picked row, and the square from near to far.
SCALE = "60%"


def main():
    parser = argparse.ArgumentParser(description="Screenshots of the five techniques for the README.")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--media", default=os.path.join(os.path.dirname(__file__), "..", "..", "media"))
    parser.add_argument("--docs", required=True)
    parser.add_argument("--tilt", type=int, default=-150,
                        help="left drag downwards in pixels; negative: upwards, the far side tilts away")
    parser.add_argument("--zoom", type=int, default=-60,
                        help="middle drag downwards in pixels; negative: upwards, nearer")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("technique_shots: needs an X display (DISPLAY)")

    work = tempfile.mkdtemp(prefix="tessarine-shots-")
    with ds.Demo(os.path.abspath(args.exe), os.path.abspath(args.media), out_dir=work, name="shots") as demo:
        demo.wait_window()
        start = demo.settled_shot("start")
        demo.click(ds.row_x(1024), ds.tileset_row_y(ds.TILESET_ROWS.index(TILESET)))
        demo.park_mouse()
        tiles = demo.settled_shot("tileset", changed_from=start)
        demo.drag(1, (400, 400), (400, 400 + args.tilt), steps=4)
        demo.drag(2, (400, 400), (400, 400 + args.zoom), steps=4)
        demo.park_mouse()
        demo.settled_shot("view", changed_from=tiles)
        for row, slug in enumerate(SLUGS):
            if row < len(ds.TECHNIQUE_ROWS):
                demo.click(ds.row_x(1024), ds.technique_row_y(row))
            else:
                demo.pick_stochastic_row()
            demo.park_mouse()
            time.sleep(0.3)
            shot = demo.settled_shot(slug)
            out = os.path.join(args.docs, f"technique-{slug}.png")
            # 256 colours keep each file near 200 KB; the square's colours survive the palette.
            subprocess.run(["convert", shot.path, "-resize", SCALE, "-strip", "-colors", "256",
                            f"PNG8:{out}"], check=True)
            print(f"{out}: {os.path.getsize(out) // 1024} KiB")
        demo.key("Escape")
        demo.wait_exit()


if __name__ == "__main__":
    main()
