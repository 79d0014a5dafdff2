#!/usr/bin/env bash
# Guiding on the simulated telescope: the real "veskora --simulate"; "RS232 연결",
# "추적시작", the left limb at (70, 120) and the bottom limb at (160, 210) of the webcam
# view, the result box confirmed. The view then shows the Sun with the blue cross of
# limb 1 and the red cross of limb 2, and the simulated box receives a tracking command
# on every frame.
source "$(dirname "$0")/DesktopLib.sh"

PanelLayout
export VESKORA_SIM_RECORD="$work/box.bin"
StartProgram --simulate
panel=$(WaitWindow "Telescope ControlBox")
view=$(WaitWindow Dialog)

ClickControl 1000 "$panel"  # RS232 연결
ClickControl 1034 "$panel"  # 추적시작: frames are processed from now on
SelectLimbs "$view"

# Every frame now sends one command; the link sent nothing before.
WaitFileSize "$work/box.bin" 15 20
[ -z "$(tr -d 'UDLRS' <"$work/box.bin")" ] ||
    Fail "the box received more than commands: $(od -An -c "$work/box.bin")"

# A cross is 60 pixels; rows of the frame count from the bottom, the view's from the top,
# so the crosses centre on (70, 239 - 120) and (160, 239 - 30). The disc is bright at the
# middle of the picture.
CrossesShown() {
    Geometry "$view"
    [ "$(CountColour "$1" '#0000FF' "31x31+$((X + 55))+$((Y + 104))")" -ge 40 ] &&
        [ "$(CountColour "$1" '#FF0000' "31x31+$((X + 145))+$((Y + 194))")" -ge 40 ] &&
        [ "$(CountDark "$1" "40x40+$((X + 140))+$((Y + 99))")" -eq 0 ]
}
WaitScreen tracking CrossesShown

ClickControl 2 "$panel"  # 종료
WaitProgramEnd
