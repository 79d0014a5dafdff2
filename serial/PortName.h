#pragma once
// The port names the settings file keeps ("COM1" to "COM9") and what they open here.
// Plain data and plain functions: what the system lists is handed in as a catalogue, so
// every case can be shown with any list of devices.
#include <optional>
#include <string>
#include <vector>

// A serial device the system lists.
struct SerialDevice {
    std::string path;          // "/dev/ttyUSB0"
    std::string description;   // the adapter's product text
    std::string maker;
    std::string serialNumber;  // empty when the device has none
    std::string byIdName;      // its name under /dev/serial/by-id, empty when none
    bool operator==(const SerialDevice&) const = default;
};

// What resolution looks at besides the environment.
struct PortCatalogue {
    std::vector<SerialDevice> devices;      // every serial device present, in any order
    std::optional<std::string> remembered;  // the identity last used as this name
};

enum class PortSource { Environment, Remembered, UsbDevice, BuiltIn, AsNamed };

struct ResolvedPort {
    std::string path;
    PortSource source = PortSource::BuiltIn;
    std::optional<SerialDevice> device;  // the catalogue's entry, when it came from there
    bool operator==(const ResolvedPort&) const = default;
};

// True for "COM" followed by one digit 1 to 9.
bool IsPortName(const std::string& name);

// The device a Windows port name stands for on this system. On Windows the name itself.
// Elsewhere, in this order: the path VESKORA_COMn names when set (a relative one from the
// working directory); the remembered device when present; the n-th USB serial device
// (UsbSerialDevices' order); /dev/ttyS(n-1). Nothing for a name that is not a port name.
std::optional<ResolvedPort> ResolvePort(const std::string& name, const PortCatalogue& catalogue);

// The USB serial devices of a catalogue (ttyUSB*, then ttyACM*, each by number): the
// order COM1, COM2, ... take them in, the same whatever order the system listed them.
std::vector<SerialDevice> UsbSerialDevices(const std::vector<SerialDevice>& devices);

// How a device is remembered: its serial number, else its /dev/serial/by-id name; empty
// when it has neither and cannot be told from another one.
std::string DeviceIdentity(const SerialDevice& device);
