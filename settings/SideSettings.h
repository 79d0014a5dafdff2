#pragma once
// The side settings file beside veskora.inf (INI, read and written through QSettings by
// the layers that use Qt): what a real telescope needs kept beyond the 21 bytes, such as
// the guiding directions and the devices last used. veskora.inf never changes format.
#include <string>

inline constexpr char kSideSettingsFileName[] = "veskora.ini";

// What veskora.ini is when it is there but not a regular file ("a FIFO", "a directory",
// ...); empty when it is missing or a regular file. QSettings would open anything else
// and wait on it, so then it is passed by: its keys read as unset and nothing is
// written.
std::string SideSettingsObstacle();
