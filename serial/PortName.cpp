#include "serial/PortName.h"

#ifndef _WIN32
#include <cstdlib>
#include <filesystem>
#include <system_error>
#endif

std::optional<std::string> ResolvePortName(const std::string& name)
{
    if (name.size() != 4 || name.compare(0, 3, "COM") != 0 || name[3] < '1' || name[3] > '9')
        return std::nullopt;
#ifdef _WIN32
    return name;
#else
    if (const char* device = std::getenv(("VESKORA_" + name).c_str()); device && *device)
        return std::string(device);
    const std::string index(1, static_cast<char>(name[3] - 1));
    const std::string usb = "/dev/ttyUSB" + index;
    std::error_code error;
    if (std::filesystem::exists(usb, error))
        return usb;
    return "/dev/ttyS" + index;
#endif
}
