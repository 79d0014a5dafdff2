#!/usr/bin/env bash
# "방향 보정" on the simulated camera turned by a quarter ("--sim-rotation 90"): while it
# runs, the state line under the picture shows it (light green: the panel is driving)
# and is photographed; its result, kept in the events file with every box, reads the
# camera's angle as 90° and says it was saved and what comes next.
source "$(dirname "$0")/DesktopLib.sh"

PanelLayout
StartProgram --simulate --sim-rotation 90 --log-dir "$work/logs"
panel=$(WaitWindow "Telescope ControlBox")
view=$(WaitWindow Dialog)
ClickControl 1000 "$panel"  # RS232 연결

Geometry "$view"
strip="$((WIDTH - 4))x12+$((X + 2))+$((Y + 244))"
StateLineActive() {
    [ "$(CountColour "$1" '#D8F0D8' "$strip")" -ge 100 ]
}

Geometry "$panel"
xdotool mousemove --sync $((X + 4)) $((Y + 4)) click 3
sleep 0.5
xdotool key Down Return  # 방향 보정, the menu's first item
WaitScreen calibrating StateLineActive 10
box=$(FindWindow veskora 60) || Fail "no calibration result within a minute"
Screenshot result
ConfirmBox "$box"

events="$work/logs/Veskora_Events_$(date +%F).txt"
grep -q "카메라 각도 90°" "$events" || Fail "the result does not read 90°: $(cat "$events")"
grep -q "저장했습니다. 추적시작을 누르고 두 림을 클릭하십시오." "$events" ||
    Fail "the result does not say what comes next: $(cat "$events")"

ClickControl 2 "$panel"  # 종료
WaitProgramEnd
