# End-to-end tests of the comparison view: the real program, driven with xdotool and judged from
# screenshots, and started with -compare and -difference for scripted pictures.
#
#   compare_e2e.py --exe build/app/tessarine --media media --out DIR [unittest arguments]
#
# Exits 77 (skipped) without a display or without the X tools.
import math
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_session as ds  # noqa: E402
import tessarine_e2e as te  # noqa: E402

WIDTH, HEIGHT = 1024, 768
DIVIDER = WIDTH // 2  # -compare and the C key put the divider in the middle
# The comparison's panel above the toggle at the window's bottom right: its list's first row.
COMPARE_LIST_TOP = HEIGHT - 28 - 232 + 116
# Rows the PSNR written beside the difference takes at the top of the right half.
PSNR_TEXT_BOTTOM = 40


def compare_row_y(row):
    return COMPARE_LIST_TOP + ds.FIRST_ROW_OFFSET + ds.ROW_HEIGHT * row + ds.ROW_HEIGHT // 2


def left_of(divider, height=HEIGHT):
    """The square left of the divider, below the statistics line."""
    return (divider, height - 24, 0, 24)


def right_of(divider, width=WIDTH, height=HEIGHT, top=24):
    """The square right of the divider's two columns, left of the panels."""
    x = divider + 2
    return (width - ds.PANEL_WIDTH - 6 - x, height - top, x, top)


class Comparison(te.DemoTestCase):
    def assertEqualOver(self, a, b, region, what):
        peak = ds.peak_difference(a, b, region)
        self.assertEqual(peak, 0, f"{what}: peak difference {peak} ({a.path} against {b.path}, region {region})")

    def test_split_halves_are_the_two_techniques_full_frames_and_the_divider_drags(self):
        demo = self.start("split")
        demo.wait_window()
        demo.park_mouse()
        interpolation = demo.settled_shot("interpolation")
        demo.click(ds.row_x(WIDTH), ds.technique_row_y(0))
        demo.park_mouse()
        nearest = demo.settled_shot("no-interpolation", changed_from=interpolation)
        demo.click(ds.row_x(WIDTH), ds.technique_row_y(1))
        demo.park_mouse()
        back = demo.settled_shot("interpolation-again", changed_from=nearest)
        self.assertEqualOver(back, interpolation, ds.scene_region(WIDTH, HEIGHT), "the same technique twice")

        demo.key("c")
        demo.click(ds.row_x(WIDTH), compare_row_y(0))  # "No interpolation" on the right
        demo.park_mouse()
        split = demo.settled_shot("split", changed_from=back, timeout=30)
        self.assertEqualOver(split, interpolation, left_of(DIVIDER), "left of the divider")
        self.assertEqualOver(split, nearest, right_of(DIVIDER), "right of the divider")

        # The divider follows the mouse, and the camera stays where it was.
        moved = 300
        demo.drag(1, (DIVIDER, 400), (moved, 400), steps=4)
        demo.park_mouse()
        dragged = demo.settled_shot("dragged", changed_from=split)
        self.assertEqualOver(dragged, interpolation, left_of(moved), "left of the dragged divider")
        self.assertEqualOver(dragged, nearest, right_of(moved), "right of the dragged divider")

        # Held, M shows the pixels around the cursor eight times as large; let go, it is gone.
        # The lens's centre cell is the cursor's pixel, drawn as an 8 x 8 block.
        lens = self.assertLensCell(demo, "lens", (200, 400), 0, dragged, "the cursor's cell is not its pixel")
        # The panels are drawn as before while the lens shows (the control column's top stands
        # still; the figures change).
        self.assertEqualOver(lens, dragged, (ds.PANEL_WIDTH, 220, WIDTH - ds.PANEL_WIDTH, 0), "the control column")
        demo.park_mouse()
        after = demo.settled_shot("lens-gone", changed_from=lens)
        self.assertEqualOver(after, dragged, ds.scene_region(WIDTH, HEIGHT), "after the magnifier")

        # Beside the comparison's panel the lens lies over it: the cell three right of the
        # cursor's, where the panel stands, is the square's pixel there.
        self.assertLensCell(demo, "lens-by-panel", (880, 650), 3, dragged, "the panel covers the lens",
                            changed_from=after)

    def assertLensCell(self, demo, label, cursor, right, scene, what, changed_from=None):
        """With M held at the cursor, the lens's cell `right` cells right of the cursor's is one
        8 x 8 block of the scene's pixel there. The shot with the lens."""
        ds.run_tool("xdotool", "mousemove", "--window", demo.window, *map(str, cursor))
        ds.run_tool("xdotool", "windowfocus", "--sync", demo.window, "keydown", "m")
        try:
            lens = demo.settled_shot(label, changed_from=changed_from or scene)
        finally:
            ds.run_tool("xdotool", "keyup", "m")
        block = lens.rgb(cursor[0] - 4 + 8 * right, cursor[1] - 4, 8, 8)
        self.assertEqual(set(block[i:i + 3] for i in range(0, len(block), 3)),
                         {scene.rgb(cursor[0] + right, cursor[1], 1, 1)}, what)
        return lens

    def test_the_divider_stops_at_the_panel_that_stands_left_of_the_column(self):
        # 640 x 400: the comparison's panel stands over the square, left of the column, its
        # controls from 640 - 170 - 160 + 35 = 345 on; the divider's two columns stop 4 short.
        width, height, panel_left = 640, 400, 345
        demo = self.start("small-divider", args=[f"-width:{width}", f"-height:{height}", "-compare:No interpolation"])
        demo.wait_window()
        demo.park_mouse()
        start = demo.settled_shot("start", timeout=30)
        self.assertEqual(divider_columns(start, 200), [width // 2])
        demo.drag(1, (width // 2, 380), (width - 20, 380), steps=4)
        demo.park_mouse()
        stopped = demo.settled_shot("stopped", changed_from=start)
        self.assertEqual(divider_columns(stopped, 200), [panel_left - 6], "not stopped at the panel's edge")
        # Where it stopped, it is picked up again.
        demo.drag(1, (panel_left - 6, 60), (100, 60), steps=4)
        demo.park_mouse()
        back = demo.settled_shot("back", changed_from=stopped)
        self.assertEqual(divider_columns(back, 200), [100])

    def test_the_psnr_shown_after_the_mouse_turns_the_camera_is_the_benchmarks(self):
        demo = self.start("turned", args=["-compare:Packing", "-difference"])
        demo.wait_window()
        demo.park_mouse()
        start = demo.settled_shot("start", timeout=30)
        # One motion of 256 pixels up with the left button, away from the divider: the trackball
        # turns the square by 3 * 256 / 768 = 1 radian about the screen's x axis, top edge away.
        ds.run_tool("xdotool", "mousemove", "--window", demo.window, "300", "600", "mousedown", "1",
                    "sleep", "0.1", "mousemove", "--window", demo.window, "300", "344", "sleep", "0.1", "mouseup", "1")
        demo.park_mouse()
        demo.settled_shot("turned", changed_from=start)
        self.close_with_escape(demo)
        match = re.search(r"PSNR ([0-9.]+) dB", demo.stdout())
        self.assertTrue(match, f"no PSNR at exit: {demo.stdout()}")
        bench = subprocess.run([VIEW_PSNR, "Packing", "1", str(math.degrees(1.0))], capture_output=True,
                               text=True, timeout=60, check=True)
        # The start view's figure is 2 dB away: a camera that did not turn fails below.
        at_start = subprocess.run([VIEW_PSNR, "Packing", "1", "0"], capture_output=True, text=True,
                                  timeout=60, check=True)
        self.assertGreater(abs(float(bench.stdout) - float(at_start.stdout)), 1.0)
        self.assertAlmostEqual(float(match.group(1)), float(bench.stdout), delta=0.5,
                               msg=f"shown {match.group(1)} dB, the benchmark's {bench.stdout.strip()} dB")

    def scripted(self, name, *args):
        path = os.path.join(self.out_dir(), f"{name}.png")
        code, err = te.run_plain(["-noerrormsgboxes", "-quitafterframe:3", f"-screenshot:{path}"] + list(args),
                                 te.MEDIA, timeout=120)
        self.assertEqual(code, 0, err)
        return ds.Shot(path)

    def test_the_difference_is_black_only_for_two_equal_techniques(self):
        same = self.scripted("same", "-compare:Interpolation", "-difference")
        pixels = same.rgb(*_xywh(right_of(DIVIDER, top=PSNR_TEXT_BOTTOM)))
        self.assertEqual(max(pixels), 0, f"not black: {same.path}")
        other = self.scripted("other", "-compare:no interpolation", "-difference")
        pixels = other.rgb(*_xywh(right_of(DIVIDER, top=PSNR_TEXT_BOTTOM)))
        lit = sum(1 for i in range(0, len(pixels), 3) if max(pixels[i:i + 3]) >= 32)
        self.assertGreater(lit, len(pixels) // 3 // 100, f"no difference shows: {other.path}")
        # The left half stays the technique in use.
        plain = self.scripted("plain")
        self.assertEqual(ds.peak_difference(other, plain, left_of(DIVIDER)), 0)
        split = self.scripted("split-nearest", "-compare:no interpolation")
        self.assertScaledDifference(other, plain, split, _xywh(right_of(DIVIDER, top=PSNR_TEXT_BOTTOM)))

    def assertScaledDifference(self, difference, first, split, region):
        """Each pixel right of the divider is 32 times the difference of the two techniques' own
        pixels there (the split shows the second's): no column of either frame is shifted."""
        expected = [min(255, 32 * abs(a - b)) for a, b in zip(first.rgb(*region), split.rgb(*region))]
        shown = difference.rgb(*region)
        off = [i // 3 for i, (e, p) in enumerate(zip(expected, shown)) if abs(e - p) > 1]
        self.assertEqual(off[:5], [], f"{len(off)} pixels are not the scaled difference: {difference.path}")
        self.assertGreater(sum(1 for v in shown if v >= 32), len(shown) // 100, f"no difference: {difference.path}")

    def test_the_reference_device_shows_the_same_difference_from_a_copy_of_the_first_frame(self):
        # softpipe's shaders do not read their target: the difference reads a copy instead.
        size = ["-forceref", "-width:800", "-height:600"]
        difference = self.scripted("ref-difference", *size, "-compare:no interpolation", "-difference")
        first = self.scripted("ref-plain", *size)
        split = self.scripted("ref-split", *size, "-compare:no interpolation")
        # Right of the divider, below the PSNR, above the figures that stand beside the column.
        self.assertScaledDifference(difference, first, split, (402, 60, 222, 380))

    def test_a_name_that_no_row_reads_is_a_bad_command_line(self):
        started = time.monotonic()
        code, err = te.run_plain(["-noerrormsgboxes", "-compare:Bilinear", "-quitafterframe:1"], te.MEDIA)
        self.assertEqual(code, 2, err)
        self.assertIn("option -compare: no row reads 'Bilinear'", err)
        self.assertIn('"Ground truth"', err)
        # Reported as the framework's other bad options are: the options follow the reason.
        self.assertIn("DXUT: option -compare: no row reads", err)
        self.assertIn("\n  -compare:NAME ", err)
        self.assertIn("Exit codes:", err)
        self.assertLess(time.monotonic() - started, 5)
        code, err = te.run_plain(["-noerrormsgboxes", "-difference:yes"], te.MEDIA)
        self.assertEqual(code, 2, err)
        self.assertIn("option -difference takes no value", err)


def divider_columns(shot, y):
    """The divider's first columns along row y: a dark pixel (26, 26, 26) with a light one
    (242, 242, 242) right of it."""
    row = shot.rgb(0, y, shot.width, 1)
    px = [tuple(row[i:i + 3]) for i in range(0, len(row), 3)]
    return [x for x in range(len(px) - 1) if px[x] == (26, 26, 26) and px[x + 1] == (242, 242, 242)]


def _xywh(region):
    w, h, x, y = region
    return x, y, w, h


if __name__ == "__main__":
    # --view-psnr PATH: the benchmark's figure at a given camera (tests/quality/view_psnr.cpp).
    VIEW_PSNR = None
    if "--view-psnr" in sys.argv:
        at = sys.argv.index("--view-psnr")
        VIEW_PSNR = os.path.abspath(sys.argv[at + 1])
        del sys.argv[at:at + 2]
    te.main()
