/*
 * Maps a COM name to a device path away from Windows, trying in turn an environment override, the
 * remembered device identity, the USB serial devices in a fixed order, and finally a built-in ttyS
 * path. UsbRank gives each USB device its sort key, UsbSerialDevices filters and orders a
 * catalogue by it, and DeviceIdentity supplies the strings the remembered lookup compares.
 */
#include "serial/PortName.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// "/dev/ttyUSB12" -> (0, 12); "/dev/ttyACM3" -> (1, 3); anything else: nothing.
std::optional<std::pair<int, long>> UsbRank(const std::string& path)
{
    const std::string base = std::filesystem::path(path).filename().string();
    static const std::pair<const char*, int> kinds[] = {{"ttyUSB", 0}, {"ttyACM", 1}};
    for (const auto& [prefix, rank] : kinds) {
        const std::string start = prefix;
        // A base exactly equal to the prefix is skipped, so an empty digit string never reaches
        // stol.
        if (base.size() <= start.size() || base.compare(0, start.size(), start) != 0)
            continue;
        const std::string digits = base.substr(start.size());
        // A matching prefix with a non-digit tail ends the search at once; at most six digits keep
        // stol well inside long.
        if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::pair<int, long>(rank, std::stol(digits));
    }
    return std::nullopt;
}

}  // namespace

bool IsPortName(const std::string& name)
{
    return name.size() == 4 && name.compare(0, 3, "COM") == 0 && name[3] >= '1' && name[3] <= '9';
}

std::vector<SerialDevice> UsbSerialDevices(const std::vector<SerialDevice>& devices)
{
    std::vector<SerialDevice> usb;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(usb),
                 [](const SerialDevice& device) { return UsbRank(device.path).has_value(); });
    std::sort(usb.begin(), usb.end(), [](const SerialDevice& a, const SerialDevice& b) {
        // The path breaks ties between equal keys, since ttyUSB02 and ttyUSB2 both rank (0, 2).
        // For example ttyACM0, ttyUSB10 and ttyUSB2 sort to ttyUSB2, ttyUSB10, ttyACM0.
        return std::make_pair(*UsbRank(a.path), a.path) < std::make_pair(*UsbRank(b.path), b.path);
    });
    return usb;
}

std::string DeviceIdentity(const SerialDevice& device)
{
    if (!device.serialNumber.empty())
        return "serial:" + device.serialNumber;
    if (!device.byIdName.empty())
        return "by-id:" + device.byIdName;
    return {};
}

std::optional<ResolvedPort> ResolvePort(const std::string& name, const PortCatalogue& catalogue)
{
    if (!IsPortName(name))
        return std::nullopt;
#ifdef _WIN32
    (void)catalogue;
    return ResolvedPort{name, PortSource::AsNamed, std::nullopt};
#else
    // A relative path names a file of the working directory; the port object would
    // look for it under /dev. Without a working directory it names nothing.
    if (const char* device = std::getenv(("VESKORA_" + name).c_str()); device && *device) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(device, error);
        if (error)
            return std::nullopt;
        return ResolvedPort{absolute.string(), PortSource::Environment, std::nullopt};
    }
    // A device with neither a serial number nor a by-id name has an empty identity, so an empty
    // remembered value is skipped rather than matching the first such device.
    if (catalogue.remembered && !catalogue.remembered->empty()) {
        for (const SerialDevice& device : catalogue.devices) {
            if (DeviceIdentity(device) == *catalogue.remembered)
                return ResolvedPort{device.path, PortSource::Remembered, device};
        }
    }
    // COM3 gives index 2: the third USB device in sorted order, or /dev/ttyS2 when fewer than
    // three are present.
    const auto index = static_cast<std::size_t>(name[3] - '1');
    const std::vector<SerialDevice> usb = UsbSerialDevices(catalogue.devices);
    if (index < usb.size())
        return ResolvedPort{usb[index].path, PortSource::UsbDevice, usb[index]};
    return ResolvedPort{"/dev/ttyS" + std::to_string(index), PortSource::BuiltIn, std::nullopt};
#endif
}
