#!/usr/bin/env bash
# Start and close in an empty folder with no camera: the box "웹캠 연결실패", then the
# control panel with its status log in Hangul beside the webcam view, whose picture area
# says that no camera was found and where to choose one. Escape, the
# close box and "종료" each end the program after it wrote the settings file with the
# defaults.
source "$(dirname "$0")/DesktopLib.sh"

# The defaults, byte for byte: the five command strings, the baud rate, the port name.
printf '\x52\x00\x44\x00\x55\x00\x4C\x00\x53\x00\x30\x39\x36\x30\x30\x00\x43\x4F\x4D\x31\x00' \
    >"$work/expected.inf"
PanelLayout

# The status log holds "통신상태창입니다." drawn as text, and the view's picture area the
# notice: light text on a dark ground.
PanelShown() {
    ControlRect 1004 "$panel"
    local dark picture
    dark=$(CountDark "$1" "${CW}x${CH}+${CX}+${CY}")
    Geometry "$view"
    picture="320x240+${X}+${Y}"
    [ "$dark" -ge 100 ] && [ "$(CountColour "$1" '#303030' "$picture")" -ge 60000 ] &&
        [ "$(CountDark "$1" "$picture")" -le $((320 * 240 - 300)) ]
}

# The box shows its text.
BoxShown() {
    Geometry "$box"
    [ "$(CountDark "$1" "${WIDTH}x${HEIGHT}+${X}+${Y}")" -ge 20 ]
}

for way in escape close-box exit-button; do
    mkdir "$work/$way"
    cd "$work/$way"
    StartProgram
    box=$(WaitWindow veskora)
    [ $way = escape ] && WaitScreen no-webcam BoxShown
    ConfirmBox "$box"
    panel=$(WaitWindow "Telescope ControlBox")
    view=$(WaitWindow Dialog)
    [ $way = escape ] && WaitScreen panel PanelShown
    case $way in
    # Sent to the window itself: with no window manager nothing has the focus.
    escape) xdotool key --window "$panel" Escape 2>/dev/null || true ;;
    close-box) "$tool" close "$panel" ;;
    exit-button) ClickControl 2 "$panel" ;;
    esac
    WaitProgramEnd
    cmp "$work/expected.inf" veskora.inf || Fail "$way: veskora.inf is not the defaults"
done
