#pragma once
// What the operator is told about ports: what a COM name opens now, and why a port would
// not open, in plain words with the device path.
#include "serial/PortName.h"

#include <string>
#include <vector>

// What the port object knows of a failed open.
enum class OpenError { NotAPortName, NotFound, Refused, AlreadyOpen, Other };

enum class PortFailure { NotAPortName, NoDevice, Permission, Busy, AlreadyOpen, Other };

// Tells the causes the port object cannot tell apart: a device refused to this user
// (its permissions) from one another program holds. Looks at the path as this process's
// effective user would open it.
PortFailure DiagnoseOpenFailure(OpenError error, const std::string& path);

// The status-log text for a failure: the reason, the device path, and what to do.
// present: the serial devices the system lists, named when the device is missing.
std::string PortFailureText(PortFailure failure, const std::string& portName, const std::string& path,
                            const std::vector<SerialDevice>& present);

// One line for the communication settings: what the name opens right now, with the
// device's description, maker and serial number when the system knows them.
std::string PortResolutionText(const std::string& portName, const std::optional<ResolvedPort>& port);
