#pragma once
// A port path is opened for writing only once it is known to be a terminal: a regular
// file, /dev/null, /dev/zero or a FIFO named as a port must never get the box's bytes,
// and a FIFO must not hold the panel up waiting for its other end.
#include <string>

enum class TerminalCheck { Terminal, Missing, Refused, NotTerminal };

// Looks at path with stat first: anything but a character device is answered without
// being opened. A character device is opened for reading only, without waiting and
// without becoming the controlling terminal, and asked isatty. The device stays open
// until the probe goes, so that the port opened meanwhile is not followed by the
// device's last close (which would drop its modem lines). On Windows a COM name opens
// as it is: always Terminal.
class CTerminalProbe {
public:
    explicit CTerminalProbe(const std::string& path);
    ~CTerminalProbe();
    CTerminalProbe(const CTerminalProbe&) = delete;
    CTerminalProbe& operator=(const CTerminalProbe&) = delete;

    TerminalCheck Result() const { return m_result; }

private:
    TerminalCheck m_result = TerminalCheck::Terminal;
    int m_fd = -1;
};
