#pragma once
// The link to the control box as the panel and the tracker use it: the port, the five
// command strings, and the last command that went out. It holds the rule that giving up
// the link never leaves a motion the program started running, and keeps the last-gasp
// STOP armed while the port is open.
#include "serial/SerialPort.h"
#include "settings/MotionCommand.h"
#include "settings/MotionSink.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class CMotionLink : public MotionSink {
public:
    // Opens the port the name stands for and sets it up: the baud rate, 8N1, no flow
    // control; the port's events go to onEvents. 0 on success, else the port's error code.
    LONG Open(const std::string& portName, int baudRate, CSerialWnd::EventHandler onEvents);
    bool IsOpen() const;
    // Why the last Open of this name failed, for the status log: the reason, the device
    // path and what to do.
    std::string OpenFailureText(const std::string& portName) const;
    // Sends STOP first when a motion may still be running, then closes. Nothing on a
    // closed link.
    void Close();

    // Writes the command's string, without terminator; false when the link is closed,
    // the string is empty or not all of it went out.
    bool Send(MotionCommand command);
    // The box times nothing itself: a command holds until STOP, whatever its duration.
    bool Send(MotionCommand command, std::optional<std::chrono::milliseconds> duration) override;
    bool TimesPulses() const override { return false; }
    // Sends STOP when the last command that went out, on this link or on one lost before
    // it, set an axis moving. True when a STOP went out.
    bool StopIfMoving() override;
    // The last command that went out; kept across a lost link, since a box cut off in the
    // middle of a motion may still be moving when the link comes back.
    std::optional<MotionCommand> LastSent() const { return m_lastSent; }
    // Whether the last command that went out set an axis moving.
    bool MotionMayBeInForce() const override;

    const MotionCommandSet& Commands() const { return m_commands; }
    void SetCommands(const MotionCommandSet& commands);

    // Copies up to length waiting bytes; the count read (0 on a closed link).
    std::size_t Read(char* buffer, std::size_t length);
    // Called after the port closed itself because its device is gone.
    void SetDeviceGoneHandler(std::function<void()> handler);

private:
    CSerialWnd m_port;
    MotionCommandSet m_commands;
    std::optional<MotionCommand> m_lastSent;
};
