#pragma once
// The port object: the link to the control box over Qt Serial Port. Port events reach
// the handler given to Open, with the event word in the low 16 bits and the line errors
// in the high 16 bits; the panel turns them into its window notification.
#include "platform/dialog/WinTypes.h"
#include "serial/PortName.h"
#include "serial/PortTexts.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSerialPort;

class CSerialWnd {
public:
    enum EEvent : WORD { EEventRecv = 0x0001, EEventBreak = 0x0040, EEventError = 0x0080 };
    enum EDataBits { EData8 = 8 };
    enum EParity { EParNone = 0 };
    enum EStopBits { EStop1 = 1 };
    enum EHandshake { EHandshakeOff = 0 };

    // Called on the user-interface thread, from inside the port's own event, each time
    // port events arrive. It hands the word on (the panel posts it to itself) and must not
    // close or destroy the port.
    using EventHandler = std::function<void(DWORD events)>;

    CSerialWnd();
    ~CSerialWnd();  // closes the port if it is still open
    CSerialWnd(const CSerialWnd&) = delete;
    CSerialWnd& operator=(const CSerialWnd&) = delete;

    // device: the port name as CP949 bytes ("COM1" to "COM9"). 0 on success, else a
    // non-zero error code; an open port answers an error and stays open. onEvents may be
    // empty: the events are then dropped.
    LONG Open(const std::string& device, EventHandler onEvents, DWORD inQueue = 0,
              DWORD outQueue = 0);
    LONG Setup(DWORD baudRate, EDataBits dataBits = EData8, EParity parity = EParNone,
               EStopBits stopBits = EStop1);
    LONG SetupHandshaking(EHandshake handshake);
    // Copies up to length waiting bytes and returns at once; *read gets the count (0 on
    // a closed port).
    LONG Read(void* data, std::size_t length, DWORD* read);
    // Writes the text's bytes exactly, no terminator, and returns once they are out;
    // *written (may be null) gets how many went out. Non-zero when not all did within
    // about a second (the rest still goes out) or the port is closed.
    LONG Write(const std::string& text, DWORD* written = nullptr);
    bool IsOpen() const;
    LONG Close();
    // The open port's file descriptor, for a write that must not wait for the event
    // loop; -1 when closed or where the system has none.
    int Descriptor() const;

    // The device the last Open chose for the name (none for a name that is not a port
    // name), and why that Open failed when it did.
    std::optional<ResolvedPort> LastResolved() const;
    OpenError LastOpenError() const;

    // Called on the UI thread, after the port has closed itself, when its device is
    // gone (an unplugged adapter, a closed far end). Not called when Close came first.
    void SetDeviceGoneHandler(std::function<void()> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
