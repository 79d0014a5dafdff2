#pragma once
// Where veskora.inf is kept. Run from a terminal, the program keeps it in the working
// directory. Started from the desktop menu, whose working directory is nobody's choice
// (often the home folder or /), it keeps it in the user's data folder instead.
#include <string>

// Creates the user's data folder of the program ($XDG_DATA_HOME/veskora, by default
// ~/.local/share/veskora) when missing and makes it the working directory, so
// veskora.inf and every file beside it are found there. Returns an empty string on
// success, otherwise a one-line reason naming the folder; the working directory is then
// unchanged.
std::string EnterUserDataFolder();
