# Shared by the desktop scripts: sourced with the program, the tool and the artifacts
# folder as $1 $2 $3, inside an X server of its own (xvfb-run). No window manager runs:
# windows have no frames, their geometry is their client area, and nobody gives them the
# keyboard focus.
set -euo pipefail

veskora=$(realpath "$1")
tool=$(realpath "$2")
artifacts=$(realpath -m "$3")
testName=$(basename "$0" .sh)
mkdir -p "$artifacts"
rm -f "$artifacts/$testName-failure.png"

export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The program's logs, events and settings stay in the test's folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
cd "$work"

pids=()
# Process groups ended after the programs, which may still talk to them on their way out
# (a server with the drivers it started).
groups=()
Cleanup() {
    local pid group
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    # A program told to end still writes its settings and logs into the folder: let it
    # finish before the folder goes.
    local deadline=$((SECONDS + 10))
    for pid in "${pids[@]}"; do
        while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
            sleep 0.1
        done
    done
    # Each group's leader is a child of this script: it is waited for; the rest are dead.
    for group in "${groups[@]}"; do
        kill -KILL -- "-$group" 2>/dev/null || true
        wait "$group" 2>/dev/null || true
    done
    cd /
    rm -rf "$work"
}
trap Cleanup EXIT

Screenshot() {  # name: the whole screen, kept as artifacts/<test>-<name>.png
    import -window root "$artifacts/$testName-$1.png"
}

# Takes screenshots, kept as the artifact $1, until the command $2, given the screenshot
# file, succeeds; fails after $3 seconds (20).
WaitScreen() {
    local name=$1 check=$2 deadline=$((SECONDS + ${3:-20}))
    while :; do
        Screenshot "$name"
        "$check" "$artifacts/$testName-$name.png" && return 0
        [ $SECONDS -lt $deadline ] || Fail "$name: $check does not hold"
        sleep 0.2
    done
}

Fail() {
    echo "FAIL: $*" >&2
    Screenshot failure || true
    [ -f "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2
    exit 1
}

# Starts the program in the background, its output in program.log; $program is its pid.
# The server starts over whenever its last client leaves (the program before, a
# screenshot) and refuses connections for that moment: a start that could not connect is
# tried again.
StartProgram() {
    local attempt
    for attempt in 1 2 3 4 5; do
        "$veskora" "$@" >"$work/program.log" 2>&1 &
        program=$!
        pids+=("$program")
        sleep 0.5
        kill -0 "$program" 2>/dev/null && return 0
        grep -q "could not connect to display" "$work/program.log" || return 0
        wait "$program" || true
    done
}

# A background job of a script starts with SIGINT and SIGQUIT ignored, which the program
# keeps ignoring; for the tests that signal it, it is started as from a terminal, with
# every signal at its default: StartProgram runs it through a wrapper from here on.
ProgramSignalsAtDefault() {
    local realProgram=$veskora
    veskora=$work/veskora-from-terminal
    printf '#!/bin/sh\nexec env --default-signal "%s" "$@"\n' "$realProgram" >"$veskora"
    chmod +x "$veskora"
}

# Waits for the program to end by itself and fails unless it ended with status 0.
WaitProgramEnd() {
    local deadline=$((SECONDS + 30))
    while kill -0 "$program" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || Fail "the program did not end"
        sleep 0.1
    done
    local status=0
    wait "$program" || status=$?
    [ $status -eq 0 ] || Fail "the program ended with status $status"
}

# Prints the id of a shown window named exactly $1, waiting up to $2 seconds; fails
# (returns 1) when none appeared. A search can trip over a window that goes away
# meanwhile; it is simply repeated.
FindWindow() {
    local deadline=$((SECONDS + $2)) ids
    while :; do
        ids=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null) || true
        if [ -n "$ids" ]; then
            echo "$ids" | head -n 1
            return 0
        fi
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# FindWindow that ends the test when the window does not come within $2 seconds (20).
WaitWindow() {
    FindWindow "$1" "${2:-20}" || Fail "no window \"$1\" appeared"
}

# Waits up to $3 seconds (10) until file $1 holds at least $2 bytes.
WaitFileSize() {
    local deadline=$((SECONDS + ${3:-10}))
    until [ -f "$1" ] && [ "$(stat -c %s "$1")" -ge "$2" ]; do
        [ $SECONDS -lt $deadline ] || Fail "$1 holds fewer than $2 bytes"
        sleep 0.1
    done
}

# Waits until window $1 is no longer shown.
WaitWindowGone() {
    local deadline=$((SECONDS + 20))
    while "$tool" shown "$1"; do
        [ $SECONDS -lt $deadline ] || Fail "window $1 stayed"
        sleep 0.1
    done
}

# Sets X Y WIDTH HEIGHT of window $1 (its client area: there are no frames).
Geometry() {
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$1") || Fail "window $1 is gone"
    eval "$geometry"
}

ClickAt() {
    xdotool mousemove --sync "$1" "$2" click 1
}

# The control panel's controls in its client pixels, "id left top width height" lines,
# read once into $work/panel-layout.txt.
PanelLayout() {
    "$tool" layout 102 >"$work/panel-layout.txt" || Fail "no layout of the control panel"
}

# Sets CX CY CW CH: the rectangle of control $1 of the panel window $2 on the screen.
ControlRect() {
    local line
    line=$(grep "^$1 " "$work/panel-layout.txt") || Fail "no control $1 in the panel"
    Geometry "$2"
    set -- $line
    CX=$((X + $2)) CY=$((Y + $3)) CW=$4 CH=$5
}

# Clicks the middle of control $1 of the panel window $2.
ClickControl() {
    ControlRect "$1" "$2"
    ClickAt $((CX + CW / 2)) $((CY + CH / 2))
}

# With tracking on, clicks the left limb at (70, 120) and the bottom limb at (160, 210) of
# the webcam view $1 and confirms the result box. Limb 2 can only be chosen once a
# processed frame has found the side of limb 1, which shows nothing: that click is
# repeated until the result box answers.
SelectLimbs() {
    local attempt box=
    Geometry "$1"
    ClickAt $((X + 70)) $((Y + 120))
    for attempt in 1 2 3 4 5; do
        sleep 0.5
        ClickAt $((X + 160)) $((Y + 210))
        box=$(FindWindow veskora 3) && break
    done
    [ -n "$box" ] || Fail "no result box after the limb clicks"
    ConfirmBox "$box"
}

# "방향 보정" from the right-click menu of the panel $1 (its margin takes the click; the
# menu's first item), then its result box, photographed as $2 and confirmed.
CalibrateFromMenu() {
    local box
    Geometry "$1"
    xdotool mousemove --sync $((X + 4)) $((Y + 4)) click 3
    sleep 0.5
    Screenshot menu
    xdotool key Down Return
    box=$(FindWindow veskora 60) || Fail "no calibration result within a minute"
    Screenshot "$2"
    ConfirmBox "$box"
}

# The column of the disc's left edge in row 120 of the view $1, photographed as $2: the
# first bright pixel.
LimbColumn() {
    Geometry "$1"
    Screenshot "$2"
    convert "$artifacts/$testName-$2.png" -crop "150x1+$X+$((Y + 120))" +repage -colorspace gray \
        -threshold 50% txt:- | awk -F'[,:]' '!found && /#FFFFFF|white/ { print $1; found = 1 }'
}

# The middle of five readings of LimbColumn, half a second apart, photographed as $2-1
# to $2-5: where the limb is held, not where one late correction left it for a moment.
# Prints nothing when any photograph shows no edge.
HeldLimbColumn() {
    local shot column columns=()
    for shot in 1 2 3 4 5; do
        column=$(LimbColumn "$1" "$2-$shot")
        [ -n "$column" ] || return 0
        columns+=("$column")
        sleep 0.5
    done
    printf '%s\n' "${columns[@]}" | sort -n | sed -n 3p
}

# Closes the message box $1 with its OK button, which sits at its bottom right.
ConfirmBox() {
    Geometry "$1"
    ClickAt $((X + WIDTH - 45)) $((Y + HEIGHT - 23))
    WaitWindowGone "$1"
}

# The number of pixels of colour $2 (#RRGGBB) in the region $3 (WxH+X+Y) of image $1.
CountColour() {
    convert "$1" -crop "$3" +repage -alpha off txt:- | grep -ci " $2 " || true
}

# The number of dark pixels (darker than mid grey) in the region $2 of image $1.
CountDark() {
    convert "$1" -crop "$2" +repage -colorspace gray -threshold 50% \
        -format '%[fx:round(w*h*(1-mean))]' info:
}

# The number of colours in the region $2 of image $1.
CountColours() {
    convert "$1" -crop "$2" +repage -format '%k' info:
}
