#include "platform/indicamera/IndiCaptureDriver.h"

#include <QTimer>

namespace {

// How often the camera's events are taken: well within a frame of its stream.
constexpr int kPumpIntervalMs = 10;

}  // namespace

CIndiCaptureDriver::CIndiCaptureDriver(IndiTarget target, LineHandler lines, IndiCameraTimeouts timeouts)
    : m_target(std::move(target)),
      m_format(MakeFrameFormat({kIndiViewWidth, kIndiViewHeight, 24})),
      m_camera(std::make_unique<CIndiCamera>(
          std::move(lines),
          [this](std::span<const std::uint8_t> frame) {
              if (m_sink)
                  m_sink(frame.data(), frame.size());
          },
          [this](bool present) {
              if (m_presenceSink)
                  m_presenceSink(present);
          },
          timeouts)),
      m_pump(std::make_unique<QTimer>())
{
    m_pump->setInterval(kPumpIntervalMs);
    QObject::connect(m_pump.get(), &QTimer::timeout, m_pump.get(), [this] { m_camera->Pump(); });
}

CIndiCaptureDriver::~CIndiCaptureDriver()
{
    Stop();
}

bool CIndiCaptureDriver::SetFormat(const BITMAPINFOHEADER& format)
{
    return IsDeliverable(format) && SizeOf(format) == SizeOf(m_format);
}

void CIndiCaptureDriver::Start(FrameSink sink)
{
    m_sink = std::move(sink);
    m_camera->Start(m_target);
    m_pump->start();
}

void CIndiCaptureDriver::Stop()
{
    m_pump->stop();
    m_camera->Stop();
    m_sink = nullptr;
}

std::string IndiCameraDescription(const IndiTarget& target)
{
    return "INDI: " + target.device + " @ " + FormatIndiServer(target);
}
