#!/usr/bin/env bash
# Every way out with an axis running ends with STOP on the wire. With COM1 on a line this
# script holds: "RS232 연결", two Slew clicks on "RA+" (the connect click left the Slew
# latch set, so the first only releases it; the second sends R and the axis runs), then
# the program is ended from outside: by every signal the program handles (the table the
# tool prints, with the exit status each must end with: 0 for a quit signal, which closes
# the panel, the signal's own for the rest) and by its X server killed. The line must hear
# STOP last every time. Each case has an X server of its own, so that killing it leaves
# the others alone.
source "$(dirname "$0")/DesktopLib.sh"
ulimit -c 0

PanelLayout

ProgramSignalsAtDefault

# Starts an X server of its own; sets DISPLAY and $xserver.
StartServer() {
    local displayFile="$work/display"
    rm -f "$displayFile"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
    xserver=$!
    pids+=("$xserver")
    WaitFileSize "$displayFile" 1
    DISPLAY=":$(head -n 1 "$displayFile")"
    export DISPLAY
}

RunCase() {
    local way=$1 expectedStatus=$2
    : >"$work/line.bin"
    # The last case's path must not be read for this one's: its pseudo-terminal is gone,
    # and its number may already be another program's.
    rm -f "$work/line.path"
    "$tool" line "$work/line.bin" >"$work/line.path" &
    local line=$!
    pids+=("$line")
    WaitFileSize "$work/line.path" 2
    VESKORA_COM1=$(cat "$work/line.path")
    export VESKORA_COM1
    StartServer

    StartProgram
    local box panel
    box=$(WaitWindow veskora)  # no camera
    ConfirmBox "$box"
    panel=$(WaitWindow "Telescope ControlBox")
    ClickControl 1000 "$panel"  # RS232 연결
    ClickControl 1007 "$panel"  # RA+: releases the latch the connect click set
    WaitFileSize "$work/line.bin" 1
    # RA+ again: runs. Past the double-click time, and a little beside the first click:
    # a move to where the pointer already is would keep xdotool's --sync waiting for
    # motion that never comes.
    sleep 0.6
    ControlRect 1007 "$panel"
    ClickAt $((CX + CW / 2 + 3)) $((CY + CH / 2 + 3))
    WaitFileSize "$work/line.bin" 2

    case $way in
        X) kill "$xserver" ;;
        *) kill -s "$way" "$program" ;;
    esac
    local deadline=$((SECONDS + 30))
    while kill -0 "$program" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || Fail "$way: the program did not end"
        sleep 0.1
    done
    local status=0
    wait "$program" || status=$?
    [ -z "$expectedStatus" ] || [ "$status" -eq "$expectedStatus" ] ||
        Fail "$way: the program ended with status $status, not $expectedStatus"
    kill "$xserver" 2>/dev/null || true
    wait "$xserver" 2>/dev/null || true
    kill "$line"
    wait "$line" || Fail "$way: the line recorder failed"
    local wire
    wire=$(od -An -c "$work/line.bin" | tr -d ' \n')
    [ "${wire:0:2}" = SR ] || Fail "$way: the wire holds '$wire', no RA+ after the first STOP"
    [ "${wire: -1}" = S ] || Fail "$way: the wire holds '$wire', not STOP last"
    echo "$way: the wire holds '$wire', status $status"
}

mapfile -t signals < <("$tool" signals)
[ ${#signals[@]} -gt 0 ] || Fail "the tool lists no handled signal"
for row in "${signals[@]}"; do
    read -r way expectedStatus <<<"$row"
    RunCase "$way" "$expectedStatus"
done
RunCase X ""
