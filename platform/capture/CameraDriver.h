#pragma once
// The cameras of the system as capture drivers, through Qt Multimedia: driver n is the
// n-th camera the system lists. The camera is opened when frames are asked for and
// released when they stop or the driver goes.
#include "platform/capture/CaptureDriver.h"

#include <QCameraDevice>

#include <memory>
#include <vector>

class QCamera;
class QMediaCaptureSession;
class QObject;
class QVideoFrame;
class QVideoSink;

class CCameraDriver : public CCaptureDriver {
public:
    // Starts at 320 x 240, 24 bits.
    explicit CCameraDriver(const QCameraDevice& device);
    ~CCameraDriver() override;

    BITMAPINFOHEADER Format() const override { return m_format; }
    bool SetFormat(const BITMAPINFOHEADER& format) override;
    std::vector<FrameSize> Sizes() const override { return StandardFrameSizes(); }
    void Start(FrameSink sink) override;
    void Stop() override;

private:
    void OnVideoFrame(const QVideoFrame& frame);

    QCameraDevice m_device;
    BITMAPINFOHEADER m_format;
    std::vector<BYTE> m_frame;
    FrameSink m_sink;
    // Frames are taken on the UI thread through this object; it goes first on Stop so
    // that nothing arrives while the camera is torn down.
    std::unique_ptr<QObject> m_receiver;
    std::unique_ptr<QVideoSink> m_videoSink;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
};

// The camera driver for this index; null when the system lists no such camera.
std::unique_ptr<CCaptureDriver> CreateCameraDriver(int index);
