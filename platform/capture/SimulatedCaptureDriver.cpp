/*
 * Delivers frames made by a function at a fixed interval on a repeating precise timer; the frame
 * buffer is allocated once at the driver's one size and refilled on each tick.
 */
#include "platform/capture/SimulatedCaptureDriver.h"

#include <QTimer>

CSimulatedCaptureDriver::CSimulatedCaptureDriver(FrameSource source, FrameSize size, int intervalMs)
    : m_source(std::move(source)),
      m_format(MakeFrameFormat(size)),
      m_frame(FrameBytes(m_format)),
      m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(intervalMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { Deliver(); });
}

CSimulatedCaptureDriver::~CSimulatedCaptureDriver() = default;

bool CSimulatedCaptureDriver::SetFormat(const BITMAPINFOHEADER& format)
{
    // Accepts only a deliverable format of the size already set, and changes nothing.
    return IsDeliverable(format) && SizeOf(format) == SizeOf(m_format);
}

void CSimulatedCaptureDriver::Start(FrameSink sink)
{
    m_sink = std::move(sink);
    m_timer->start();
}

void CSimulatedCaptureDriver::Stop()
{
    m_timer->stop();
    m_sink = nullptr;
}

void CSimulatedCaptureDriver::Deliver()
{
    // Ticks before Start, after Stop or without a source deliver nothing.
    if (!m_sink || !m_source)
        return;
    // The source fills the buffer in place, and the sink then receives that same buffer.
    m_source(m_frame.data(), m_frame.size());
    m_sink(m_frame.data(), m_frame.size());
}
