#pragma once
// An INDI camera as a capture driver beside the Qt cameras: its frames, already fitted to
// the view's 320 x 240 at 24 bits, take the path a webcam's take. The camera is reached
// when frames are asked for and left when they stop; a camera out of reach is a camera
// that vanished, and frames go on by themselves when it comes back.
#include "indi/IndiTarget.h"
#include "platform/capture/CameraCatalogue.h"
#include "platform/capture/CaptureDriver.h"
#include "platform/indicamera/IndiCamera.h"

#include <memory>
#include <optional>
#include <string>

class QTimer;

class CIndiCaptureDriver : public CCaptureDriver {
public:
    using LineHandler = CIndiCamera::LineHandler;

    // Levels the operator sets in the camera's settings go to keepLevels.
    using KeepLevels = std::function<void(const StretchLevels& levels)>;

    CIndiCaptureDriver(IndiTarget target, LineHandler lines, const StretchLevels& levels = {},
                       KeepLevels keepLevels = {}, IndiCameraTimeouts timeouts = {});
    ~CIndiCaptureDriver() override;

    BITMAPINFOHEADER Format() const override { return m_format; }
    bool SetFormat(const BITMAPINFOHEADER& format) override;
    std::vector<FrameSize> Sizes() const override { return {SizeOf(m_format)}; }
    void Start(FrameSink sink) override;
    void Stop() override;
    void SetPresenceSink(PresenceSink sink) override { m_presenceSink = std::move(sink); }
    bool HasSettings() const override { return true; }
    void ShowSettings(QWidget* parent) override;

    CIndiCamera& Camera() { return *m_camera; }

private:
    IndiTarget m_target;
    BITMAPINFOHEADER m_format;
    FrameSink m_sink;
    PresenceSink m_presenceSink;
    KeepLevels m_keepLevels;
    std::unique_ptr<CIndiCamera> m_camera;
    std::unique_ptr<QTimer> m_pump;
};

// "INDI: <device> @ host:port", as the camera chooser lists it.
std::string IndiCameraDescription(const IndiTarget& target);
// "indi:HOST:PORT/DEVICE", the id camera/id keeps an INDI camera by, and back; none for the
// id of another camera or a damaged one.
std::string IndiCameraId(const IndiTarget& target);
std::optional<IndiTarget> IndiCameraTarget(const std::string& id);
// The INDI camera as the camera chooser lists it, with the driver that opens it with these
// levels, tells its lines to lines and the levels the operator sets to keepLevels.
CameraEntry IndiCameraEntry(const IndiTarget& target, const StretchLevels& levels, CIndiCamera::LineHandler lines,
                            CIndiCaptureDriver::KeepLevels keepLevels = {});
// Lists that camera beside the system's cameras.
void AddIndiCamera(const IndiTarget& target, const StretchLevels& levels, CIndiCamera::LineHandler lines,
                   CIndiCaptureDriver::KeepLevels keepLevels = {});
