/*
 * Ties the serial port to the emergency stop: Open sets the port up and arms the STOP, Send
 * records the last command and updates the motion flag, and Close sends STOP before disarming. The
 * device-gone wrapper disarms before the caller's handler runs.
 */
#include "serial/MotionLink.h"

#include "serial/EmergencyStop.h"
#include "serial/PortDirectory.h"
#include "serial/PortTexts.h"

#include <utility>

LONG CMotionLink::Open(const std::string& portName, int baudRate, CSerialWnd::EventHandler onEvents)
{
    if (const LONG error = m_port.Open(portName, std::move(onEvents), 0, 0); error != 0)
        return error;
    // The device the name led to is saved, so the name can find the same device later.
    if (const std::optional<ResolvedPort> opened = m_port.LastResolved())
        RememberPort(portName, *opened);
    // Line set-up failures are not fatal: a pseudo-terminal has no modem lines.
    m_port.Setup(static_cast<DWORD>(baudRate), CSerialWnd::EData8, CSerialWnd::EParNone,
                 CSerialWnd::EStop1);
    m_port.SetupHandshaking(CSerialWnd::EHandshakeOff);
    // Arming happens only after the port is open and set up, with the STOP string that is current
    // at that moment.
    ArmEmergencyStop(m_port.Descriptor(), m_commands[MotionCommand::Stop]);
    // m_lastSent outlives a lost link, so a motion left running on an earlier link counts as in
    // force from the start.
    SetMotionMayBeInForce(MotionMayBeInForce());
    return 0;
}

bool CMotionLink::MotionMayBeInForce() const
{
    return m_lastSent && *m_lastSent != MotionCommand::Stop;
}

std::string CMotionLink::OpenFailureText(const std::string& portName) const
{
    const std::optional<ResolvedPort> resolved = m_port.LastResolved();
    const std::string path = resolved ? resolved->path : std::string();
    return PortFailureText(DiagnoseOpenFailure(m_port.LastOpenError(), path), portName, path,
                           ListSerialDevices());
}

bool CMotionLink::IsOpen() const
{
    return m_port.IsOpen();
}

void CMotionLink::Close()
{
    if (!m_port.IsOpen())
        return;
    // STOP has to go out before disarming and closing, since Send refuses a closed port.
    StopIfMoving();
    DisarmEmergencyStop();
    m_port.Close();
}

bool CMotionLink::Send(MotionCommand command)
{
    if (!m_port.IsOpen())
        return false;
    const std::string& text = m_commands[command];
    if (text.empty())
        return false;
    DWORD written = 0;
    // On a short or failed write, m_lastSent and the motion flag keep their previous values.
    if (m_port.Write(text, &written) != 0 || written != text.size())
        return false;
    m_lastSent = command;
    SetMotionMayBeInForce(MotionMayBeInForce());
    return true;
}

// The duration is ignored: the box keeps moving until STOP.
bool CMotionLink::Send(MotionCommand command, std::optional<std::chrono::milliseconds>)
{
    return Send(command);
}

bool CMotionLink::StopIfMoving()
{
    if (!MotionMayBeInForce())
        return false;
    return Send(MotionCommand::Stop);
}

std::size_t CMotionLink::Read(char* buffer, std::size_t length)
{
    DWORD count = 0;
    // The port's result is ignored; the count stays 0 when nothing is read.
    m_port.Read(buffer, length, &count);
    return count;
}

void CMotionLink::SetCommands(const MotionCommandSet& commands)
{
    m_commands = commands;
    // Re-arming makes a last gasp send the new STOP string. A closed link is armed at its next
    // Open.
    if (m_port.IsOpen())
        ArmEmergencyStop(m_port.Descriptor(), m_commands[MotionCommand::Stop]);
}

// The descriptor is gone with the device: a last gasp must not write to whatever file
// takes its number next.
void CMotionLink::SetDeviceGoneHandler(std::function<void()> handler)
{
    // Disarming runs before the caller's handler, so nothing the handler does can meet a
    // still-armed descriptor.
    m_port.SetDeviceGoneHandler([handler = std::move(handler)] {
        DisarmEmergencyStop();
        if (handler)
            handler();
    });
}
