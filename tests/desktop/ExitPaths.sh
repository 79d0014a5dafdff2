#!/usr/bin/env bash
# Every way out with an axis running ends with STOP on the wire. With COM1 on a line this
# script holds: "RS232 연결", two Slew clicks on "RA+" (the connect click left the Slew
# latch set, so the first only releases it; the second sends R and the axis runs), then
# the program is ended from outside: SIGTERM, SIGHUP, SIGINT, its X server killed, and
# SIGSEGV. The line must hear STOP last every time. Each case has an X server of its own,
# so that killing it leaves the others alone.
source "$(dirname "$0")/DesktopLib.sh"
ulimit -c 0

PanelLayout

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
    local way=$1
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
    ClickControl 1007 "$panel"  # RA+: runs
    WaitFileSize "$work/line.bin" 2

    case $way in
        TERM | HUP | INT | SEGV) kill -s "$way" "$program" ;;
        X) kill "$xserver" ;;
    esac
    local deadline=$((SECONDS + 30))
    while kill -0 "$program" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || Fail "$way: the program did not end"
        sleep 0.1
    done
    wait "$program" || true
    kill "$xserver" 2>/dev/null || true
    wait "$xserver" 2>/dev/null || true
    kill "$line"
    wait "$line" || Fail "$way: the line recorder failed"
    local wire
    wire=$(od -An -c "$work/line.bin" | tr -d ' \n')
    [ "${wire:0:2}" = SR ] || Fail "$way: the wire holds '$wire', no RA+ after the first STOP"
    [ "${wire: -1}" = S ] || Fail "$way: the wire holds '$wire', not STOP last"
    echo "$way: the wire holds '$wire'"
}

for way in TERM HUP INT X SEGV; do
    RunCase "$way"
done
