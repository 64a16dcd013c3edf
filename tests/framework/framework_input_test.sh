#!/usr/bin/env bash
# Drives the framework client with real X input (xdotool) and checks, from the client's log, that
# the mouse callback sees each mouse message before the message callback, that list rows, hot keys
# and Escape do what they should, that F3 really switches to softpipe and back, and that the window
# shows the clear colour, the text and the controls (its screenshot is kept as framework_input.png).
set -euo pipefail
client=$1
out=${2:-$PWD}
[[ -n "${DISPLAY:-}" ]] || { echo "no X display: skipped"; exit 77; }
for tool in xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done

log=$(mktemp)
# Only X11: SDL would otherwise fall back to its offscreen driver when the X server refuses the
# connection, and the client would run on without a window.
SDL_VIDEODRIVER=x11 "$client" -noerrormsgboxes >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$log"' EXIT

fail() { echo "FAILED: $*"; echo "--- client log"; cat "$log"; exit 1; }
# Waits until the log has a line matching the pattern (extended regex), up to 20 seconds.
expect_line() {
    for _ in $(seq 200); do grep -Eq -- "$1" "$log" && return 0; sleep 0.1; done
    fail "no line matching '$1'"
}
# Line number of the first line matching, after line $2.
line_of() { awk -v from="$2" -v re="$1" 'NR > from && $0 ~ re { print NR; exit }' "$log"; }
# Sets win to the client's mapped window (import on a window not yet mapped stalls the server).
window() {
    for _ in $(seq 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            status=0
            wait "$pid" || status=$?
            fail "no client window: the client ended with exit code $status"
        fi
        w=$(xdotool search --onlyvisible --pid "$pid" --name "Framework client" 2>/dev/null | tail -1 || true)
        [[ -n "$w" ]] && { win=$w; return 0; }
        sleep 0.1
    done
    fail "no client window within 10 s; the client is still running"
}

expect_line '^resized 1024x768'
window

# A click on the last tile-set row (the list reaches below the dialog's 170 pixels): the mouse
# callback first, then the message, then selection and end of selection with the row's item.
xdotool mousemove --window "$win" 920 405 click 1
expect_line '^event selection-end 6 4x4.flat.png'
m=$(line_of '^mouse 1 0 0 0 920 405$' 0)
w=$(line_of '^message 0x0201 1 920 405$' 0)
s=$(line_of '^event selection 6 4x4.flat.png$' 0)
[[ -n "$m" && -n "$w" && -n "$s" && $m -lt $w && $w -lt $s ]] || fail "mouse ($m), message ($w), selection ($s) out of order"

# A double click on "Packing" reports the double click.
xdotool mousemove --window "$win" 920 199 click --repeat 2 --delay 60 1
expect_line '^event double-click 5 RenderPackedTileMap'

# F5 is the hot key of button 4, also while a list has the focus.
xdotool key F5
expect_line '^event clicked 4 none'

# A drag that leaves the window keeps reporting, with negative positions.
xdotool mousemove --window "$win" 300 300 mousedown 1 mousemove --window "$win" 5 5 mousemove 0 0 mouseup 1
expect_line '^mouse 1 0 0 0 -[0-9]+ -[0-9]+$'
expect_line '^message 0x0202 0 -[0-9]+ -[0-9]+$'

# The window shows the clear colour, the yellow statistics line and the controls.
sleep 0.5
import -window "$win" "$out/framework_input.png"
pixel() { convert "$out/framework_input.png" -format "%[fx:int(255*u.r)],%[fx:int(255*u.g)],%[fx:int(255*u.b)]" -crop "1x1+$1+$2" info:; }
[[ $(pixel 500 500) == "63,127,191" || $(pixel 500 500) == "64,128,191" ]] || fail "background is $(pixel 500 500)"
yellow=$(convert "$out/framework_input.png" -crop 600x15+0+0 -fx '(r>0.8 && g>0.8 && b<0.3) ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:)
((yellow > 200)) || fail "only $yellow yellow pixels in the statistics line"
[[ $(pixel 950 21) != "$(pixel 500 500)" ]] || fail "no button drawn at (950, 21)"

# F3 is the hot key of "Toggle REF (F3)": a softpipe device in a new window, and back. Keys go to
# the window under the pointer (there is no window manager to give the focus).
xdotool mousemove --window "$win" 500 500
xdotool key F3
expect_line '^created 1024x768 softpipe$'
sleep 0.5
window
xdotool mousemove --window "$win" 500 500
xdotool key F3
expect_line '^changing HAL windowed' # the second one
[[ $(grep -c '^created 1024x768 llvmpipe' "$log") -ge 2 ]] || { sleep 2; [[ $(grep -c '^created 1024x768 llvmpipe' "$log") -ge 2 ]] || fail "no hardware device after the second F3"; }
r1=$(line_of '^releasing$' "$(line_of '^event clicked 2' 0)")
d1=$(line_of '^destroyed$' "$r1")
c1=$(line_of '^changing REF windowed$' "$d1")
n1=$(line_of '^created 1024x768 softpipe$' "$c1")
z1=$(line_of '^resized 1024x768$' "$n1")
[[ -n "$z1" ]] || fail "REF toggle callbacks out of order"

# Escape closes the window through WM_CLOSE; the program ends normally.
sleep 0.5
window
xdotool mousemove --window "$win" 500 500
xdotool key Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid" && code=0 || code=$?
[[ $code == 0 ]] || fail "exit code $code"
grep -q '^message 0x0010 ' "$log" || fail "no WM_CLOSE"
tail -1 "$log" | grep -q '^exit 0$' || fail "no clean exit"
# An error box is a real SDL message box: it waits until someone presses Return on it.
FRAMEWORK_CLIENT_BOX="the box text" "$client" >"$log" 2>&1 &
pid=$!
box=""
for _ in $(seq 100); do
    box=$(xwininfo -name "Framework client box" 2>/dev/null | awk '/Window id:/ { print $4 }' || true)
    [[ -n "$box" ]] && break
    sleep 0.1
done
[[ -n "$box" ]] || fail "no message box appeared"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the program did not wait for the box"
grep -q '^Framework client box: the box text$' "$log" || fail "the box text is not on standard error"
xdotool key --window "$box" Return 2>/dev/null
wait "$pid" || fail "exit code $? after the box"
grep -q '^box returned 1$' "$log" || fail "MessageBoxA did not return IDOK"

# The reference-device warning is a box too, before the device exists, in an interactive start;
# after it, softpipe draws.
SDL_VIDEODRIVER=x11 "$client" -forceref >"$log" 2>&1 &
pid=$!
box=""
for _ in $(seq 100); do
    box=$(xwininfo -name "Reference device" 2>/dev/null | awk '/Window id:/ { print $4 }' || true)
    [[ -n "$box" ]] && break
    sleep 0.1
done
[[ -n "$box" ]] || fail "no reference-device warning"
grep -q '^created' "$log" && fail "the device was made before the warning was dismissed"
xdotool key --window "$box" Return 2>/dev/null
expect_line '^created 1024x768 softpipe$'
window
xdotool mousemove --window "$win" 500 500
xdotool key Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid" || fail "exit code $? after the warning"

# A run scripted with -quitafterframe waits on no box: the warning goes to standard error alone.
timeout 60 "$client" -forceref -quitafterframe:2 >"$log" 2>&1 || fail "exit code $? of a scripted run on softpipe"
grep -q '^Reference device: Switching to the Direct3D 10 reference device' "$log" || fail "the warning is not on standard error"
grep -q '^created 1024x768 softpipe$' "$log" || fail "no softpipe device in a scripted run"
echo "framework input test passed"
