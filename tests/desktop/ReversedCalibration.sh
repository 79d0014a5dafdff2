#!/usr/bin/env bash
# A camera behind a star diagonal: the simulated picture is mirrored, so RA+ moves it the
# other way from what the tracker assumes. "RS232 연결", then "방향 보정" from the panel's
# right-click menu: the result box says what it found and veskora.ini keeps RA reversed.
# Then "추적시작" and the two limbs as in the plain tracking test: with the directions
# found, twenty seconds of the simulated drift later the left limb is still where it
# was clicked, and no runaway box came.
source "$(dirname "$0")/DesktopLib.sh"

PanelLayout
export VESKORA_SIM_RECORD="$work/box.bin"
StartProgram --simulate --sim-mirror
panel=$(WaitWindow "Telescope ControlBox")
view=$(WaitWindow Dialog)

ClickControl 1000 "$panel"  # RS232 연결
CalibrateFromMenu "$panel" calibrated
grep -q '^directions="RA-,DEC+"' veskora.ini || Fail "veskora.ini holds: $(cat veskora.ini)"

ClickControl 1034 "$panel"  # 추적시작
SelectLimbs "$view"

start=$(LimbColumn "$view" tracking-start)
[ -n "$start" ] || Fail "no disc edge in the view"

# The simulated drift moves the picture 0.6 px a second along the columns, 12 px in the
# twenty seconds that 300 more commands take (every frame sends one). Held, the edge
# stays within the tracker's band: no correction below 4 px, a correction begun at 4
# carried a pixel on by the box's delay, and the screenshot's edge read to a pixel.
WaitFileSize "$work/box.bin" $(($(stat -c %s "$work/box.bin") + 300)) 60
FindWindow veskora 1 >/dev/null && Fail "a box came while tracking (the runaway guard?)"
end=$(LimbColumn "$view" tracking)
[ -n "$end" ] && [ $((end - start)) -le 6 ] && [ $((start - end)) -le 6 ] ||
    Fail "the limb moved from column $start to ${end:-nowhere}"
grep -q '[RD]' "$work/box.bin" || Fail "no RA correction reached the box"

ClickControl 2 "$panel"  # 종료
WaitProgramEnd
