#pragma once
// The serial devices of this system and the devices remembered per COM name: what port
// resolution is fed. Devices come from Qt Serial Port unless a test installs its own
// list (pseudo-terminals, which the system never lists); remembered identities live in
// the side settings file under ports/COMn.
#include "serial/PortName.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

using SerialDeviceLister = std::function<std::vector<SerialDevice>()>;

// Installs the lister resolution uses and answers the one it replaces; null puts back
// the system's.
SerialDeviceLister SetSerialDeviceLister(SerialDeviceLister lister);
std::vector<SerialDevice> ListSerialDevices();

// What the name opens right now.
std::optional<ResolvedPort> ResolvePortNow(const std::string& name);
// The port opened as this name: a device the system listed is remembered by its
// identity, so the name finds it again wherever it is plugged in.
void RememberPort(const std::string& name, const ResolvedPort& port);
