# Shared by the desktop scripts that drive INDI devices, sourced after DesktopLib.sh: a real
# indiserver with Debian's simulators, read and set with indi_getprop / indi_setprop as an
# observer's own tools would. The script runs in a network namespace of its own (the tool's
# "apart", around the X server too), so the server on INDI's usual port is reachable from
# nowhere else.

indiPort=7624

# Starts indiserver with the drivers $@ in a process group of its own (ended by the
# cleanup, and killed with this script should it die first), the drivers' configuration
# in a scratch home; waits until the device $1 names itself.
StartIndiServer() {
    local device=$1
    shift
    mkdir -p "$work/indi"
    HOME="$work/indi" setsid setpriv --pdeathsig KILL \
        indiserver -p "$indiPort" -u "$work/indi/server.sock" "$@" >"$work/indi/server.log" 2>&1 &
    # A background job of a script is no group leader, so setsid made none anew: the
    # server's pid names its group.
    indiServer=$!
    groups+=("$indiServer")
    local deadline=$((SECONDS + 20))
    until indi_getprop -p "$indiPort" -t 1 "$device.CONNECTION.CONNECT" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || Fail "no $device on indiserver: $(cat "$work/indi/server.log")"
        sleep 0.2
    done
}

# Ends the server StartIndiServer started last, with its drivers, and forgets its group,
# whose number may later name another's.
# The telescope simulator connected, tracking and synced to RA 3 h, DEC +10: a mount
# that holds still until the panel moves it.
StartTrackingMount() {  # device
    local coordinates="$1.EQUATORIAL_EOD_COORD"
    StartIndiServer "$1" indi_simulator_telescope
    IndiSet "$1.CONNECTION.CONNECT=On"
    WaitIndiValue "$1.CONNECTION.CONNECT" On
    IndiSet "$1.TELESCOPE_TRACK_STATE.TRACK_ON=On"
    WaitIndiValue "$1.TELESCOPE_TRACK_STATE.TRACK_ON" On
    IndiSet "$1.ON_COORD_SET.SYNC=On"
    IndiSet "$coordinates.RA;DEC=3;10"
    WaitIndiNumber "$coordinates.DEC" 10
}

StopIndiServer() {
    kill -KILL -- "-$indiServer" 2>/dev/null || true
    wait "$indiServer" 2>/dev/null || true
    local kept=() group
    for group in "${groups[@]}"; do
        [ "$group" = "$indiServer" ] || kept+=("$group")
    done
    groups=("${kept[@]}")
}

# The value of the property element $1 ("device.property.element").
IndiValue() {
    indi_getprop -p "$indiPort" -t 2 -1 "$1" || Fail "indi_getprop $1 failed"
}

# Sets the property $1 ("device.property.element=value", as indi_setprop takes it).
IndiSet() {
    indi_setprop -p "$indiPort" -t 2 "$1" || Fail "indi_setprop $1 failed"
}

# Waits up to $3 seconds (10) until the element $1 reads $2.
WaitIndiValue() {
    local deadline=$((SECONDS + ${3:-10}))
    until [ "$(indi_getprop -p "$indiPort" -t 1 -1 "$1" 2>/dev/null)" = "$2" ]; do
        [ $SECONDS -lt $deadline ] || Fail "$1 is not $2 but $(indi_getprop -p "$indiPort" -t 1 -1 "$1" 2>&1)"
        sleep 0.2
    done
}

# Waits up to 10 seconds until the number element $1 reads $2 within a millionth.
WaitIndiNumber() {
    local deadline=$((SECONDS + 10)) value
    while :; do
        value=$(indi_getprop -p "$indiPort" -t 1 -1 "$1" 2>/dev/null) || true
        awk -v a="$value" -v b="$2" 'BEGIN { exit !(a != "" && a - b < 1e-6 && b - a < 1e-6) }' && return 0
        [ $SECONDS -lt $deadline ] || Fail "$1 is not $2 but $value"
        sleep 0.2
    done
}

# Waits up to $2 seconds (20) until the events file holds the text $1. The panel keeps
# there every line of its status log.
WaitEvent() {
    local deadline=$((SECONDS + ${2:-20}))
    until cat "$work"/logs/Veskora_Events_*.txt 2>/dev/null | grep -qF "$1"; do
        [ $SECONDS -lt $deadline ] || Fail "no \"$1\" in the status log: $(cat "$work"/logs/Veskora_Events_*.txt 2>&1)"
        sleep 0.2
    done
}

# Waits until the four motion switches of the telescope $1 are all off.
MotionsOff() {
    local element
    for element in TELESCOPE_MOTION_WE.MOTION_WEST TELESCOPE_MOTION_WE.MOTION_EAST \
                   TELESCOPE_MOTION_NS.MOTION_NORTH TELESCOPE_MOTION_NS.MOTION_SOUTH; do
        WaitIndiValue "$1.$element" Off
    done
}

# Sets raDrift to how far the right ascension of the telescope $1 goes over a second, in
# hours (the simulator reads its axes every 250 ms).
RaDrift() {
    local before after
    before=$(IndiValue "$1.EQUATORIAL_EOD_COORD.RA")
    sleep 1
    after=$(IndiValue "$1.EQUATORIAL_EOD_COORD.RA")
    raDrift=$(awk -v a="$before" -v b="$after" 'BEGIN { d = b - a; print (d < 0 ? -d : d) }')
}

# Fails naming $2 unless the right ascension of the telescope $1 holds still over a second.
HoldsStill() {
    RaDrift "$1"
    awk -v d="$raDrift" 'BEGIN { exit !(d < 1e-6) }' ||
        Fail "$2: the right ascension went $raDrift hours in a second"
}
