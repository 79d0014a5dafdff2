#pragma once
// Where an INDI device (a mount, a camera) is found: the server's host and port and the
// device's name, written "HOST:PORT/DEVICE" on the command line and in veskora.ini.
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kIndiDefaultPort = 7624;
// The client library keeps device names in buffers of this size, its terminator included;
// a longer name would be cut and name another device.
inline constexpr std::size_t kIndiDeviceNameLimit = 64;

struct IndiTarget {
    std::string host;
    int port = kIndiDefaultPort;
    std::string device;

    bool operator==(const IndiTarget&) const = default;
};

struct IndiTargetParse {
    std::optional<IndiTarget> target;
    std::string error;  // why the text names no target, for the operator; empty on success
};

// "HOST:PORT/DEVICE" or "HOST/DEVICE" (port 7624). The device is everything after the
// first '/', spaces included ("Telescope Simulator").
IndiTargetParse ParseIndiTarget(std::string_view text);
// "HOST:PORT" or "HOST" (port 7624), the server alone: the target's device is empty.
IndiTargetParse ParseIndiServer(std::string_view text);
// The server and the device written apart, as a window asks for them.
IndiTargetParse ParseIndiServerDevice(std::string_view server, std::string_view device);
// The text ParseIndiTarget reads back as the same target.
std::string FormatIndiTarget(const IndiTarget& target);
// "HOST:PORT", for lines about the server.
std::string FormatIndiServer(const IndiTarget& target);
