#pragma once
// The cameras of the system as capture drivers, through Qt Multimedia: driver 0 is the
// camera chosen in the format dialog (the first when none is chosen or it is missing),
// driver n the n-th camera the system lists. The camera is opened when frames are asked for and
// released when they stop or the driver goes.
#include "platform/capture/CaptureDriver.h"

#include <QCameraDevice>

#include <memory>
#include <vector>

class QCamera;
class QMediaCaptureSession;
class QMediaDevices;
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
    std::vector<FrameSize> Sizes() const override;
    void Start(FrameSink sink) override;
    void Stop() override;
    void SetPresenceSink(PresenceSink sink) override { m_presenceSink = std::move(sink); }

private:
    void OnVideoFrame(const QVideoFrame& frame);
    void OnDevicesChanged();
    void StartCamera();
    void StopCamera();

    QCameraDevice m_device;
    BITMAPINFOHEADER m_format;
    std::vector<BYTE> m_frame;
    FrameSink m_sink;
    PresenceSink m_presenceSink;
    bool m_present = true;
    // Tells when the system's list of cameras changes: an unplugged camera leaves it.
    std::unique_ptr<QMediaDevices> m_devices;
    // Frames are taken on the UI thread through this object; it goes first on Stop so
    // that nothing arrives while the camera is torn down.
    std::unique_ptr<QObject> m_receiver;
    std::unique_ptr<QVideoSink> m_videoSink;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
};

// The camera driver for this index; null when the system lists no such camera.
std::unique_ptr<CCaptureDriver> CreateCameraDriver(int index);
