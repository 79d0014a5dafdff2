#!/usr/bin/env bash
# The precise mode in real time: the program started with --guiding-mode precise on a
# simulated mount with gear play and a box that acts 200 ms late. "방향 보정" measures the
# guide rates, then "추적시작" and the two limbs: the corrections end on the panel's own
# timer, and once it has taken hold the left limb stays within a pixel or two for twenty
# seconds of drift, with no box. (STOP on every way out mid-correction is shown by the
# closed-loop test: the simulated box's record here is written every 50 ms and loses the
# bytes of the program's last moment.)
source "$(dirname "$0")/DesktopLib.sh"

PanelLayout
export VESKORA_SIM_RECORD="$work/box.bin"
StartProgram --simulate --guiding-mode precise --sim-backlash 2 --sim-latency 200
panel=$(WaitWindow "Telescope ControlBox")
view=$(WaitWindow Dialog)

ClickControl 1000 "$panel"  # RS232 연결
CalibrateFromMenu "$panel" calibrated
grep -q '^raRate=' veskora.ini || Fail "veskora.ini holds no guide rate: $(cat veskora.ini)"
grep -q '^mode=' veskora.ini && Fail "--guiding-mode wrote the file: $(cat veskora.ini)"

ClickControl 1034 "$panel"  # 추적시작
SelectLimbs "$view"

# The drift moves the picture 0.6 px a second along the columns and 0.3 along the rows:
# the precise mode corrects about once every two seconds on each axis, a command and its
# STOP, so forty more bytes at the box take about twenty seconds. The first photograph
# waits for them too: the mode spends its first second learning the drift, and under load
# the limb clicks take a while, so the limb is only held from then on.
WaitFileSize "$work/box.bin" $(($(stat -c %s "$work/box.bin") + 40)) 60
start=$(HeldLimbColumn "$view" tracking-start)
[ -n "$start" ] || Fail "no disc edge in the view"
WaitFileSize "$work/box.bin" $(($(stat -c %s "$work/box.bin") + 40)) 60
FindWindow veskora 1 >/dev/null && Fail "a box came while tracking"
end=$(HeldLimbColumn "$view" tracking)
echo "limb column: $start, twenty seconds later ${end:-nowhere}"
# Twenty seconds of drift, 12 px, held within a pixel or two (the default step's band
# lets it wander 7). Each column is the middle of five photographs: with gear play and a
# late box one correction can leave the limb a few pixels out for a moment, and once a
# single pair of photographs on a busy machine fell on such moments.
[ -n "$end" ] && [ $((end - start)) -le 2 ] && [ $((start - end)) -le 2 ] ||
    Fail "the limb moved from column $start to ${end:-nowhere}"
grep -q 'S' "$work/box.bin" || Fail "no STOP reached the box"

ClickControl 2 "$panel"  # 종료
WaitProgramEnd
