#pragma once
// The last-gasp abort for an INDI mount: when the program dies in a way that can only run
// async-signal-safe code while a motion may be in force, the abort message for the device
// goes out whole, from bytes prepared beforehand, on a connection of its own to the server
// (the client library's socket is out of reach, and its writes are not safe in a handler).
// Everything the handler needs sits in static storage; it sends with one send() call that
// never raises SIGPIPE.
#include "indi/IndiTarget.h"

#include <chrono>
#include <string>

// The abort message for the device, written by the client library's XML writer.
std::string IndiAbortMessage(const std::string& device);

// Opens the abort connection to the target's server and prepares its message; any earlier
// one is closed first. False, with the reason in error, when the server does not answer
// within the timeout or the message does not fit.
bool ArmIndiEmergencyAbort(const IndiTarget& target, std::chrono::milliseconds timeout, std::string* error);
// Closes the abort connection.
void DisarmIndiEmergencyAbort();
bool IndiEmergencyAbortArmed();
// Whether the mount's last command may have an axis moving.
void SetIndiMotionMayBeInForce(bool inForce);

// Async-signal-safe: sends the prepared abort when armed and a motion may be in force, then
// clears the flag so a second way out does not send it again. True when it went out whole.
bool SendIndiEmergencyAbort();
