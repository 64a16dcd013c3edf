# End-to-end tests of the demo: the real program under the X server in $DISPLAY, driven with real
# input (xdotool) and judged from real screenshots (ImageMagick).
#
#   tessarine_e2e.py --exe build/app/tessarine --media media --out DIR [unittest arguments]
#
# Exits 77 (skipped) without a display or without the X tools. Screenshots stay in DIR.
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_session as ds  # noqa: E402

EXE = MEDIA = OUT = DRAG_SOURCE = FILE_DRAG_SOURCE = None

# Two pictures of one state on one device agree to the bit; a little slack covers capture noise.
SAME_PEAK = 4
# The reference rasteriser may round and filter a little differently from the hardware one (Mesa
# 22.3's softpipe and llvmpipe differ here by at most 1 step, on a few pixels).
REFERENCE_MEAN = 0.5
REFERENCE_PEAK = 16


technique_row_y, tileset_row_y = ds.technique_row_y, ds.tileset_row_y
TECHNIQUE_SLUGS = ("no-interpolation", "interpolation", "interpolation-cond", "packing")


class DemoTestCase(unittest.TestCase):
    def setUp(self):
        # Only this run's screenshots, to look at after a failure.
        shutil.rmtree(os.path.join(OUT, self._testMethodName), ignore_errors=True)

    def out_dir(self):
        d = os.path.join(OUT, self._testMethodName)
        os.makedirs(d, exist_ok=True)
        return d

    def start(self, name, args=(), cwd=None, exe=None, message_boxes=False):
        demo = ds.Demo(exe or EXE, cwd or MEDIA, args=args, out_dir=self.out_dir(), name=name,
                       message_boxes=message_boxes)
        self.addCleanup(demo.kill)
        return demo

    def assertSame(self, a, b, what):
        d = ds.difference(a, b, ds.scene_region(a.width, a.height))
        self.assertLessEqual(d.peak, SAME_PEAK, f"{what}: {d} ({a.path} against {b.path})")

    def assertChanged(self, a, b, what, min_mean=0.05):
        d = ds.difference(a, b, ds.scene_region(a.width, a.height))
        self.assertGreater(d.mean, min_mean, f"{what}: {d} ({a.path} against {b.path})")
        return d

    def close_with_escape(self, demo):
        demo.park_mouse()
        demo.key("Escape")
        code = demo.wait_exit(timeout=20)
        self.assertEqual(code, 0, f"{demo.name}: Escape ended the program with {code}; "
                                  f"stderr:\n{demo.stderr()}")
        self.assertIsNone(ds.find_window(ds.WINDOW_TITLE, timeout=0.5), "the window is still there")

    def click_row(self, demo, width, y):
        demo.click(ds.row_x(width), y)
        demo.park_mouse()

    def assertPanelAt(self, a, b, panel_x):
        """a and b: the same panel over two different pictures of the square."""
        left = panel_x + ds.CONTROL_X
        controls = [(f"button {i + 1}", top, ds.BUTTON_HEIGHT) for i, top in enumerate(ds.BUTTON_TOPS)]
        controls += [("technique list",) + ds.TECHNIQUE_LIST, ("tile-set list",) + ds.TILESET_LIST]
        for name, top, height in controls:
            with self.subTest(control=name):
                x0, x1, profile = ds.control_edges(a, b, left, top, ds.CONTROL_WIDTH, height, "x", 6)
                self.assertIsNotNone(x0, f"{name}: no control found near x = {left}; profile {profile}")
                self.assertLessEqual(abs(x0 - left), 1, f"{name}: left edge at {x0}, not {left}")
                self.assertLessEqual(abs(x1 - (left + ds.CONTROL_WIDTH)), 1, f"{name}: right edge at {x1}")
                # The buttons stand 2 pixels apart.
                search = 2 if name.startswith("button") else 6
                y0, y1, profile = ds.control_edges(a, b, left, top, ds.CONTROL_WIDTH, height, "y", search)
                self.assertIsNotNone(y0, f"{name}: no control found near y = {top}; profile {profile}")
                self.assertLessEqual(abs(y0 - top), 1, f"{name}: top edge at {y0}, not {top}")
                self.assertLessEqual(abs(y1 - (top + height)), 1,
                                     f"{name}: bottom edge at {y1}, not {top + height}")


class WindowAndPanel(DemoTestCase):
    def test_title_size_panel_and_statistics_line(self):
        demo = self.start("start")
        window = demo.wait_window()
        geometry = demo.geometry()
        self.assertEqual((geometry["Width"], geometry["Height"]), (1024, 768), geometry)
        start = demo.settled_shot("start")
        self.assertEqual((start.width, start.height), (1024, 768))

        # The statistics line: yellow text at the top left, on top of the square (settled_shot waits
        # for it); nothing yellow of that kind below it.
        self.assertLess(ds.yellow_pixels(start.rgb(0, 40, 600, 16)), 30,
                        "the square itself is that yellow: the statistics line check means nothing")

        # Another tile set puts another picture under the same panel.
        self.click_row(demo, 1024, tileset_row_y(7))
        flat = demo.settled_shot("flat", changed_from=start)
        self.assertPanelAt(start, flat, 1024 - ds.PANEL_WIDTH)
        self.assertEqual(demo.window, window)
        self.close_with_escape(demo)


class TileSetList(DemoTestCase):
    def test_each_row_builds_its_tile_set_and_keeps_the_technique(self):
        demo = self.start("tilesets")
        demo.wait_window()
        start = demo.settled_shot("start")
        means = {name: ds.image_mean_colour(os.path.join(MEDIA, f"4x4.{name.lower()}.png"))
                 for name in ds.TILESET_ROWS}

        def distance(a, b):
            return max(abs(x - y) for x, y in zip(a, b))

        # The square shows every tile about equally often: its mean colour is the tile set's.
        self.assertLess(distance(start.scene_mean_colour(), means["Pipes"]), 4, "the start is not Pipes")

        # A technique other than the start's, so that a reset of the technique would show.
        self.click_row(demo, 1024, technique_row_y(0))
        previous = demo.settled_shot("no-interpolation", changed_from=start)
        self.assertChanged(start, previous, "No interpolation after Interpolation")

        for row, name in enumerate(ds.TILESET_ROWS):
            with self.subTest(tileset=name):
                self.click_row(demo, 1024, tileset_row_y(row))
                shot = demo.settled_shot(name.lower(), changed_from=previous)
                self.assertChanged(previous, shot, f"{name} after the previous tile set")
                colour = shot.scene_mean_colour()
                nearest = min(means, key=lambda n: distance(colour, means[n]))
                self.assertEqual(nearest, name, f"mean colour {colour}, {name} has {means[name]}")
                self.assertLess(distance(colour, means[name]), 4, f"mean colour {colour}")
                previous = shot

        # Picking the technique that was current changes nothing: the rebuilds kept it.
        self.click_row(demo, 1024, technique_row_y(0))
        time.sleep(0.5)
        again = demo.settled_shot("no-interpolation-again")
        self.assertSame(previous, again, "No interpolation picked again after the tile-set rows")
        self.click_row(demo, 1024, technique_row_y(1))
        interpolated = demo.settled_shot("interpolation", changed_from=again)
        self.assertChanged(again, interpolated, "Interpolation after No interpolation")
        self.close_with_escape(demo)


class UserTileSets(DemoTestCase):
    """-tileset: rows and the extra 4x4.NAME.png files beside the eight, after them; clicked, each
    draws its set; F5 and a new device (F3) keep them."""

    def make_folder(self):
        folder = tempfile.mkdtemp(prefix="tessarine-e2e-user-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        for name in os.listdir(MEDIA):
            os.symlink(os.path.join(MEDIA, name), os.path.join(folder, name))
        os.makedirs(os.path.join(folder, "elsewhere"))
        # Pictures whose mean colours differ from every fixed set's and from one another's; each
        # colour is changed alike, so that the tiles still meet along their edges (a set that
        # does not would be made into one).
        for source, transform, target in (("4x4.candies.png", ["-negate"], "4x4.zeta.png"),
                                          ("4x4.towel.png", ["-modulate", "100,100,30"],
                                           "elsewhere/4x4.mine.png")):
            r = ds.run_tool("convert", os.path.join(MEDIA, source), *transform, "PNG24:" + os.path.join(folder, target))
            self.assertEqual(r.returncode, 0, r.stderr)
        return folder

    def scroll_down(self, demo):
        """The wheel over the tile-set list, to its last rows."""
        demo.click(ds.row_x(1024), tileset_row_y(3), button=5)
        demo.click(ds.row_x(1024), tileset_row_y(3), button=5)
        demo.park_mouse()

    def pick_user_row(self, demo, row, label, previous, mean):
        # Scrolled to the end, the ten rows show from the third on.
        self.scroll_down(demo)
        self.click_row(demo, 1024, tileset_row_y(row - 2))
        shot = demo.settled_shot(label, timeout=40, changed_from=previous)
        colour = shot.scene_mean_colour()
        self.assertLess(max(abs(x - y) for x, y in zip(colour, mean)), 4,
                        f"{label}: mean colour {colour}, the file has {mean}")
        return shot

    def test_every_file_of_a_real_drop_is_taken_in_turn(self):
        """Files dropped at once over XDND, as from a file manager: each is taken in turn and none
        without a word; the last, a tile set, ends up drawn."""
        if not FILE_DRAG_SOURCE:
            self.skipTest("no --file-drag-source program given")
        folder = self.make_folder()
        notes = os.path.join(folder, "notes.txt")
        with open(notes, "w") as f:
            f.write("hello\n")
        mine = os.path.join(folder, "elsewhere/4x4.mine.png")
        colour = ds.image_mean_colour(mine)
        # A small photograph in a deep folder, made into a set between the two.
        deep = os.path.join(folder, "a-folder-with-a-rather-long-name", "and-photographs-below-it")
        os.makedirs(deep)
        photo = os.path.join(deep, "photo.jpg")
        r = ds.run_tool("convert", "-size", "160x160", "plasma:fractal", "-seed", "5", photo, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        demo = self.start("real-drop", cwd=folder)
        demo.wait_window()
        start = demo.settled_shot("start")
        r = subprocess.run([FILE_DRAG_SOURCE, demo.window, notes, photo, mine], capture_output=True, text=True,
                           timeout=20)
        self.assertEqual(r.returncode, 0, r.stderr)
        # The last file, a tile set, is drawn once the photograph's set is made.
        deadline = time.monotonic() + 60
        while True:
            shot = demo.settled_shot("real-drop-done", timeout=60, changed_from=start)
            mean = shot.scene_mean_colour()
            if max(abs(x - y) for x, y in zip(mean, colour)) < 4:
                break
            self.assertLess(time.monotonic(), deadline,
                            f"after the drop: mean colour {mean}, the dropped set has {colour}")
            time.sleep(0.3)
        self.assertIn("Made " + os.path.join(deep, "4x4.photo.png"), demo.stderr())
        self.assertIn("notes.txt is not a picture", demo.stderr())
        # Below the line in use: the refusal with a red mark, then the set made with a green or
        # blue one, short, in the panel's column.
        marks = self.message_marks(shot)
        self.assertEqual([kind for kind, _, _ in marks], ["error", "made"], f"{marks} ({shot.path})")
        for kind, top, bottom in marks:
            self.assertLess(bottom - top, 100, f"the {kind} box is {bottom - top} pixels high ({shot.path})")
        self.close_with_escape(demo)

    def message_marks(self, shot):
        """The coloured stripes at the left edge of the messages in the panel's column, from the top:
        (kind, top, bottom) with kind "error" (red) or "made" (green or blue)."""
        x = 1024 - ds.PANEL_WIDTH + 10 + 3
        rgb = shot.rgb(x, 0, 1, shot.height)
        marks = []
        for y in range(shot.height):
            r, g, b = rgb[3 * y:3 * y + 3]
            kind = "error" if r > 200 and g < 120 and b < 120 else "made" if (
                (g > 170 and r < 130 and b < 150) or (b > 200 and r < 140 and g < 190)) else None
            if kind and marks and marks[-1][0] == kind and marks[-1][2] >= y - 1:
                marks[-1] = (kind, marks[-1][1], y)
            elif kind:
                marks.append((kind, y, y))
        return [m for m in marks if m[2] - m[1] > 8]

    def test_a_named_pipe_or_a_photograph_being_read_never_holds_the_program(self):
        """A -tileset: FIFO is refused at once (it used to block the demo for good), and a large
        photograph being read when the window closes is left behind: exit 0, soon."""
        folder = self.make_folder()
        os.mkfifo(os.path.join(folder, "pic.jpg"))
        large = os.path.join(folder, "large.jpg")
        r = ds.run_tool("convert", "-size", "4000x4000", "xc:gray50", "-seed", "3", "+noise", "Random",
                        "-colorspace", "Gray", "-quality", "90", "-interlace", "JPEG", large, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        for args, text in ((["-tileset:pic.jpg"], "pic.jpg is a named pipe, not a picture file"),
                           (["-tileset:large.jpg"], None)):
            with self.subTest(args=args):
                started = time.monotonic()
                code, err = run_plain(["-noerrormsgboxes", "-quitafterframe:3"] + args, folder, timeout=30)
                self.assertEqual(code, 0, err)
                if text:
                    self.assertIn(text, err)
                self.assertNotIn("4x4.large", " ".join(os.listdir(folder)), "a set was saved after the end")
                self.assertLess(time.monotonic() - started, 10, "the end waited for the read")

    def test_rows_after_the_eight_draw_their_sets_and_survive_reload_and_new_device(self):
        folder = self.make_folder()
        mine = ds.image_mean_colour(os.path.join(folder, "elsewhere/4x4.mine.png"))
        zeta = ds.image_mean_colour(os.path.join(folder, "4x4.zeta.png"))
        demo = self.start("user-rows", args=["-tileset:elsewhere/4x4.mine.png"], cwd=folder)
        demo.wait_window()
        start = demo.settled_shot("start")
        # Row 8 is "mine" (from the command line), row 9 "zeta" (found beside the eight).
        picked = self.pick_user_row(demo, 8, "mine", start, mine)
        demo.key("F5")
        time.sleep(1.0)
        reloaded = demo.settled_shot("mine-after-f5")
        self.assertLess(max(abs(x - y) for x, y in zip(reloaded.scene_mean_colour(), mine)), 4,
                        "F5 did not keep the user's tile set")
        picked = self.pick_user_row(demo, 9, "zeta-after-f5", picked, zeta)

        demo.key("F3")
        demo.wait_device_change(picked)
        fresh = demo.settled_shot("reference-start", timeout=40, changed_from=picked)
        pipes = ds.image_mean_colour(os.path.join(MEDIA, "4x4.pipes.png"))
        self.assertLess(max(abs(x - y) for x, y in zip(fresh.scene_mean_colour(), pipes)), 4,
                        "the new device does not start from Pipes")
        self.pick_user_row(demo, 8, "reference-mine", fresh, mine)
        self.close_with_escape(demo)


class TechniqueList(DemoTestCase):
    def test_rows_pick_their_techniques(self):
        demo = self.start("techniques")
        demo.wait_window()
        start = demo.settled_shot("start")
        # Tilted and farther away, so that tiles shrink towards the horizon and seams show.
        demo.drag(1, (400, 300), (400, 450), steps=4)
        demo.drag(2, (400, 300), (400, 420), steps=4)
        demo.park_mouse()
        view = demo.settled_shot("interpolation", changed_from=start)

        shots = {}
        for row, name in enumerate(ds.TECHNIQUE_ROWS):
            self.click_row(demo, 1024, technique_row_y(row))
            time.sleep(0.3)
            shots[name] = demo.settled_shot(TECHNIQUE_SLUGS[row])
        self.assertSame(view, shots["Interpolation"], "Interpolation is the start's technique")
        # Without interpolation across tile borders, seams show where tiles meet.
        seams = ds.difference(shots["No interpolation"], shots["Interpolation"], ds.scene_region(1024, 768))
        self.assertGreaterEqual(seams.peak, 16, f"No interpolation against Interpolation: {seams}")
        # The conditional technique draws the same picture; packing has no seams either.
        for name in ("Interpolation (cond.)", "Packing"):
            with self.subTest(technique=name):
                d = ds.difference(shots[name], shots["Interpolation"], ds.scene_region(1024, 768))
                self.assertLess(d.peak, 16, f"{name} against Interpolation: {d}")
                self.assertChanged(shots["No interpolation"], shots[name], f"{name} after No interpolation")
        self.close_with_escape(demo)


    def test_the_fifth_row_draws_the_stochastic_technique(self):
        demo = self.start("stochastic")
        demo.wait_window()
        start = demo.settled_shot("start")
        demo.pick_stochastic_row()
        demo.park_mouse()
        stochastic = demo.settled_shot("stochastic", changed_from=start)
        # The same colours without the pipes' grid: no tile map, so no pixel-for-pixel match.
        self.assertChanged(start, stochastic, "Stochastic (by example) after Interpolation")
        self.assertLess(abs(sum(stochastic.scene_mean_colour()) - sum(start.scene_mean_colour())), 3 * 12,
                        "the stochastic picture keeps the tile set's colours")
        # The second row restores the start.
        self.click_row(demo, 1024, technique_row_y(1))
        back = demo.settled_shot("interpolation-again", changed_from=stochastic)
        self.assertSame(start, back, "Interpolation picked again")
        self.close_with_escape(demo)


class ReloadShader(DemoTestCase):
    def test_f5_goes_back_to_interpolation_and_keeps_the_tile_set(self):
        demo = self.start("reload")
        demo.wait_window()
        start = demo.settled_shot("start")
        self.click_row(demo, 1024, tileset_row_y(7))
        flat = demo.settled_shot("flat", changed_from=start)
        self.click_row(demo, 1024, technique_row_y(0))
        unfiltered = demo.settled_shot("flat-no-interpolation", changed_from=flat)
        demo.key("F5")
        reloaded = demo.settled_shot("after-f5", changed_from=unfiltered)
        self.assertSame(flat, reloaded, "after F5: Interpolation over the same Flat textures")
        self.close_with_escape(demo)


class ReferenceDevice(DemoTestCase):
    def toggle(self, demo, label, changed_from):
        demo.park_mouse()
        demo.key("F3")
        demo.wait_device_change(changed_from)
        return demo.settled_shot(label, timeout=40, changed_from=changed_from)

    def choose_flat_without_interpolation(self, demo, shot, device):
        self.click_row(demo, 1024, tileset_row_y(7))
        flat = demo.settled_shot(f"{device}-flat", timeout=40, changed_from=shot)
        self.click_row(demo, 1024, technique_row_y(0))
        return demo.settled_shot(f"{device}-flat-no-interpolation", timeout=40, changed_from=flat)

    def test_f3_switches_to_softpipe_and_back_drawing_the_same_picture(self):
        # The tile map's generator runs on from build to build, so only builds with the same number
        # show the same map: both runs build at start (1), for the Flat row (2 and 3: the list
        # reports the selection and its end) and for the new device (4).
        hardware_first = self.start("hardware-first")
        hardware_first.wait_window()
        h1 = hardware_first.settled_shot("hardware-build1")
        chosen = self.choose_flat_without_interpolation(hardware_first, h1, "hardware")
        s4 = self.toggle(hardware_first, "reference-build4", chosen)
        self.assertNotIn("Reference device", hardware_first.stderr(), "F3 showed the start-up warning")
        # The new device starts again from Pipes and Interpolation: picking Interpolation changes
        # nothing.
        self.assertLess(max(abs(x - y) for x, y in zip(s4.scene_mean_colour(), ds.image_mean_colour(
            os.path.join(MEDIA, "4x4.pipes.png")))), 4, "the reference device does not show Pipes")
        self.click_row(hardware_first, 1024, technique_row_y(1))
        time.sleep(1.5)  # a frame on softpipe
        self.assertSame(s4, hardware_first.settled_shot("reference-interpolation", timeout=40),
                        "Interpolation picked on the new device")
        self.toggle(hardware_first, "hardware-build5", s4)
        self.close_with_escape(hardware_first)

        reference_first = self.start("reference-first", args=["-forceref"])
        reference_first.wait_window(timeout=30)
        s1 = reference_first.settled_shot("reference-build1", timeout=40)
        self.assertIn("Reference device", reference_first.stderr(), "-forceref without the warning")
        chosen = self.choose_flat_without_interpolation(reference_first, s1, "reference")
        h4 = self.toggle(reference_first, "hardware-build4", chosen)
        self.close_with_escape(reference_first)

        for what, a, b in (("first build", h1, s1), ("fourth build", h4, s4)):
            with self.subTest(build=what):
                d = ds.difference(a, b, ds.scene_region(1024, 768))
                self.assertLess(d.mean, REFERENCE_MEAN, f"{what}, softpipe against llvmpipe: {d}")
                self.assertLessEqual(d.peak, REFERENCE_PEAK, f"{what}, softpipe against llvmpipe: {d}")
        # Different builds draw different maps: the comparison above can tell them apart.
        self.assertChanged(h1, h4, "the first and fourth build")


class PanelLines(DemoTestCase):
    """The line below the lists names what is drawn; a message about a file stands below it, marked
    as an error in red."""

    # The line's place for a 1024-pixel window: in the panel's column, 6 below the tile-set list.
    LINE = (1024 - ds.PANEL_WIDTH + 10, ds.TILESET_LIST[0] + ds.TILESET_LIST[1] + 6, 150, 21)

    def light_pixels(self, shot, x, y, w, h):
        rgb = shot.rgb(x, y, w, h)
        return sum(1 for i in range(0, len(rgb), 3) if min(rgb[i], rgb[i + 1], rgb[i + 2]) > 200)

    def line_region(self, shot, lines=1):
        x, y, w, h = self.LINE
        return shot.rgb(x, y, w, h + 13 * (lines - 1))

    def test_the_line_follows_each_choice_and_an_error_is_marked(self):
        folder = tempfile.mkdtemp(prefix="tessarine-e2e-lines-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        for name in os.listdir(MEDIA):
            os.symlink(os.path.join(MEDIA, name), os.path.join(folder, name))
        demo = self.start("lines", args=["-tileset:missing.png"], cwd=folder)
        demo.wait_window()
        start = demo.settled_shot("start")
        x, y, w, h = self.LINE
        self.assertGreater(self.light_pixels(start, x, y, w, h), 60, f"no text in the line ({start.path})")
        # Below it, the message about the missing file, with a red mark at its left edge.
        mark = start.rgb(x + 2, y + h + 4 + 4, 3, 20)
        red = sum(1 for i in range(0, len(mark), 3) if mark[i] > 180 and mark[i + 1] < 120 and mark[i + 2] < 120)
        self.assertGreater(red, 30, f"no red mark on the message ({start.path})")

        self.click_row(demo, 1024, tileset_row_y(7))
        flat = demo.settled_shot("flat", changed_from=start)
        self.assertNotEqual(self.line_region(start), self.line_region(flat), "the line did not change for Flat")
        demo.pick_stochastic_row()
        demo.park_mouse()
        stochastic = demo.settled_shot("stochastic", changed_from=flat)
        # "Stochastic (by example) · Flat" takes more than one line.
        self.assertGreater(self.light_pixels(stochastic, x, y + h, w, 13), 20,
                           f"the long line does not go on below its first line ({stochastic.path})")
        # F5 goes back to Interpolation and keeps Flat: the line reads as it did after the click.
        demo.key("F5")
        time.sleep(1.0)
        reloaded = demo.settled_shot("flat-after-f5")
        d = ds.difference(flat, reloaded, (w, h, x, y))
        self.assertLessEqual(d.peak, SAME_PEAK, f"the line after F5 is not the one after Flat: {d}")
        self.close_with_escape(demo)

    def selected_rows(self, shot):
        """Which of the tile-set list's eight visible rows show the selection's blue."""
        left = 1024 - ds.PANEL_WIDTH + ds.CONTROL_X + 70
        rows = []
        for row in range(8):
            rgb = shot.rgb(left, tileset_row_y(row) - 2, 20, 4)
            blue = sum(1 for i in range(0, len(rgb), 3) if rgb[i + 2] > 170 and rgb[i] < 110)
            rows.append(blue > 60)
        return rows

    def test_a_row_whose_file_is_gone_gives_the_highlight_back_and_says_so_once(self):
        folder = tempfile.mkdtemp(prefix="tessarine-e2e-gone-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        for name in os.listdir(MEDIA):
            os.symlink(os.path.join(MEDIA, name), os.path.join(folder, name))
        later = os.path.join(folder, "4x4.later.png")
        shutil.copy(os.path.join(MEDIA, "4x4.flat.png"), later)
        demo = self.start("gone", args=["-tileset:" + later], cwd=folder)
        demo.wait_window()
        start = demo.settled_shot("start")
        os.remove(later)
        # The ninth row, "later", shows last once the list is scrolled to its end.
        demo.click(ds.row_x(1024), tileset_row_y(3), button=5)
        demo.click(ds.row_x(1024), tileset_row_y(3), button=5)
        self.click_row(demo, 1024, tileset_row_y(7))
        time.sleep(1.0)
        after = demo.settled_shot("after-click")
        self.assertSame(start, after, "the square changed though the file was gone")
        # The highlight is on Pipes, the set drawn (the fifth row, fourth shown), not on "later".
        self.assertEqual(self.selected_rows(after), [i == 3 for i in range(8)], after.path)
        message = "4x4.later.png cannot be found: there is no such file"
        self.assertEqual(demo.stderr().count(message), 1, demo.stderr())
        self.close_with_escape(demo)


class SmallWindow(DemoTestCase):
    """At 640 x 400 the panel's additions cover none of the Parts' controls: the tile-set rows at the
    window's bottom take clicks (the Compare toggle once lay over them), the toggle stands below
    the three buttons, and the line naming what is in use shows between the lists."""

    def light_pixels(self, shot, x, y, w, h):
        rgb = shot.rgb(x, y, w, h)
        return sum(1 for i in range(0, len(rgb), 3) if min(rgb[i], rgb[i + 1], rgb[i + 2]) > 200)

    def test_the_rows_at_the_bottom_take_clicks_and_the_toggle_stands_below_the_buttons(self):
        width, height = 640, 400
        panel = width - ds.PANEL_WIDTH
        demo = self.start("small", args=[f"-width:{width}", f"-height:{height}"])
        demo.wait_window()
        start = demo.settled_shot("start")
        # Between the technique list (five rows) and the tile-set list: "Interpolation · Pipes".
        self.assertGreater(self.light_pixels(start, panel + 12, 224, 146, 26), 60,
                           f"no line naming what is in use between the lists ({start.path})")
        towel = ds.image_mean_colour(os.path.join(MEDIA, "4x4.towel.png"))
        self.click_row(demo, width, tileset_row_y(5))
        picked = demo.settled_shot("towel", changed_from=start)
        colour = picked.scene_mean_colour()
        self.assertLess(max(abs(x - y) for x, y in zip(colour, towel)), 4,
                        f"the Towel row did not take the click: mean colour {colour}, Towel has {towel}")
        # The toggle, below "Reload shader (F5)": the comparison's panel comes up left of the column.
        demo.click(panel + ds.CONTROL_X + 60, 82 + 11)
        demo.park_mouse()
        # Not settled: the comparison's figures and plot, over the square here, change all the time;
        # shots until the panel shows, for up to 20 s on a loaded machine.
        region = (ds.CONTROL_WIDTH, 80, panel - 160 + ds.CONTROL_X, 280)
        deadline = time.monotonic() + 20
        while True:
            compared = demo.screenshot("compare-on")
            if ds.mean_difference(picked, compared, region) > 10:
                break
            self.assertLess(time.monotonic(), deadline, f"no comparison panel left of the column ({compared.path})")
            time.sleep(0.2)
        # The tile-set rows still take clicks with the comparison on: the left half (the technique
        # in use) shows Borders, the last row inside the window.
        borders = ds.image_mean_colour(os.path.join(MEDIA, "4x4.borders.png"))
        self.click_row(demo, width, tileset_row_y(6))
        deadline = time.monotonic() + 20
        while True:
            shot = demo.screenshot("borders")
            out = ds.run_tool("convert", f"{shot.path}[280x340+0+40]", "-format",
                              "%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]", "info:").stdout
            colour = tuple(float(v) for v in out.split())
            if max(abs(x - y) for x, y in zip(colour, borders)) < 4:
                break
            self.assertLess(time.monotonic(), deadline,
                            f"the Borders row did not take the click: the left half's mean colour {colour}, "
                            f"Borders has {borders} ({shot.path})")
            time.sleep(0.2)
        self.close_with_escape(demo)


    def test_a_short_window_lists_every_row_the_last_one_reached_with_the_wheel(self):
        """At 1200 x 300 the tile-set list has no room where it stands in a taller window: it stands
        below the technique list, shortened to the rows that fit, and the wheel brings its last row
        (a user row) into view to be clicked."""
        width, height = 1200, 300
        folder = UserTileSets.make_folder(self)
        demo = self.start("short", args=[f"-width:{width}", f"-height:{height}",
                                         "-tileset:elsewhere/4x4.mine.png"], cwd=folder)
        demo.wait_window()
        start = demo.settled_shot("start")
        # The list below the technique list's five rows: 148 + 74 + 6, four rows high.
        top, rows = 228, 4
        x = ds.row_x(width)
        for _ in range(4):
            demo.click(x, top + 20, button=5)
        demo.park_mouse()
        zeta = ds.image_mean_colour(os.path.join(folder, "4x4.zeta.png"))
        # Rows: the eight, "mine", "zeta"; scrolled to the end, "zeta" is the last one shown.
        demo.click(x, top + ds.FIRST_ROW_OFFSET + ds.ROW_HEIGHT * (rows - 1) + ds.ROW_HEIGHT // 2)
        demo.park_mouse()
        picked = demo.settled_shot("zeta", changed_from=start, timeout=40)
        # The square is narrower than this wide window: the mean of its middle.
        out = ds.run_tool("convert", f"{picked.path}[600x270+300+24]", "-format",
                          "%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]", "info:").stdout
        colour = tuple(float(v) for v in out.split())
        self.assertLess(max(abs(a - b) for a, b in zip(colour, zeta)), 4,
                        f"the last row did not take the click: mean colour {colour}, zeta has {zeta} "
                        f"({picked.path})")
        # The list ends inside the window: its bottom border shows above the window's last rows.
        bottom = top + ds.FIRST_ROW_OFFSET * 2 + ds.ROW_HEIGHT * rows
        self.assertLess(bottom, height)
        self.close_with_escape(demo)


class FullScreen(DemoTestCase):
    """On a bare X server (the test script's Xvfb has no window manager) full screen covers the
    display all the same: the window takes the display's size and place, with its statistics line
    and its panel at the right edge, takes clicks there, and is left with Alt+Enter to the size and
    place it had."""

    def choose_flat_without_interpolation(self, demo, previous, label):
        self.click_row(demo, 1024, tileset_row_y(7))
        flat = demo.settled_shot(f"{label}-flat", changed_from=previous)
        self.click_row(demo, 1024, technique_row_y(0))
        return demo.settled_shot(f"{label}-flat-no-interpolation", changed_from=flat)

    def assertPipes(self, shot, what):
        colour = shot.scene_mean_colour()
        self.assertLess(max(abs(x - y) for x, y in zip(colour, self.pipes)), 4,
                        f"{what}: the square is not Pipes, its mean colour is {colour} ({shot.path})")

    def test_each_toggle_is_a_new_device_that_starts_from_pipes_and_interpolation(self):
        demo = self.start("full-screen")
        window = demo.wait_window()
        self.pipes = ds.image_mean_colour(os.path.join(MEDIA, "4x4.pipes.png"))
        previous = demo.settled_shot("start")
        for how in ("button", "alt-enter"):
            with self.subTest(toggle=how):
                # Flat without interpolation: a device kept across the toggle would go on showing it.
                chosen = self.choose_flat_without_interpolation(demo, previous, how)
                if how == "button":
                    demo.click(1024 - ds.PANEL_WIDTH + ds.CONTROL_X + 60, ds.BUTTON_TOPS[0] + 11)
                else:
                    demo.key("alt+Return")
                screen = ds.window_geometry("root")
                full = demo.settled_shot(f"{how}-full-screen", changed_from=chosen, timeout=30,
                                         size=(screen["Width"], screen["Height"]))
                self.assertEqual(demo.window, window, "full screen is the same window")
                geometry = demo.geometry()
                self.assertEqual((geometry["Absolute upper-left X"], geometry["Absolute upper-left Y"]), (0, 0),
                                 "the full-screen window does not cover the display")
                self.assertPipes(full, f"full screen by the {how}")
                # The panel stands at the right edge and takes clicks: Flat there changes the square.
                self.click_row(demo, screen["Width"], tileset_row_y(7))
                flat = demo.settled_shot(f"{how}-full-screen-flat", changed_from=full, timeout=30)
                self.assertPanelAt(full, flat, screen["Width"] - ds.PANEL_WIDTH)

                demo.key("alt+Return")
                back = demo.settled_shot(f"{how}-windowed", size=(1024, 768), timeout=30)
                self.assertEqual(demo.window, window)
                self.assertPipes(back, f"back from full screen by the {how}")
                # Interpolation is the new device's technique: picking it changes nothing.
                self.click_row(demo, 1024, technique_row_y(1))
                time.sleep(0.3)
                self.assertSame(back, demo.settled_shot(f"{how}-interpolation"),
                                f"Interpolation picked after full screen by the {how}")
                previous = back
        self.close_with_escape(demo)


class WindowResize(DemoTestCase):
    def test_resize_resets_the_camera_and_moves_the_panel(self):
        fresh = self.start("fresh-800x600", args=["-width:800", "-height:600"])
        fresh.wait_window()
        expected = fresh.settled_shot("start", size=(800, 600))
        self.close_with_escape(fresh)

        demo = self.start("resized")
        demo.wait_window()
        start = demo.settled_shot("start")
        demo.drag(3, (300, 400), (420, 340), steps=3)  # pan
        demo.drag(2, (300, 400), (300, 300), steps=3)  # nearer
        demo.park_mouse()
        moved = demo.settled_shot("panned-and-zoomed", changed_from=start)
        self.assertChanged(start, moved, "pan and zoom")

        demo.resize(800, 600)
        resized = demo.settled_shot("800x600", size=(800, 600))
        geometry = demo.geometry()
        self.assertEqual((geometry["Width"], geometry["Height"]), (800, 600), geometry)
        # The camera is back at its start: the picture is a fresh 800 x 600 start's.
        self.assertSame(expected, resized, "after the resize")

        self.click_row(demo, 800, tileset_row_y(7))
        flat = demo.settled_shot("800x600-flat", changed_from=resized)
        self.assertPanelAt(resized, flat, 800 - ds.PANEL_WIDTH)
        self.close_with_escape(demo)


class QuitAfterFrame(DemoTestCase):
    def test_screenshot_option_writes_the_frame_that_the_window_shows(self):
        path = os.path.join(self.out_dir(), "quit-after-frame.png")
        if os.path.exists(path):
            os.remove(path)
        demo = self.start("quit", args=["-quitafterframe:3", f"-screenshot:{path}"])
        code = demo.wait_exit(timeout=30)
        self.assertEqual(code, 0, demo.stderr())
        written = ds.Shot(path)
        self.assertEqual((written.width, written.height), (1024, 768))

        live = self.start("live")
        live.wait_window()
        shown = live.settled_shot("start")
        self.assertSame(written, shown, "the -screenshot file against the window")
        self.close_with_escape(live)


def damaged_media(kind):
    """A copy of media/ whose effect file is missing or does not compile."""
    folder = tempfile.mkdtemp(prefix="tessarine-media-")
    for name in os.listdir(MEDIA):
        shutil.copy(os.path.join(MEDIA, name), folder)
    damage(folder, kind)
    return folder


def damage(folder, kind):
    fx = os.path.join(folder, "patchworks.fx")
    if kind == "missing":
        os.remove(fx)
    elif kind == "broken":
        with open(fx, "a") as f:
            f.write("\nthis line is no GLSL and no effect syntax {\n")
    elif kind != "intact":
        raise ValueError(kind)


FIND_TEXT = 'DXUTFindDXSDKMediaFileCch( str, MAX_PATH, L"patchworks.fx" )'
COMPILE_TEXT = ('D3DX10CreateEffectFromFile( str, NULL, NULL, "fx_4_0", 0, 0, pd3dDevice, NULL, NULL, '
                '&g_pEffect10, NULL, NULL )')


class EffectFileFailures(DemoTestCase):
    def program_without_media(self):
        """A copy of the program where the media search finds no effect file next to it."""
        folder = tempfile.mkdtemp(prefix="tessarine-bin-")
        # Nested, so that not even the folder above the program's holds a media/ folder.
        os.mkdir(os.path.join(folder, "bin"))
        exe = os.path.join(folder, "bin", "tessarine")
        shutil.copy(EXE, exe)
        self.addCleanup(shutil.rmtree, folder, True)
        return exe

    def assertFatal(self, demo, text):
        code = demo.wait_exit(timeout=30)
        self.assertEqual(code, 255, f"exit code {code}; stderr:\n{demo.stderr()}")
        lines = demo.stderr().splitlines()
        self.assertIn(text, lines, demo.stderr())
        self.assertIsNone(ds.find_window(ds.WINDOW_TITLE, timeout=0.3), "the window outlived the error")

    def test_at_start(self):
        for kind, text in (("missing", FIND_TEXT), ("broken", COMPILE_TEXT)):
            with self.subTest(effect_file=kind):
                folder = damaged_media(kind)
                self.addCleanup(shutil.rmtree, folder, True)
                exe = self.program_without_media()
                demo = self.start(f"start-{kind}", cwd=folder, exe=exe)
                self.assertFatal(demo, text)
                if kind == "missing":
                    # The box keeps its text; standard error also says where the file was looked for.
                    err = demo.stderr()
                    bin_folder = os.path.realpath(os.path.dirname(exe))
                    for line in ("DXUT: patchworks.fx is in none of the folders where the program looks "
                                 "for its media files:",
                                 f"  {os.path.realpath(folder)} (the working directory)", f"  {bin_folder}",
                                 f"  {bin_folder}/media (no such folder)"):
                        self.assertIn(line, err.splitlines(), err)

    def test_at_reload(self):
        for kind, text in (("missing", FIND_TEXT), ("broken", COMPILE_TEXT)):
            with self.subTest(effect_file=kind):
                folder = damaged_media("intact")
                self.addCleanup(shutil.rmtree, folder, True)
                demo = self.start(f"reload-{kind}", cwd=folder, exe=self.program_without_media())
                demo.wait_window()
                demo.settled_shot("start")
                damage(folder, kind)
                demo.key("F5")
                self.assertFatal(demo, text)

    def test_the_box_of_a_missing_effect_file_names_the_folders_searched(self):
        folder = damaged_media("missing")
        self.addCleanup(shutil.rmtree, folder, True)
        # A deep working folder: its path, shortened in the box, keeps the box on the screen.
        deep = os.path.join(folder, "a-folder-with-a-rather-long-name-of-its-own", "and-another-one-below-it")
        os.makedirs(deep)
        demo = self.start("missing-effect-box", cwd=deep, exe=self.program_without_media(), message_boxes=True)
        box = demo.wait_box(ds.ERROR_BOX_TITLE, timeout=20)
        path = os.path.join(self.out_dir(), "missing-effect-box.png")
        g = ds.window_geometry(box)
        ds.run_tool("import", "-window", "root", "-crop",
                    f"{g['Width']}x{g['Height']}+{g['Absolute upper-left X']}+{g['Absolute upper-left Y']}",
                    "+repage", path)
        shot = ds.Shot(path)
        # The call, a blank line, the heading and five folders: nine lines of text, none of them a
        # whole deep path (that alone made the box about 1000 pixels wide).
        rows = ds.text_rows(shot)
        self.assertGreaterEqual(rows, 8, f"the box shows {rows} lines ({path})")
        self.assertLess(shot.width, 800, f"a box as wide as the deep path ({path})")
        ds.run_tool("xdotool", "key", "--window", box, "Return")
        self.assertEqual(demo.wait_exit(timeout=20), 255, demo.stderr())
        self.assertIn(FIND_TEXT, demo.stderr().splitlines())

    def test_message_box_then_exit(self):
        folder = damaged_media("broken")
        self.addCleanup(shutil.rmtree, folder, True)
        demo = self.start("message-box", cwd=folder, message_boxes=True)
        box = demo.wait_box(ds.ERROR_BOX_TITLE, timeout=20)
        # The box holds the program until it is dismissed.
        time.sleep(0.5)
        self.assertIsNone(demo.proc.poll(), "the program ended while its box was up")
        shot_path = os.path.join(self.out_dir(), "dx10-error-box.png")
        ds.run_tool("import", "-window", box, shot_path)
        box_shot = ds.Shot(shot_path)
        self.assertGreater(box_shot.width, 100)
        self.assertIn(COMPILE_TEXT, demo.stderr().splitlines())
        # The call, then the compiler's reason as standard error has it: the pass that does not
        # compile and the line of the file.
        self.assertGreaterEqual(ds.text_rows(box_shot), 3, f"the box shows no reason ({shot_path})")
        self.assertIn("patchworks.fx:", demo.stderr())
        ds.run_tool("xdotool", "key", "--window", box, "Return")
        code = demo.wait_exit(timeout=20)
        self.assertEqual(code, 255, demo.stderr())
        self.assertIsNone(ds.find_window(ds.ERROR_BOX_TITLE, timeout=0.3), "the box is still up")


class TileSetFailures(DemoTestCase):
    def test_a_tile_set_that_cannot_be_read_is_shown_in_a_box_then_ends(self):
        folder = damaged_media("intact")
        self.addCleanup(shutil.rmtree, folder, True)
        demo = self.start("unreadable-tile-set", cwd=folder, message_boxes=True)
        demo.wait_window()
        start = demo.settled_shot("start")
        self.assertGreater(start.width, 0)
        os.remove(os.path.join(folder, "4x4.flat.png"))
        self.click_row(demo, 1024, tileset_row_y(7))
        message = "ImageFormat_PNG::load - cannot open 4x4.flat.png"
        deadline = time.monotonic() + 20
        boxes = []
        while not boxes and time.monotonic() < deadline:
            boxes = [w for w in ds.windows_titled(ds.WINDOW_TITLE) if w != demo.window]
            time.sleep(0.1)
        self.assertTrue(boxes, f"no box captioned {ds.WINDOW_TITLE!r} beside the window; exit code "
                               f"{demo.proc.poll()}; stderr:\n{demo.stderr()}")
        box = boxes[0]
        time.sleep(0.5)
        self.assertIsNone(demo.proc.poll(), "the program ended while its box was up")
        shot_path = os.path.join(self.out_dir(), "tile-set-error-box.png")
        geometry = ds.window_geometry(box)
        crop = "{}x{}+{}+{}".format(geometry["Width"], geometry["Height"], geometry["Absolute upper-left X"],
                                    geometry["Absolute upper-left Y"])
        ds.run_tool("import", "-window", "root", "-crop", crop, "+repage", shot_path)
        box_shot = ds.Shot(shot_path)
        self.assertGreater(box_shot.width, 200, "a box too narrow for the message")
        # The message's text: light pixels on the box's dark face.
        text = box_shot.rgb(0, 0, box_shot.width, box_shot.height // 2)
        light = sum(1 for i in range(0, len(text), 3) if min(text[i:i + 3]) > 180)
        self.assertGreater(light, 100, f"no text in the box ({shot_path})")
        # Standard error is as it was without the box: the message, no line end, once.
        err = demo.stderr()
        self.assertTrue(err.endswith(message), repr(err[-200:]))
        self.assertEqual(err.count(message), 1, err)
        ds.run_tool("xdotool", "key", "--window", box, "Return")
        code = demo.wait_exit(timeout=20)
        self.assertEqual(code, 255, demo.stderr())
        self.assertEqual(demo.stderr(), err, "more on standard error after the box")


def run_plain(args, cwd, env=None, timeout=60):
    """The program with these arguments, to its end: (exit code, standard error)."""
    r = subprocess.run([EXE] + list(args), cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
    return r.returncode, r.stderr.decode("utf-8", "replace")


class CommandLine(DemoTestCase):
    def test_bad_sizes_and_screenshot_names_are_refused_before_any_window(self):
        missing = os.path.join(tempfile.gettempdir(), f"tessarine-no-such-folder-{os.getpid()}")
        for args, text in ((["-width:8193"], "-width needs a whole number from 1 to 8192"),
                           (["-height:16384"], "-height needs a whole number from 1 to 8192"),
                           (["-quitafterframe:2", "-screenshot:frame.jpg"], "must end in .png"),
                           (["-quitafterframe:2", f"-screenshot:{missing}/frame.png"],
                            f"-screenshot:{missing}/frame.png names a folder that does not exist")):
            with self.subTest(args=args):
                started = time.monotonic()
                code, err = run_plain(["-noerrormsgboxes"] + args, MEDIA)
                self.assertEqual(code, 2, err)
                self.assertIn(text, err)
                # Each reads as a command-line error does: the reason first, the usage after it.
                self.assertTrue(err.startswith("DXUT: option -"), err)
                self.assertIn("\nOptions:\n", err)
                self.assertLess(time.monotonic() - started, 5, "refused only after a window and a device")
                self.assertIsNone(ds.find_window(ds.WINDOW_TITLE, timeout=0.2))
        self.assertFalse(os.path.exists(missing), "the missing folder was made")
        # The largest size the device makes is taken.
        path = os.path.join(self.out_dir(), "largest.png")
        code, err = run_plain(["-noerrormsgboxes", "-width:8192", "-height:32", "-quitafterframe:1",
                               f"-screenshot:{path}"], MEDIA)
        self.assertEqual(code, 0, err)
        self.assertEqual((ds.Shot(path).width, ds.Shot(path).height), (8192, 32))

    def test_a_screenshot_that_cannot_be_written_leaves_the_earlier_one_and_no_half_file(self):
        # A file-size limit makes the write fail part-way, as a full disk does; SIGXFSZ ignored, so
        # the write reports EFBIG instead of ending the program.
        folder = tempfile.mkdtemp(prefix="tessarine-shot-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "frame.png")
        earlier = b"an earlier screenshot"
        with open(path, "wb") as f:
            f.write(earlier)

        def small_files():
            import resource
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (16384, resource.RLIM_INFINITY))

        r = subprocess.run([EXE, "-noerrormsgboxes", "-quitafterframe:2", f"-screenshot:{path}"], cwd=MEDIA,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           timeout=60, preexec_fn=small_files)
        err = r.stderr.decode("utf-8", "replace")
        self.assertEqual(r.returncode, 4, err)
        self.assertIn(f"DXUT: cannot write the screenshot {path}: File too large", err)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), earlier, "the earlier screenshot was overwritten")
        self.assertEqual(os.listdir(folder), ["frame.png"], "a half-written file is left")

    def test_without_a_display_it_draws_only_a_counted_number_of_frames(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        started = time.monotonic()
        code, err = run_plain(["-noerrormsgboxes"], MEDIA, env=env, timeout=30)
        self.assertEqual(code, 6, err)
        self.assertIn("there is no display to show the window on", err)
        self.assertLess(time.monotonic() - started, 10)

        path = os.path.join(self.out_dir(), "offscreen.png")
        code, err = run_plain(["-noerrormsgboxes", "-quitafterframe:2", f"-screenshot:{path}"], MEDIA, env=env)
        self.assertEqual(code, 0, err)
        shot = ds.Shot(path)
        self.assertEqual((shot.width, shot.height), (1024, 768))
        self.assertTrue(shot.statistics_line_shown(), "no statistics line in the offscreen frame")
        pipes = ds.image_mean_colour(os.path.join(MEDIA, "4x4.pipes.png"))
        self.assertLess(max(abs(x - y) for x, y in zip(shot.scene_mean_colour(), pipes)), 4,
                        "the offscreen frame does not show Pipes")


class Tracing(DemoTestCase):
    """The program as a graphics programmer debugs it: traced with apitrace on its default start and
    replayed without windows, without GL errors, to the picture the program drew."""

    def test_a_traced_run_replays_without_errors_to_the_same_picture(self):
        if not (shutil.which("apitrace") and shutil.which("glretrace")):
            self.skipTest("apitrace is not installed (scripts/install-deps installs it)")
        out = self.out_dir()
        for name, args in (("hardware", []), ("reference", ["-forceref"])):
            with self.subTest(device=name):
                trace = os.path.join(out, f"{name}.trace")
                shot = os.path.join(out, f"{name}-program.png")
                for path in (trace, shot):
                    if os.path.exists(path):
                        os.remove(path)
                r = subprocess.run(["apitrace", "trace", "-o", trace, EXE, "-noerrormsgboxes", "-quitafterframe:3",
                                    f"-screenshot:{shot}"] + args, cwd=MEDIA, stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=90)
                self.assertEqual(r.returncode, 0, r.stderr)
                info = subprocess.run(["apitrace", "info", trace], capture_output=True, text=True, timeout=30).stdout
                self.assertIn('"FramesCount": 3', info, info)
                self.assertIn("GLX", info, "the default start is not traced through GLX")

                snapshots = os.path.join(out, f"{name}-replay-")
                r = subprocess.run(["glretrace", "--headless", "-s", snapshots, "-S", "frame", trace],
                                   capture_output=True, text=True, timeout=120)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                # glretrace checks glGetError after every call and reports what it finds.
                errors = [line for line in (r.stdout + r.stderr).splitlines()
                          if not line.startswith("Wrote ")
                          and re.search(r"glGetError|GL_INVALID|GL_OUT_OF_MEMORY|\bwarning\b|\berror\b", line)]
                self.assertEqual(errors, [], "GL errors in the replay")
                frames = sorted(f for f in os.listdir(out) if f.startswith(f"{name}-replay-"))
                self.assertEqual(len(frames), 3, frames)
                program, replayed = ds.Shot(shot), ds.Shot(os.path.join(out, frames[-1]))
                self.assertEqual((replayed.width, replayed.height), (1024, 768))
                # Replayed on the machine's default driver; the reference device's picture differs
                # from it by rounding at most.
                d = ds.difference(program, replayed, ds.scene_region(1024, 768))
                self.assertLess(d.mean, REFERENCE_MEAN, f"the replayed last frame against the program's: {d}")
                self.assertLessEqual(d.peak, REFERENCE_PEAK, f"the replayed last frame against the program's: {d}")


class VanishingDragSource(DemoTestCase):
    """Other X clients cannot end the demo: drag sources that speak XDND to its window and vanish
    before it answers cause X errors that are reported on standard error while the demo goes on,
    also after a new device has started SDL's video afresh."""

    def drag_and_vanish(self, demo, *args):
        r = subprocess.run([DRAG_SOURCE, demo.window] + [str(a) for a in args], capture_output=True,
                           text=True, timeout=20)
        self.assertEqual(r.returncode, 0, r.stderr)
        time.sleep(0.5)
        self.assertIsNone(demo.proc.poll(), f"a vanished drag source ({args}) ended the demo: {demo.what_it_did()}")

    def test_vanishing_drag_sources_leave_the_demo_running(self):
        if not DRAG_SOURCE:
            self.skipTest("no --drag-source program given")
        demo = self.start("vanishing-sources")
        demo.wait_window()
        start = demo.settled_shot("start")
        for args in ((1,), (20,), (20, "drop")):
            with self.subTest(sources=args):
                self.drag_and_vanish(demo, *args)
        self.assertIn("X Error of failed request: BadWindow", demo.stderr())
        self.assertIn("X_SendEvent", demo.stderr())
        # Still drawing and still taking input: another tile set shows.
        self.click_row(demo, 1024, tileset_row_y(7))
        flat = demo.settled_shot("flat", changed_from=start)
        # A new device starts SDL's video again, which puts its own handler back.
        demo.park_mouse()
        demo.key("F3")
        demo.wait_device_change(flat)
        self.drag_and_vanish(demo, 20)
        self.close_with_escape(demo)


class MisbehavingDropSources(DemoTestCase):
    """Drops from programs that do not hand over files: text, a web address, a program that never
    answers for its data or ends when asked, a flood of positions, types that do not exist. None
    freezes or ends the demo, and each drop that brought no file says so, in the panel and on
    standard error."""

    def test_a_drop_without_files_says_what_it_held_and_the_demo_goes_on(self):
        if not FILE_DRAG_SOURCE:
            self.skipTest("no --file-drag-source program given")
        folder = tempfile.mkdtemp(prefix="tessarine-e2e-drops-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        notes = os.path.join(folder, "notes.txt")
        with open(notes, "w") as f:
            f.write("hello\n")
        # A picture named "photo": a list naming "photo%00.txt" must not open it.
        photo = os.path.join(folder, "photo")
        r = ds.run_tool("convert", "-size", "160x160", "plasma:fractal", "-seed", "5", "png:" + photo, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        demo = self.start("drops")
        demo.wait_window()
        start = demo.settled_shot("start")
        nothing = "A drop brought nothing: the program it came from did not hand over its files"
        # (mode, argument, what standard error says); a source that does not answer is waited for
        # 5 s before the demo gives up on it.
        steps = (("--text", "hello there", "The drop held text, not files"),
                 ("--raw", "http://example.com/pic.jpg", "The drop held no file the demo can open"),
                 ("--silent", notes, nothing),
                 ("--flood", notes, "notes.txt is not a picture"),
                 ("--die", notes, nothing),
                 # Types whose atoms do not exist are passed over, and the file offered beside them comes.
                 ("--unknown-type", notes, "notes.txt is not a picture"),
                 ("--unknown-in-list", notes, "notes.txt is not a picture"),
                 ("--raw", "file://" + photo + "%00.txt", "A dropped name holds a NUL byte (%00)"),
                 ("--raw", "photo.png", "A dropped item is not a file's full path"))
        for mode, argument, said in steps:
            with self.subTest(mode=mode):
                before = demo.stderr().count(said)
                r = subprocess.run([FILE_DRAG_SOURCE, mode, demo.window, argument], capture_output=True, text=True,
                                   timeout=20)
                self.assertEqual(r.returncode, 0, r.stderr)
                deadline = time.monotonic() + 15
                while demo.stderr().count(said) == before and time.monotonic() < deadline:
                    self.assertIsNone(demo.proc.poll(), f"{mode}: the demo ended: {demo.what_it_did()}")
                    time.sleep(0.2)
                self.assertGreater(demo.stderr().count(said), before, f"{mode}: no word of it: {demo.what_it_did()}")
        self.assertNotIn("4x4.photo.png", demo.stderr(), "the name cut at its NUL byte was opened")
        noted = demo.settled_shot("noted")
        # Still drawing and taking input: another tile set shows.
        self.click_row(demo, 1024, tileset_row_y(7))
        demo.settled_shot("flat", changed_from=noted)
        self.close_with_escape(demo)


class MessageBoxes(DemoTestCase):
    """A box shows the reason itself, and SIGTERM or SIGINT (a session ending, kill, Ctrl+C) end the
    program while a box stands, before the window is made and while it is there; the box goes with
    the program, also when it is killed."""

    def box_text_light_pixels(self, box, label):
        path = os.path.join(self.out_dir(), f"{label}.png")
        g = ds.window_geometry(box)
        ds.run_tool("import", "-window", "root", "-crop",
                    f"{g['Width']}x{g['Height']}+{g['Absolute upper-left X']}+{g['Absolute upper-left Y']}",
                    "+repage", path)
        shot = ds.Shot(path)
        text = shot.rgb(0, 0, shot.width, shot.height // 2)
        return shot, sum(1 for i in range(0, len(text), 3) if min(text[i:i + 3]) > 180)

    def screenshot_into_missing_folder(self, name):
        missing = os.path.join(tempfile.gettempdir(), f"tessarine-no-such-folder-{os.getpid()}")
        self.assertFalse(os.path.exists(missing))
        # Started as a person starts it: without -quitafterframe, which would make the run scripted.
        demo = self.start(name, args=[f"-screenshot:{missing}/frame.png"], message_boxes=True)
        return demo, f"-screenshot:{missing}/frame.png names a folder that does not exist"

    def test_a_missing_screenshot_folder_is_named_in_the_box(self):
        demo, reason = self.screenshot_into_missing_folder("screenshot-folder")
        box = demo.wait_box("Direct3D Window")
        shot, light = self.box_text_light_pixels(box, "screenshot-folder-box")
        # The box is as wide as its one line of text: "no frame was drawn, so -screenshot:... was not
        # written" alone made it about 650 pixels wide, the reason with the folder about 1000.
        self.assertGreater(shot.width, 850, "a box too narrow for the reason")
        self.assertGreater(light, 300, "no text in the box")
        self.assertIn(reason, demo.stderr())
        ds.run_tool("xdotool", "key", "--window", box, "Return")
        self.assertEqual(demo.wait_exit(timeout=20), 2, demo.stderr())
        # One message, the reason: nothing after it about a frame not written.
        self.assertNotIn("no frame was drawn", demo.stderr())

    def test_a_scripted_run_never_waits_on_a_box(self):
        """-quitafterframe scripts a run that nobody watches: boxes on, it still ends at once with
        the reason on standard error and its exit code."""
        missing = os.path.join(tempfile.gettempdir(), f"tessarine-no-such-folder-{os.getpid()}")
        broken = damaged_media("broken")
        self.addCleanup(shutil.rmtree, broken, True)
        for args, cwd, code, text in (
                (["-quitafterframe:2", f"-screenshot:{missing}/frame.png"], MEDIA, 2,
                 f"-screenshot:{missing}/frame.png names a folder that does not exist"),
                (["-forceref", "-quitafterframe:1"], MEDIA, 0, "Switching to the Direct3D 10 reference device"),
                (["-quitafterframe:3"], broken, 255, COMPILE_TEXT)):
            with self.subTest(args=args):
                started = time.monotonic()
                got, err = run_plain(args, cwd, timeout=30)
                self.assertEqual(got, code, err)
                self.assertIn(text, err)
                self.assertLess(time.monotonic() - started, 20, "the run waited")
                for title in ("Direct3D Window", ds.WINDOW_TITLE, ds.ERROR_BOX_TITLE, "Reference device"):
                    self.assertIsNone(ds.find_window(title, timeout=0.1), f"a window {title!r} is left")

    def test_signals_end_the_program_while_a_box_stands(self):
        broken = damaged_media("broken")
        self.addCleanup(shutil.rmtree, broken, True)
        # SIGKILL cannot be caught: the box must go with the program all the same.
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGKILL):
            for when in ("before the window", "with the window"):
                with self.subTest(signal=signal_number.name, box=when):
                    if when == "before the window":
                        demo, _ = self.screenshot_into_missing_folder(f"{signal_number.name}-early")
                        title = "Direct3D Window"
                    else:
                        demo = self.start(f"{signal_number.name}-late", cwd=broken, message_boxes=True)
                        title = ds.ERROR_BOX_TITLE
                    box = demo.wait_box(title)
                    time.sleep(0.3)
                    self.assertIsNone(demo.proc.poll(), "ended before the signal")
                    demo.proc.send_signal(signal_number)
                    code = demo.wait_exit(timeout=5)
                    self.assertEqual(code, -signal_number, f"not ended by {signal_number.name} within "
                                                           f"5 s: {demo.what_it_did()}")
                    if signal_number != signal.SIGKILL:
                        self.assertIn("ended by a signal while a message box was shown", demo.stderr())
                    # SDL shows the box from a child process, which ends with the program.
                    deadline = time.monotonic() + 5
                    while ds.find_window(title, timeout=0.1) and time.monotonic() < deadline:
                        time.sleep(0.1)
                    self.assertIsNone(ds.find_window(title, timeout=0.1), "the box is still up")


def main():
    global EXE, MEDIA, OUT, DRAG_SOURCE, FILE_DRAG_SOURCE
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--media", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--drag-source", help="the vanishing XDND drag source (vanishing_drag_source)")
    parser.add_argument("--file-drag-source", help="the XDND drag source that drops files (file_drag_source)")
    parser.add_argument("--budget", type=int, default=100,
                        help="seconds for the whole run; past them the running test fails and its "
                             "programs are killed (set it below ctest's timeout)")
    args, rest = parser.parse_known_args()
    EXE, MEDIA, OUT = os.path.abspath(args.exe), os.path.abspath(args.media), os.path.abspath(args.out)
    DRAG_SOURCE = args.drag_source and os.path.abspath(args.drag_source)
    FILE_DRAG_SOURCE = args.file_drag_source and os.path.abspath(args.file_drag_source)
    if not os.environ.get("DISPLAY"):
        print("no X display: skipped")
        sys.exit(77)
    missing = ds.missing_tools()
    if missing:
        print("missing " + ", ".join(missing) + ": skipped")
        sys.exit(77)
    os.makedirs(OUT, exist_ok=True)

    # A test that overruns, or ctest's own timeout, fails the running test: its clean-ups then
    # kill the programs it started instead of leaving them on the display.
    def overrun(signum, _frame):
        raise TimeoutError(f"signal {signum}: the e2e run took more than its budget")

    signal.signal(signal.SIGALRM, overrun)
    signal.signal(signal.SIGTERM, overrun)
    signal.alarm(args.budget)
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
