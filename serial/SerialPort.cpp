#include "serial/SerialPort.h"

#include "serial/PortDirectory.h"
#include "serial/TerminalDevice.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QSerialPort>

#include <utility>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// The system error codes the port answers with; callers only tell zero from non-zero.
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_READ_FAULT = 30;
constexpr LONG ERROR_GEN_FAILURE = 31;
constexpr LONG ERROR_ALREADY_INITIALIZED = 1247;

// A write returns once its bytes are out, or after this long with what went out.
constexpr int kWriteWaitMs = 1000;

static_assert(static_cast<int>(CSerialWnd::EData8) == QSerialPort::Data8);
static_assert(static_cast<int>(CSerialWnd::EParNone) == QSerialPort::NoParity);
static_assert(static_cast<int>(CSerialWnd::EStop1) == QSerialPort::OneStop);

OpenError OpenErrorOf(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return OpenError::NotFound;
    case QSerialPort::PermissionError:  // also: held by another process
        return OpenError::Refused;
    default:
        return OpenError::Other;
    }
}

LONG OpenErrorCode(OpenError error)
{
    switch (error) {
    case OpenError::NotAPortName:
    case OpenError::NotFound:
        return ERROR_FILE_NOT_FOUND;
    case OpenError::Refused:
        return ERROR_ACCESS_DENIED;
    case OpenError::AlreadyOpen:
        return ERROR_ALREADY_INITIALIZED;
    case OpenError::Other:
        break;
    }
    return ERROR_GEN_FAILURE;
}

} // namespace

struct CSerialWnd::Impl {
    std::unique_ptr<QSerialPort> port;
    EventHandler onEvents;
    bool gone = false;
    // Counts openings, so that a device-gone close queued for an earlier opening does
    // nothing to a later one.
    unsigned opening = 0;
    std::function<void()> deviceGone;
    // The device the last Open chose, and why it failed when it did.
    std::optional<ResolvedPort> resolved;
    OpenError openError = OpenError::Other;
    // Context of the queued device-gone close: destroyed with the CSerialWnd, which
    // drops a close still queued.
    QObject context;

    void Notify(WORD events)
    {
        if (port && !gone && onEvents)
            onEvents(events);
    }

    void OnError(CSerialWnd& owner, unsigned openingSeen, QSerialPort::SerialPortError error)
    {
        switch (error) {
        case QSerialPort::ReadError:
        case QSerialPort::ResourceError:
            // The device is gone and Qt would go on reporting it: close the port, but
            // not from inside its own signal.
            if (gone)
                return;
            Notify(CSerialWnd::EEventError);
            gone = true;
            QMetaObject::invokeMethod(
                &context,
                [this, &owner, openingSeen] {
                    if (opening != openingSeen)
                        return;
                    owner.Close();
                    if (deviceGone)
                        deviceGone();
                },
                Qt::QueuedConnection);
            return;
        case QSerialPort::WriteError:
        case QSerialPort::UnknownError:
            Notify(CSerialWnd::EEventError);
            return;
        default:
            // Results of the port object's own calls, answered by their return values.
            return;
        }
    }
};

CSerialWnd::CSerialWnd() : m_impl(std::make_unique<Impl>()) {}

CSerialWnd::~CSerialWnd() { Close(); }

LONG CSerialWnd::Open(const std::string& device, EventHandler onEvents, DWORD inQueue,
                      DWORD /*outQueue: Qt's write buffer grows as needed*/)
{
    Impl& impl = *m_impl;
    const auto fail = [&impl](OpenError error) {
        impl.openError = error;
        return OpenErrorCode(error);
    };
    if (impl.port)
        return fail(OpenError::AlreadyOpen);
    impl.resolved = ResolvePortNow(device);
    if (!impl.resolved)
        return fail(OpenError::NotAPortName);

    const CTerminalProbe probe(impl.resolved->path);
    switch (probe.Result()) {
    case TerminalCheck::Missing:
        return fail(OpenError::NotFound);
    case TerminalCheck::Refused:
        return fail(OpenError::Refused);
    case TerminalCheck::NotTerminal:
        return fail(OpenError::Other);
    case TerminalCheck::Terminal:
        break;
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(QString::fromStdString(impl.resolved->path));
    port->setReadBufferSize(inQueue);
    if (!port->open(QIODevice::ReadWrite))
        return fail(OpenErrorOf(port->error()));
#ifndef _WIN32
    // The path could have been swapped since the probe: nothing is written but to a
    // terminal.
    if (isatty(static_cast<int>(port->handle())) != 1)
        return fail(OpenError::Other);
#endif

    impl.onEvents = std::move(onEvents);
    impl.gone = false;
    const unsigned opening = ++impl.opening;

    QObject::connect(port.get(), &QSerialPort::readyRead, port.get(),
                     [&impl] { impl.Notify(EEventRecv); });
    QObject::connect(port.get(), &QSerialPort::errorOccurred, port.get(),
                     [this, &impl, opening](QSerialPort::SerialPortError error) {
                         impl.OnError(*this, opening, error);
                     });
    impl.port = std::move(port);
    return 0;
}

LONG CSerialWnd::Setup(DWORD baudRate, EDataBits dataBits, EParity parity, EStopBits stopBits)
{
    QSerialPort* port = m_impl->port.get();
    if (!port)
        return ERROR_INVALID_HANDLE;
    bool ok = port->setBaudRate(static_cast<qint32>(baudRate));
    ok = port->setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) && ok;
    ok = port->setParity(static_cast<QSerialPort::Parity>(parity)) && ok;
    ok = port->setStopBits(static_cast<QSerialPort::StopBits>(stopBits)) && ok;
    port->clearError();
    return ok ? 0 : ERROR_GEN_FAILURE;
}

LONG CSerialWnd::SetupHandshaking(EHandshake /*handshake: off is the only mode*/)
{
    QSerialPort* port = m_impl->port.get();
    if (!port)
        return ERROR_INVALID_HANDLE;
    bool ok = port->setFlowControl(QSerialPort::NoFlowControl);
    // A pseudo-terminal has no modem lines: these fail there and must not spoil the port.
    ok = port->setDataTerminalReady(false) && ok;
    ok = port->setRequestToSend(false) && ok;
    port->clearError();
    return ok ? 0 : ERROR_GEN_FAILURE;
}

LONG CSerialWnd::Read(void* data, std::size_t length, DWORD* read)
{
    if (read)
        *read = 0;
    QSerialPort* port = m_impl->port.get();
    if (!port)
        return ERROR_INVALID_HANDLE;
    const qint64 count = port->read(static_cast<char*>(data), static_cast<qint64>(length));
    if (count < 0)
        return ERROR_READ_FAULT;
    if (read)
        *read = static_cast<DWORD>(count);
    return 0;
}

LONG CSerialWnd::Write(const std::string& text, DWORD* written)
{
    if (written)
        *written = 0;
    QSerialPort* port = m_impl->port.get();
    if (!port)
        return ERROR_INVALID_HANDLE;
    const auto size = static_cast<qint64>(text.size());
    const qint64 queued = port->write(text.data(), size);
    if (queued < 0) {
        port->clearError();
        return ERROR_WRITE_FAULT;
    }
    const QDeadlineTimer deadline(kWriteWaitMs);
    while (port->isOpen() && port->bytesToWrite() > 0 &&
           port->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
    }
    const qint64 out = queued - (port->isOpen() ? port->bytesToWrite() : queued);
    port->clearError();
    if (written)
        *written = static_cast<DWORD>(out);
    return out == size ? 0 : ERROR_WRITE_FAULT;
}

bool CSerialWnd::IsOpen() const { return m_impl->port && m_impl->port->isOpen(); }

LONG CSerialWnd::Close()
{
    Impl& impl = *m_impl;
    if (!impl.port)
        return 0;
    // Closing may itself report errors (the device is gone); none of them is wanted now.
    QObject::disconnect(impl.port.get(), nullptr, nullptr, nullptr);
    impl.port->close();
    impl.port.reset();
    ++impl.opening;
    return 0;
}

int CSerialWnd::Descriptor() const
{
#ifdef _WIN32
    return -1;
#else
    return IsOpen() ? static_cast<int>(m_impl->port->handle()) : -1;
#endif
}

std::optional<ResolvedPort> CSerialWnd::LastResolved() const
{
    return m_impl->resolved;
}

OpenError CSerialWnd::LastOpenError() const
{
    return m_impl->openError;
}

void CSerialWnd::SetDeviceGoneHandler(std::function<void()> handler)
{
    m_impl->deviceGone = std::move(handler);
}
