#pragma once
// The last-gasp STOP: when the program dies in a way that can still run code (a crash, a
// lost display) while a motion may be in force, the STOP bytes are written straight to the
// open port's descriptor. Everything it needs sits in static storage, set while the
// program runs normally, so that a signal handler can send it with one write().

#include <string>

// The open port's descriptor and the STOP string (its first 15 bytes). Disarmed: -1.
void ArmEmergencyStop(int descriptor, const std::string& stopBytes);
void DisarmEmergencyStop();
// Whether the last command that went out set an axis moving.
void SetMotionMayBeInForce(bool inForce);

// Async-signal-safe: writes the STOP bytes when armed and a motion may be in force, then
// clears the flag so a second way out does not send it again. True when they went out.
bool SendEmergencyStop();
