#!/usr/bin/env bash
# What the operator sees around the panel, on the real "veskora --simulate --graph":
# "추적 그래프" opens beside the panel and the webcam view, over neither; the state line
# under the picture; a status-log line written during default tracking ("녹화" from the
# right-click menu) is still in the events file after the box's replies have rewritten
# the status log; F2 with the graph focused ends tracking, STOP reaches the box, and the
# summary is in the events file; Escape in the graph closes the graph only.
source "$(dirname "$0")/DesktopLib.sh"

PanelLayout
export VESKORA_SIM_RECORD="$work/box.bin"
StartProgram --simulate --graph --log-dir "$work/logs"
panel=$(WaitWindow "Telescope ControlBox")
view=$(WaitWindow Dialog)
graph=$(WaitWindow "추적 그래프")

# Sets LEFT TOP RIGHT BOTTOM of window $1 (right and bottom excluded).
Bounds() {
    Geometry "$1"
    LEFT=$X TOP=$Y RIGHT=$((X + WIDTH)) BOTTOM=$((Y + HEIGHT))
}
Overlap() {  # windows $1 and $2 share a pixel
    Bounds "$1"
    local l=$LEFT t=$TOP r=$RIGHT b=$BOTTOM
    Bounds "$2"
    [ "$l" -lt "$RIGHT" ] && [ "$LEFT" -lt "$r" ] && [ "$t" -lt "$BOTTOM" ] && [ "$TOP" -lt "$b" ]
}
! Overlap "$graph" "$panel" || Fail "the graph lies over the panel"
! Overlap "$graph" "$view" || Fail "the graph lies over the webcam view"
Screenshot start

# The state line's strip below the picture, in the view's client pixels.
Geometry "$view"
strip="$((WIDTH - 4))x12+$((X + 2))+$((Y + 244))"
StateLineActive() {  # the strip's light green: guiding runs
    [ "$(CountColour "$1" '#D8F0D8' "$strip")" -ge 100 ]
}

ClickControl 1000 "$panel"  # RS232 연결
ClickControl 1034 "$panel"  # 추적시작
SelectLimbs "$view"
WaitFileSize "$work/box.bin" 15 20
WaitScreen tracking StateLineActive

# "녹화" is the fourth item of the panel's right-click menu.
Geometry "$panel"
xdotool mousemove --sync $((X + 4)) $((Y + 4)) click 3
sleep 0.5
xdotool key Down Down Down Down Return
events="$work/logs/Veskora_Events_$(date +%F).txt"
deadline=$((SECONDS + 10))
until grep -q "녹화를 시작합니다: " "$events" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || Fail "no recording line in the events file"
    sleep 0.2
done
# The box answers every frame's command, so the status log has long been rewritten.
sleep 3
size=$(stat -c %s "$work/box.bin")
WaitFileSize "$work/box.bin" $((size + 10))
grep -q "녹화를 시작합니다: " "$events" || Fail "the recording line left the events file"
Screenshot recording

# F2 with the graph focused: tracking ends, STOP is the last command the box hears.
xdotool windowfocus --sync "$graph"
xdotool key F2
deadline=$((SECONDS + 10))
until grep -q "추적 요약: " "$events" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || Fail "no summary in the events file after F2 in the graph"
    sleep 0.2
done
grep -q "STOP 키: 정지 명령을 보냈습니다." "$events" || Fail "F2 in the graph sent no STOP"
# What was sent before the key may still be on its way to the box.
sleep 1
size=$(stat -c %s "$work/box.bin")
sleep 1
[ "$(stat -c %s "$work/box.bin")" -eq "$size" ] || Fail "commands went on after F2: $(tail -c 40 "$work/box.bin") $(cat "$events")"
[ "$(tail -c 1 "$work/box.bin")" = S ] || Fail "the box did not hear STOP last"
Screenshot stopped

# Escape closes the graph, not the program.
xdotool windowfocus --sync "$graph"
xdotool key Escape
WaitWindowGone "$graph"
kill -0 "$program" 2>/dev/null || Fail "Escape in the graph ended the program"
"$tool" shown "$panel" || Fail "Escape in the graph closed the panel"

ClickControl 2 "$panel"  # 종료
WaitProgramEnd
grep -q "^windows/graph=\|^graph=" veskora.ini || Fail "the graph's place was not kept: $(cat veskora.ini)"
