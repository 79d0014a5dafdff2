#!/usr/bin/env bash
# The installed program started the way its menu entry starts it: the entry's Exec line,
# a home folder of its own with no XDG_DATA_HOME, and a working directory that is not
# the user's. The settings file must appear in the user's data folder, with the defaults,
# and not in the working directory. Arguments: the program, the desktop test tool, the
# artifacts folder, the desktop entry.
source "$(dirname "$0")/../desktop/DesktopLib.sh"

entry=$4
read -r -a execLine <<<"$(sed -n 's/^Exec=//p' "$entry")"
[ "$(command -v "${execLine[0]}")" = "$veskora" ] ||
    Fail "the entry's Exec line starts ${execLine[0]}, not $veskora"

export HOME="$work/home"
unset XDG_DATA_HOME
mkdir -p "$HOME" "$work/menu-folder"
cd "$work/menu-folder"
printf '\x52\x00\x44\x00\x55\x00\x4C\x00\x53\x00\x30\x39\x36\x30\x30\x00\x43\x4F\x4D\x31\x00' \
    >"$work/expected.inf"

StartProgram "${execLine[@]:1}"
box=$(WaitWindow veskora)  # no camera
ConfirmBox "$box"
panel=$(WaitWindow "Telescope ControlBox")
Screenshot panel
"$tool" close "$panel"
WaitProgramEnd
cmp "$work/expected.inf" "$HOME/.local/share/veskora/veskora.inf" ||
    Fail "no settings file with the defaults in the user's data folder"
[ ! -e "$work/menu-folder/veskora.inf" ] || Fail "the settings file was written to the working directory"
