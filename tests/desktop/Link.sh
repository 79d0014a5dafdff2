#!/usr/bin/env bash
# The link by hand: with COM1 on a line this script holds, "RS232 연결", "Mouse", then a
# press and a release on "DEC-" put exactly DEC- ("L") and STOP ("S") on the wire, and
# the exit adds nothing after STOP.
source "$(dirname "$0")/DesktopLib.sh"

PanelLayout
"$tool" line "$work/line.bin" >"$work/line.path" &
line=$!
pids+=("$line")
WaitFileSize "$work/line.path" 2
VESKORA_COM1=$(cat "$work/line.path")
export VESKORA_COM1

StartProgram
box=$(WaitWindow veskora)  # no camera
ConfirmBox "$box"
panel=$(WaitWindow "Telescope ControlBox")
ClickControl 1000 "$panel"  # RS232 연결
ClickControl 1018 "$panel"  # Mouse
ControlRect 1006 "$panel"   # DEC-
xdotool mousemove --sync $((CX + CW / 2)) $((CY + CH / 2)) mousedown 1
WaitFileSize "$work/line.bin" 1
xdotool mouseup 1
WaitFileSize "$work/line.bin" 2
Screenshot panel
ClickControl 2 "$panel"  # 종료
WaitProgramEnd
kill "$line"
wait "$line" || Fail "the line recorder failed"
printf 'LS' | cmp - "$work/line.bin" || Fail "the wire holds $(od -An -tx1 "$work/line.bin")"
