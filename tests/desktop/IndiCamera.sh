#!/usr/bin/env bash
# An INDI camera as an observer takes it up: with Debian's CCD simulator on an indiserver
# (its noise raised so that the picture is more than black), the program started with no
# camera at all opens "화면설정" anyway; its "INDI 카메라..." opens a window offering this
# machine's server, whose "찾기" lists the simulator and whose "확인" puts "INDI: CCD
# Simulator @ localhost:7624" in the chooser, selected; the chooser's "OK" shows the
# simulator's live picture in the webcam view and keeps the camera in veskora.ini; started
# again, the program shows the kept camera's live picture.
source "$(dirname "$0")/DesktopLib.sh"
source "$(dirname "$0")/DesktopIndiLib.sh"

device="CCD Simulator"
target="localhost:$indiPort/$device"

PanelLayout
StartIndiServer "$device" indi_simulator_ccd
IndiSet "$device.SIMULATOR_SETTINGS.SIM_NOISE=5000"
WaitIndiNumber "$device.SIMULATOR_SETTINGS.SIM_NOISE" 5000

# The picture's region and its top quarter on the screen, set by LivePicture; the first
# look at the picture.
picture= band= first=

# The top quarter of the picture in screenshot $1 is not flat (a blank picture is, and so
# is the no-camera notice above its text).
Structured() {
    [ "$(convert "$1" -crop "$band" +repage -colorspace gray \
            -format '%[fx:round(1000 * standard_deviation)]' info:)" -ge 5 ]
}

# Screenshot $1 is structured and its picture differs from the first look's (compare's
# status 1; 2 would be its own failure).
Changed() {
    Structured "$1" || return 1
    local status=0
    compare -metric AE -crop "$picture" "$first" "$1" null: 2>/dev/null || status=$?
    [ $status -eq 1 ]
}

# The view $1 shows a live picture, photographed as $2: structured, and changing from one
# look to the next (a single frame kept does not).
LivePicture() {
    Geometry "$1"
    # The view's window may be narrower than the picture.
    local width=$((WIDTH < 320 ? WIDTH : 320))
    picture="${width}x240+$X+$Y"
    band="${width}x60+$X+$Y"
    first="$work/$2-first.png"
    WaitScreen "$2" Structured 15
    cp "$artifacts/$testName-$2.png" "$first"
    WaitScreen "$2" Changed 10
}

StartProgram --log-dir "$work/logs"
box=$(WaitWindow veskora)  # no camera
ConfirmBox "$box"
panel=$(WaitWindow "Telescope ControlBox")
view=$(WaitWindow Dialog)

ClickControl 1030 "$panel"  # 화면설정
chooser=$(WaitWindow "Video Format")
# The chooser opens over the view; moved beside it, both are seen.
Geometry "$view"
xdotool windowmove --sync "$chooser" $((X + WIDTH + 10)) "$Y"
xdotool windowfocus --sync "$chooser"
# With no camera listed, focus starts on "INDI 카메라...".
xdotool key space
camera=$(WaitWindow "INDI 카메라")
# Under the view, beside the chooser.
xdotool windowmove --sync "$camera" "$X" $((Y + HEIGHT + 40))
xdotool windowfocus --sync "$camera"
# Focus starts on the server, offered as localhost:7624; Tab goes on to "찾기". "확인" is
# refused until the search has put the simulator in the device list: Return is pressed
# until the window takes it.
xdotool key Tab space
deadline=$((SECONDS + 15))
while "$tool" shown "$camera"; do
    [ $SECONDS -lt $deadline ] || Fail "\"INDI 카메라\" found no camera to take"
    sleep 0.5
    Screenshot camera-window
    xdotool key Return
done
Screenshot chooser
xdotool windowfocus --sync "$chooser"
xdotool key Return  # OK
WaitWindowGone "$chooser"
LivePicture "$view" picture
grep -qxF "id=indi:$target" veskora.ini || Fail "veskora.ini does not keep the INDI camera: $(cat veskora.ini)"
ClickControl 2 "$panel"  # 종료
WaitProgramEnd

StartProgram --log-dir "$work/logs"
panel=$(WaitWindow "Telescope ControlBox")
view=$(WaitWindow Dialog)
LivePicture "$view" kept
WaitEvent "INDI 카메라 $target에서 프레임을 받습니다"
ClickControl 2 "$panel"  # 종료
WaitProgramEnd
