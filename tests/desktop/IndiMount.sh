#!/usr/bin/env bash
# An INDI mount guided by hand, as an observer sets it up: with Debian's telescope simulator
# on an indiserver (connected, tracking, pointing at declination +10), "장치 설정" from the
# right-click menu takes INDI and the target typed in, "RS232 연결" joins the mount, "RA+"
# held in Mouse mode raises the simulator's right ascension, its release (STOP) leaves both
# motion switches off and the pointing still, and after "종료" the mount stays stopped and
# veskora.ini keeps the target.
source "$(dirname "$0")/DesktopLib.sh"
source "$(dirname "$0")/DesktopIndiLib.sh"

device="Telescope Simulator"
coordinates="$device.EQUATORIAL_EOD_COORD"
target="localhost:$indiPort/$device"

PanelLayout
StartTrackingMount "$device"

StartProgram --log-dir "$work/logs"
box=$(WaitWindow veskora)  # no camera
ConfirmBox "$box"
panel=$(WaitWindow "Telescope ControlBox")

# "장치 설정" is the sixth item of the panel's right-click menu.
Geometry "$panel"
xdotool mousemove --sync $((X + 4)) $((Y + 4)) click 3
sleep 0.5
xdotool key Down Down Down Down Down Down Return
settings=$(WaitWindow "장치 설정")
# Focus starts on the chosen target, the control box: Down chooses INDI, Tab goes on to
# its target.
xdotool windowfocus --sync "$settings"
xdotool key Down Tab ctrl+a
xdotool type --delay 20 "$target"
Screenshot mount-settings
xdotool key Return
WaitWindowGone "$settings"

ClickControl 1000 "$panel"  # RS232 연결
WaitEvent "INDI 가대 $target에 연결되었습니다."
ClickControl 1018 "$panel"  # Mouse
HoldsStill "$device" "before RA+"

start=$(IndiValue "$coordinates.RA")
ControlRect 1007 "$panel"  # RA+
xdotool mousemove --sync $((CX + CW / 2)) $((CY + CH / 2)) mousedown 1
deadline=$((SECONDS + 10))
until awk -v a="$start" -v b="$(IndiValue "$coordinates.RA")" 'BEGIN { exit !(b - a > 1e-4) }'; do
    [ $SECONDS -lt $deadline ] || Fail "RA+ held: the right ascension stayed near $start hours"
    sleep 0.2
done
Screenshot moving
xdotool mouseup 1  # STOP
MotionsOff "$device"
HoldsStill "$device" "after STOP"
Screenshot stopped

ClickControl 2 "$panel"  # 종료
WaitProgramEnd
MotionsOff "$device"
HoldsStill "$device" "after 종료"
grep -qx "target=indi" veskora.ini && grep -qxF "indi=$target" veskora.ini ||
    Fail "veskora.ini does not keep the INDI target: $(cat veskora.ini)"
