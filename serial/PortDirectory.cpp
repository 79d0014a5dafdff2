/*
 * Lists serial devices and links port names to them. The list comes from an installed lister when
 * one is set, else from the system through QSerialPortInfo plus udev's by-id names. ResolvePortNow
 * pairs that list with the device identity remembered for the name, and RememberPort saves one.
 */
#include "serial/PortDirectory.h"

#include "settings/SideSettings.h"

#include <QSerialPortInfo>

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

SerialDeviceLister& InstalledLister()
{
    // Empty until SetSerialDeviceLister installs one.
    static SerialDeviceLister lister;
    return lister;
}

// The stable names udev gives USB serial devices, by the device each leads to.
std::string ByIdNameOf(const std::string& path)
{
    // A missing by-id folder sets the error and ends the loop at once, so the name is empty.
    std::error_code error;
    const std::filesystem::path folder("/dev/serial/by-id");
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code ignored;
        // equivalent compares file identity, so a by-id link matches the device it points to.
        if (std::filesystem::equivalent(entry.path(), path, ignored))
            return entry.path().filename().string();
    }
    return {};
}

std::vector<SerialDevice> SystemSerialDevices()
{
    std::vector<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDevice device;
        device.path = info.systemLocation().toStdString();
        device.description = info.description().toStdString();
        device.maker = info.manufacturer().toStdString();
        device.serialNumber = info.serialNumber().toStdString();
        device.byIdName = ByIdNameOf(device.path);
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace

SerialDeviceLister SetSerialDeviceLister(SerialDeviceLister lister)
{
    // Returns the lister it replaced, so a caller can put it back.
    return std::exchange(InstalledLister(), std::move(lister));
}

std::vector<SerialDevice> ListSerialDevices()
{
    // A non-empty installed lister replaces the system listing entirely.
    if (const SerialDeviceLister& lister = InstalledLister())
        return lister();
    return SystemSerialDevices();
}

std::optional<ResolvedPort> ResolvePortNow(const std::string& name)
{
    // A name that is not a port name gives nothing, without listing any devices.
    if (!IsPortName(name))
        return std::nullopt;
    PortCatalogue catalogue;
    catalogue.devices = ListSerialDevices();
    const std::map<std::string, std::string> remembered = LoadSideSettings().ports;
    if (const auto identity = remembered.find(name); identity != remembered.end())
        catalogue.remembered = identity->second;
    return ResolvePort(name, catalogue);
}

void RememberPort(const std::string& name, const ResolvedPort& port)
{
    // Nothing is saved when the port led to no device, or when that device yields an empty
    // identity.
    if (!port.device)
        return;
    const std::string identity = DeviceIdentity(*port.device);
    if (identity.empty())
        return;
    SavePort(name, identity);
}
