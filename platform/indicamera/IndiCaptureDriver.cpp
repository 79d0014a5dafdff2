/*
 * Puts a CIndiCamera behind the capture-driver interface. The camera's frames and presence changes
 * are forwarded to sinks set later, and a 10 ms Qt timer calls the camera's Pump between Start and
 * Stop. The format is fixed at the INDI view size at 24 bits, so SetFormat only checks a request
 * against it. The free functions turn a target into the id and description the camera list shows
 * and back, and build the list entry whose opener makes a new driver with the latest levels.
 */
#include "platform/indicamera/IndiCaptureDriver.h"

#include "platform/indicamera/IndiSettingsDialog.h"

#include <QTimer>

namespace {

// How often the camera's events are taken: well within a frame of its stream.
constexpr int kPumpIntervalMs = 10;
constexpr std::string_view kIdPrefix = "indi:";

}  // namespace

CIndiCaptureDriver::CIndiCaptureDriver(IndiTarget target, LineHandler lines, const StretchLevels& levels,
                                       KeepLevels keepLevels, IndiCameraTimeouts timeouts)
    : m_target(std::move(target)),
      m_format(MakeFrameFormat({kIndiViewWidth, kIndiViewHeight, 24})),
      m_keepLevels(std::move(keepLevels)),
      m_camera(std::make_unique<CIndiCamera>(
          std::move(lines),
          [this](std::span<const std::uint8_t> frame) {
              // Frames arriving before Start or after Stop find no sink and are dropped.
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
    m_camera->SetStretch(levels);
    m_pump->setInterval(kPumpIntervalMs);
    // The timer is also the connection's context, so the connection ends with the timer.
    QObject::connect(m_pump.get(), &QTimer::timeout, m_pump.get(), [this] { m_camera->Pump(); });
}

CIndiCaptureDriver::~CIndiCaptureDriver()
{
    // The pump and the camera are stopped before the members are destroyed.
    Stop();
}

bool CIndiCaptureDriver::SetFormat(const BITMAPINFOHEADER& format)
{
    // Only a deliverable format of the current size is accepted; nothing is changed either way.
    return IsDeliverable(format) && SizeOf(format) == SizeOf(m_format);
}

void CIndiCaptureDriver::Start(FrameSink sink)
{
    m_sink = std::move(sink);
    m_camera->Start(m_target);
    // The pump starts after the camera has been given its target.
    m_pump->start();
}

void CIndiCaptureDriver::Stop()
{
    // The pump stops first, so no Pump runs while the camera is stopping.
    m_pump->stop();
    m_camera->Stop();
    m_sink = nullptr;
}

void CIndiCaptureDriver::ShowSettings(QWidget* parent)
{
    CIndiSettingsDialog dialog(*m_camera, m_keepLevels, parent);
    dialog.exec();
}

std::string IndiCameraDescription(const IndiTarget& target)
{
    return "INDI: " + target.device + " @ " + FormatIndiServer(target);
}

std::string IndiCameraId(const IndiTarget& target)
{
    return std::string(kIdPrefix) + FormatIndiTarget(target);
}

std::optional<IndiTarget> IndiCameraTarget(const std::string& id)
{
    if (!id.starts_with(kIdPrefix))
        return std::nullopt;
    // The prefix is removed before parsing: "indi:localhost:7624/CCD Simulator" parses
    // "localhost:7624/CCD Simulator".
    return ParseIndiTarget(std::string_view(id).substr(kIdPrefix.size())).target;
}

CameraEntry IndiCameraEntry(const IndiTarget& target, const StretchLevels& levels, CIndiCamera::LineHandler lines,
                            CIndiCaptureDriver::KeepLevels keepLevels)
{
    // The camera opened again takes the levels last set.
    auto current = std::make_shared<StretchLevels>(levels);
    // Shared by the keep callback and the opener, so levels set in one driver's settings reach the
    // next driver opened.
    CIndiCaptureDriver::KeepLevels keep = [current, keepLevels](const StretchLevels& set) {
        *current = set;
        if (keepLevels)
            keepLevels(set);
    };
    return {{IndiCameraId(target), IndiCameraDescription(target), {}},
            [target, current, lines, keep]() -> std::unique_ptr<CCaptureDriver> {
                // Each opening builds a new driver from the levels current at that moment.
                return std::make_unique<CIndiCaptureDriver>(target, lines, *current, keep);
            }};
}

void AddIndiCamera(const IndiTarget& target, const StretchLevels& levels, CIndiCamera::LineHandler lines,
                   CIndiCaptureDriver::KeepLevels keepLevels)
{
    CameraEntry entry = IndiCameraEntry(target, levels, std::move(lines), std::move(keepLevels));
    AddCamera(std::move(entry.info), std::move(entry.open));
}
