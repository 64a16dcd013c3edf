# The GL calls of one steady frame of the real program, counted from an apitrace trace: the
# square, the panel and the statistics line in at most LIMIT calls, so that state set again on
# every frame, or queried back, cannot creep back in.
#
#   frame_calls_test.py --exe build/app/tessarine --media media [--limit 36]
#
# Exits 77 (skipped) without a display or without apitrace.
import argparse
import collections
import os
import shutil
import subprocess
import sys
import tempfile

FRAMES = 8    # the program quits after this frame
STEADY = 4    # frames from this one on are steady: the first ones compile and upload
# The default start ("Interpolation", "Pipes", the comparison off): 3 clears, the square's draw,
# the panel as one list (one upload, a draw for each of the lists' clip boxes and around them),
# the statistics line as another, and the binds and enables between them.
LIMIT = 36


def frames_of(dump):
    """The calls of each frame of a trace dump, a frame ending at its buffer swap."""
    frames, calls = [], []
    for line in dump.splitlines():
        name = line.split("(", 1)[0].strip()
        if not name:
            continue
        if "SwapBuffers" in name:
            frames.append(calls)
            calls = []
        else:
            calls.append(name)
    return frames


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--media", required=True)
    parser.add_argument("--limit", type=int, default=LIMIT)
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    if not os.environ.get("DISPLAY") or shutil.which("apitrace") is None:
        print("skipped: needs an X display and apitrace")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "frames.trace")
        env = dict(os.environ)
        # apitrace follows GLX; its EGL wrapper does not run under libepoxy here.
        env["SDL_VIDEO_X11_FORCE_EGL"] = "0"
        run = subprocess.run(["apitrace", "trace", "--api", "gl", "-o", trace, exe,
                              "-quitafterframe:%d" % FRAMES, "-noerrormsgboxes"],
                             cwd=args.media, env=env, capture_output=True, text=True, timeout=120)
        if run.returncode != 0 or not os.path.exists(trace):
            print("the traced run failed (exit %d):\n%s" % (run.returncode, run.stderr))
            return 1
        dump = subprocess.run(["apitrace", "dump", "--call-nos=no", trace], capture_output=True,
                              text=True, timeout=120).stdout
    frames = frames_of(dump)
    if len(frames) < FRAMES:
        print("the trace holds %d frames, not %d" % (len(frames), FRAMES))
        return 1
    print("GL calls per frame:", [len(f) for f in frames])
    failed = False
    for number, calls in enumerate(frames[STEADY - 1:FRAMES], STEADY):
        if len(calls) > args.limit:
            failed = True
            counts = collections.Counter(calls).most_common()
            print("frame %d makes %d GL calls, more than %d:" % (number, len(calls), args.limit))
            for name, n in counts:
                print("  %4d %s" % (n, name))
            break
    for calls in frames[STEADY - 1:FRAMES]:
        # Nothing in a steady frame asks GL for state it set itself.
        queries = [c for c in calls if c.startswith(("glGet", "glIsEnabled"))]
        if queries:
            failed = True
            print("a steady frame queries state:", sorted(set(queries)))
            break
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
