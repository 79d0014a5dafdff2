#!/usr/bin/env bash
# An INDI mount left stopped when the program is ended from outside with an axis running.
# With Debian's telescope simulator on an indiserver, each row of the table starts the
# program with --indi, clicks "RS232 연결", holds "RA+" down in Mouse mode (pressed, never
# released) until the simulator's right ascension moves, then sends the row's signal:
# SIGTERM closes the panel (status 0), SIGQUIT sends the abort prepared at connection and
# dies of the signal; either way the mount answers an abort, both motion switches go off and
# the right ascension holds still. SIGKILL runs nothing of the program: the axis keeps
# running, which shows these checks can fail.
source "$(dirname "$0")/DesktopLib.sh"
source "$(dirname "$0")/DesktopIndiLib.sh"
ulimit -c 0

device="Telescope Simulator"
coordinates="$device.EQUATORIAL_EOD_COORD"
target="localhost:$indiPort/$device"

# signal, the exit status the shell reports, whether the abort reaches the mount
cases=(
    "TERM 0 reaches"
    "QUIT 131 reaches"
    "KILL 137 misses"
)

PanelLayout
ProgramSignalsAtDefault

# Fails naming $1 unless the right ascension keeps moving over a second.
KeepsMoving() {
    RaDrift "$device"
    awk -v d="$raDrift" 'BEGIN { exit !(d > 1e-6) }' || Fail "$1: the right ascension stopped"
}

RunCase() {
    local signal=$1 expectedStatus=$2 reach=$3
    rm -rf "$work/logs"  # the day's events file of an earlier row holds its lines too
    # A server of its own for each row, so the abort property has never been answered
    # (Idle) until the row's way out aborts the mount (Ok).
    StartTrackingMount "$device"
    StartProgram --indi "$target" --log-dir "$work/logs"
    local box panel
    box=$(WaitWindow veskora)  # no camera
    ConfirmBox "$box"
    panel=$(WaitWindow "Telescope ControlBox")
    ClickControl 1000 "$panel"  # RS232 연결
    WaitEvent "INDI 가대 $target에 연결되었습니다."
    ClickControl 1018 "$panel"  # Mouse
    HoldsStill "$device" "$signal, before RA+"

    local start
    start=$(IndiValue "$coordinates.RA")
    ControlRect 1007 "$panel"  # RA+
    xdotool mousemove --sync $((CX + CW / 2)) $((CY + CH / 2)) mousedown 1
    local deadline=$((SECONDS + 10))
    until awk -v a="$start" -v b="$(IndiValue "$coordinates.RA")" 'BEGIN { exit !(b - a > 1e-4) }'; do
        [ $SECONDS -lt $deadline ] || Fail "$signal: RA+ held, the right ascension stayed near $start hours"
        sleep 0.2
    done
    WaitIndiValue "$device.TELESCOPE_ABORT_MOTION._STATE" Idle 0

    kill -s "$signal" "$program"
    deadline=$((SECONDS + 30))
    while kill -0 "$program" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || Fail "$signal: the program did not end"
        sleep 0.1
    done
    local status=0
    wait "$program" || status=$?
    # The button stays down on the X server when nothing of the program released it.
    xdotool mouseup 1
    [ "$status" -eq "$expectedStatus" ] ||
        Fail "$signal: the program ended with status $status, not $expectedStatus"
    echo "$signal: the program ended with status $status"

    if [ "$reach" = reaches ]; then
        WaitIndiValue "$device.TELESCOPE_ABORT_MOTION._STATE" Ok
        MotionsOff "$device"
        HoldsStill "$device" "$signal, after the program"
    else
        KeepsMoving "$signal, after the program (nothing of it could reach the mount)"
        WaitIndiValue "$device.TELESCOPE_ABORT_MOTION._STATE" Idle 0
    fi
    StopIndiServer
    echo "$signal: the mount $reach the abort"
}

for row in "${cases[@]}"; do
    read -r signal expectedStatus reach <<<"$row"
    RunCase "$signal" "$expectedStatus" "$reach"
done
