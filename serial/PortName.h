#pragma once
// The port names the settings file keeps ("COM1" to "COM9") and what they open here.
#include <optional>
#include <string>

// The device a Windows port name stands for on this system. On Windows the name itself.
// Elsewhere the path VESKORA_COMn names when set (a relative one from the working
// directory), else /dev/ttyUSB(n-1) when it exists, else
// /dev/ttyS(n-1). Nothing for a name that is not "COM" followed by one digit 1 to 9.
std::optional<std::string> ResolvePortName(const std::string& name);
