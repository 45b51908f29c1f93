#!/usr/bin/env bash
# The editor check of scripts/ardour-check: Ardour 7's GUI on a private Xvfb display opens the
# session the headless steps left (a stereo track with the plug-in inserted), the mixer is
# shown, a double-click on the plug-in in the track's processor box opens our editor inside
# Ardour's plug-in window, and xdotool drags the Drive knob up. Ardour saves the session and the
# Drive value it stored is read back.
#
#   tools/ardour/editor.sh WORK SESSION_DIR SESSION_NAME [SCREENSHOT_DIR]
#
# Ardour's configuration goes to $XDG_CONFIG_HOME (set by scripts/ardour-check). Prints
# "PASS|FAIL|SKIP editor...: ..." lines and indented figures; writes its screenshots
# (ardour-editor.png opened, ardour-editor-drag.png after the drag) to WORK, and copies them to SCREENSHOT_DIR when given.
# Exits 0 when every check passed or skipped, 1 otherwise.
set -uo pipefail

work=$1 session_dir=$2 session_name=$3 screenshot_dir=${4:-}
session_file="$session_dir/$session_name.ardour"
log="$work/gui.log"

# Where Ardour 7.3 puts things at its default layout on a 1280 x 1024 screen: the first
# processor of the first mixer strip (relative to Ardour's main window).
readonly kProcessorX=340 kProcessorY=207
# The pictures: from the mixer strip's top left corner to Ardour's plug-in window, moved here.
readonly kStripLeft=262 kStripTop=96 kPluginWindowX=400 kPluginWindowY=110
# Our editor's window and the Drive knob's turning point in it (editor/EditorLayout.cpp: the
# knob's square at 368, 41, 65 pixels wide), and the readout under it (368, 108, 65 x 17).
readonly kEditorName="Kestrum Ardentwerker VST" kEditorWidth=530 kEditorHeight=340
readonly kDriveX=400 kDriveY=73 kReadout=65x17+368+108
# The drag: five moves of 20 pixels up; a knob turns 0.1 % of its range a pixel.
readonly kDragSteps=5 kDragStep=20 kPerPixel=0.001

failed=0
say() { echo "$1 $2: $3"; [[ $1 == FAIL ]] && failed=1; return 0; }
figure() { echo "    $*"; }

for tool in Xvfb xdotool import convert compare; do
    if ! command -v "$tool" >/dev/null; then
        say SKIP editor "$tool is missing; install it: apt-get install xvfb xdotool imagemagick"
        exit 0
    fi
done

# Ardour's first start asks for a few settings and for its audio engine: the marker file of a
# user who has been here before, and the None (Dummy) engine started without asking (the GUI
# hides that engine unless told otherwise).
rate=$(sed -n 's/^<Session [^>]*sample-rate="\([0-9]*\)".*/\1/p' "$session_file")
mkdir -p "$XDG_CONFIG_HOME/ardour7"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="plugin-path-lxvst" value="$LXVST_PATH"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device=""
               output-device="" sample-rate="${rate:-44100}" buffer-size="1024" n-periods="0"
               input-latency="0" output-latency="0" lm-input="" lm-output="" active="1"
               use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# A private display: Xvfb picks a free number and reports it once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
ardour_pid=
# shellcheck disable=SC2317  # run by the trap
stop() {
    [[ -n $ardour_pid ]] && kill "$ardour_pid" 2>/dev/null && wait "$ardour_pid" 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    return 0
}
trap stop EXIT
for ((tries = 0; tries < 200; tries++)); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
number=$(tr -dc 0-9 <"$work/display")
if [[ -z $number ]]; then
    say FAIL editor "Xvfb did not start: $(tr '\n' ' ' <"$work/xvfb.log")"
    exit 1
fi
export DISPLAY=":$number"

# seconds since START (date +%s.%N) to one decimal
since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}'; }

# wait_window PATTERN SECONDS: the first visible window whose name matches, once there is one.
wait_window() {
    local end=$((SECONDS + $2)) id
    while ((SECONDS < end)); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [[ -n $id ]] && { echo "$id"; return 0; }
        kill -0 "$ardour_pid" 2>/dev/null || return 1
        sleep 0.25
    done
    return 1
}

# shot NAME: the whole screen to WORK/NAME.png, named in failure messages.
shot() { import -window root "$work/$1.png" 2>/dev/null; echo "$work/$1.png"; }

# picture NAME: Ardour's plug-in window with our editor and the mixer strip beside it, cut from
# the screen to WORK/NAME.png (a palette PNG: a third of the size, no visible loss).
picture() {
    local wx wy ww wh
    read -r wx wy ww wh < <(geometry "${plugin_window:-$editor}")
    import -window root -crop "$((wx + ww + 12 - kStripLeft))x$((wy + wh + 12 - kStripTop))+$kStripLeft+$kStripTop" \
        +repage -strip -colors 256 "PNG8:$work/$1.png" 2>/dev/null
    pictures+=("$work/$1.png")
}

# geometry ID: X Y WIDTH HEIGHT of a window on the screen.
geometry() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    echo "$X $Y $WIDTH $HEIGHT"
}

# settled ID: waits (up to 10 s) until the window shows more than one colour and the same
# picture twice running.
settled() {
    local last="" now
    for ((tries = 0; tries < 40; tries++)); do
        sleep 0.25
        now=$(import -window "$1" rgb:- 2>/dev/null | md5sum)
        if [[ $now == "$last" ]] &&
            [[ $(import -window "$1" -format '%k' info: 2>/dev/null) -gt 1 ]]; then
            return 0
        fi
        last=$now
    done
    return 1
}

drive_value() { sed -n 's/.*<Controllable name="Drive" [^>]*value="\([^"]*\)" parameter="0".*/\1/p' "$session_file"; }

before=$(drive_value)
[[ -n $before ]] || { say FAIL editor "the session holds no Drive value of the plug-in"; exit 1; }

started=$(date +%s.%N)
ardour -n -a "$session_file" >"$log" 2>&1 &
ardour_pid=$!
if ! main=$(wait_window "^$session_name - Ardour\$" 120); then
    setup=$(xdotool search --onlyvisible --name '^Audio/MIDI Setup$' 2>/dev/null | head -n 1)
    if [[ -n $setup ]]; then
        say FAIL editor "Ardour asks for its audio engine instead of starting None (Dummy): $(shot start)"
    else
        say FAIL editor "Ardour's window for the session did not appear in 120 s ($(shot start)); its log ($log):"
        tail -n 15 "$log" | sed 's/^/    /'
    fi
    exit 1
fi
settled "$main"
figure "Ardour showed the session after $(since "$started") s (display $DISPLAY)"

# The mixer (Alt+M, Ardour's own key), then a double-click on the plug-in in the track's
# processor box: the pointer stays over the main window, which has the focus without a window
# manager.
read -r mx my _ _ < <(geometry "$main")
xdotool mousemove $((mx + 600)) $((my + 400)) sleep 0.2 key alt+m
sleep 1
settled "$main"
px=$((mx + kProcessorX)) py=$((my + kProcessorY))
colour=$(import -window root -crop "1x1+$px+$py" -format '%[fx:int(255*r)] %[fx:int(255*g)]' info: 2>/dev/null)
read -r red green <<<"$colour"
if [[ -z $colour ]] || ((red < green + 25)); then
    say FAIL editor "the mixer shows no plug-in where Ardour 7.3 puts the strip's first processor ($px, $py: rgb $colour, a red entry expected): $(shot mixer)"
    exit 1
fi
clicked=$(date +%s.%N)
xdotool mousemove "$px" "$py" click --repeat 2 --delay 80 1
if ! editor=$(wait_window "^$kEditorName\$" 20); then
    say FAIL editor "a double-click on the plug-in in Ardour's mixer opened no editor window in 20 s: $(shot open)"
    exit 1
fi
opened=$(since "$clicked")
# The pointer off the processor box, where Ardour's tooltip would cover the strip.
xdotool mousemove $((mx + 900)) $((my + 600))
# Ardour's window around ours: moved beside the mixer strip, so that both are in the picture.
plugin_window=$(xdotool search --onlyvisible --name '\[VST\]$' 2>/dev/null | head -n 1)
[[ -n $plugin_window ]] && xdotool windowmove --sync "$plugin_window" "$kPluginWindowX" "$kPluginWindowY" 2>/dev/null
sleep 0.5
if ! settled "$editor"; then
    say FAIL editor "our editor inside Ardour drew nothing steady in 10 s: $(shot drawn)"
    exit 1
fi
read -r ex ey ew eh < <(geometry "$editor")
if ((ew != kEditorWidth || eh != kEditorHeight)); then
    say FAIL "editor open" "our editor's window is $ew x $eh, not $kEditorWidth x $kEditorHeight"
else
    say PASS "editor open" "a double-click on the plug-in in Ardour's mixer showed our $ew x $eh editor in $opened s, drawn, at ($ex, $ey)"
fi
import -window "$editor" -crop "$kReadout" +repage "$work/readout-before.png" 2>/dev/null
pictures=()
picture ardour-editor

# The drag: pressed on Drive, moved up in steps as a hand does, released. The knob holds the
# pointer at the press point, so each step starts from there.
cx=$((ex + kDriveX)) cy=$((ey + kDriveY))
xdotool mousemove "$cx" "$cy" sleep 0.3 mousedown 1 sleep 0.2
held="" moved_pointer=0
for ((step = 0; step < kDragSteps; step++)); do
    xdotool mousemove "$cx" $((cy - kDragStep)) sleep 0.1
    at=$(xdotool getmouselocation | sed 's/^x:\([0-9]*\) y:\([0-9]*\).*/\1,\2/')
    held+=" $at"
    [[ $at == "$cx,$cy" ]] || moved_pointer=1
done
xdotool mouseup 1
sleep 0.5
settled "$editor"
import -window "$editor" -crop "$kReadout" +repage "$work/readout-after.png" 2>/dev/null
redrawn=$(compare -metric AE "$work/readout-before.png" "$work/readout-after.png" null: 2>&1)
figure "pointer during the drag:$held (pressed at $cx,$cy); Drive's readout: $redrawn pixels changed"
picture ardour-editor-drag
if [[ -n $screenshot_dir ]]; then
    cp "${pictures[@]}" "$screenshot_dir/"
    figure "screenshots (opened, after the drag) in $screenshot_dir: ${pictures[*]##*/}"
else
    figure "screenshots (opened, after the drag): ${pictures[*]}"
fi

# What Ardour holds: the session saved (Ctrl+S over the main window) and its Drive read back.
saved_before=$(stat -c %y "$session_file") saved=0
xdotool windowfocus --sync "$main" 2>/dev/null
xdotool mousemove $((mx + 900)) $((my + 600)) sleep 0.2 key ctrl+s
for ((tries = 0; tries < 40; tries++)); do
    sleep 0.25
    [[ $(stat -c %y "$session_file") != "$saved_before" ]] && { saved=1; break; }
done
sleep 0.5
after=$(drive_value)
pixels=$((kDragSteps * kDragStep))
read -r moved want ok < <(awk -v a="$before" -v b="$after" -v p="$pixels" -v s="$kPerPixel" 'BEGIN {
    d = b - a; w = p * s; printf "%+.6f %+.6f %d\n", d, w, (b != "" && d - w < 1e-4 && w - d < 1e-4) }')
if ((!saved)) || [[ -z $after ]]; then
    say FAIL "editor drag" "Ctrl+S over Ardour's window saved no session with a Drive value in 10 s ($(shot save))"
elif ((ok && !moved_pointer)) && [[ $redrawn != 0 ]]; then
    say PASS "editor drag" "a $pixels-pixel drag up on Drive in our editor moved the Drive Ardour saved from $before to $after ($moved, expected $want: $kPerPixel a pixel); the pointer held at the press point, the readout redrew"
else
    say FAIL "editor drag" "a $pixels-pixel drag up on Drive: Ardour saved Drive $after (was $before, moved $moved, expected $want); pointer at$held, pressed at $cx,$cy; readout pixels changed: $redrawn ($(shot drag))"
fi
# Ardour's idle calls drive the editor on its GUI thread: the fallback thread, which says so
# when it takes over, never ran.
if grep -q "sends no effEditIdle" "$log"; then
    say FAIL "editor thread" "Ardour sent no effEditIdle: our editor ran on a thread of its own ($log)"
else
    say PASS "editor thread" "Ardour's effEditIdle calls drove our editor (its fallback thread never took over)"
fi

# Quitting with the editor open, as a user does: Ardour closes it and unloads the plug-in.
quit_at=$(date +%s.%N)
xdotool key ctrl+q
for ((tries = 0; tries < 120; tries++)); do
    kill -0 "$ardour_pid" 2>/dev/null || break
    sleep 0.25
done
if kill -0 "$ardour_pid" 2>/dev/null; then
    say FAIL "editor quit" "Ardour still runs 30 s after Ctrl+Q with our editor open: $(shot quit)"
else
    wait "$ardour_pid"
    status=$?
    ardour_pid=
    if ((status >= 128)); then
        say FAIL "editor quit" "Ardour ended on signal $((status - 128)) after Ctrl+Q with our editor open; its log: $log"
    else
        say PASS "editor quit" "Ardour quit with our editor open in $(since "$quit_at") s, status $status"
    fi
fi
exit "$failed"
