#pragma once
// The port object: the link to the control box over Qt Serial Port. Port events reach
// the destination window as the registered message "CSerialWnd_DefaultComMsg", posted
// with the event word in the low 16 bits and the line errors in the high 16 bits.
#include "platform/dialog/Window.h"
#include "serial/PortName.h"
#include "serial/PortTexts.h"
#include "platform/dialog/WinTypes.h"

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

    // The registered notification, the same number for the whole process.
    static UINT DefaultComMsg();

    CSerialWnd();
    ~CSerialWnd();  // closes the port if it is still open
    CSerialWnd(const CSerialWnd&) = delete;
    CSerialWnd& operator=(const CSerialWnd&) = delete;

    // device: the port name as CP949 bytes ("COM1" to "COM9"). 0 on success, else a
    // non-zero error code; an open port answers an error and stays open. message 0
    // means the default notification.
    LONG Open(const std::string& device, HWND destination, UINT message = 0, LPARAM lParam = 0,
              DWORD inQueue = 0, DWORD outQueue = 0);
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
