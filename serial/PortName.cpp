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
    // A relative path names a file of the working directory; the port object would
    // look for it under /dev. Without a working directory it names nothing.
    if (const char* device = std::getenv(("VESKORA_" + name).c_str()); device && *device) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(device, error);
        if (error)
            return std::nullopt;
        return absolute.string();
    }
    const std::string index(1, static_cast<char>(name[3] - 1));
    const std::string usb = "/dev/ttyUSB" + index;
    std::error_code error;
    if (std::filesystem::exists(usb, error))
        return usb;
    return "/dev/ttyS" + index;
#endif
}
