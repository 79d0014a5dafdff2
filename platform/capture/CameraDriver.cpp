/*
 * CCameraDriver wraps one Qt camera device. Start keeps the sink and, while the device is present,
 * StartCamera builds the receiver, video sink, camera and session; each frame is converted into
 * m_frame and handed to the sink. OnDevicesChanged tears the camera down when the device leaves
 * and rebuilds it when the device returns, then tells the presence sink. SetFormat restarts a
 * running stream with the same sink. CreateCameraDriver maps an index onto added cameras or the
 * system's devices.
 */
#include "platform/capture/CameraDriver.h"

#include "platform/capture/CameraCatalogue.h"
#include "platform/capture/FrameConversion.h"

#include <QCamera>
#include <QCameraFormat>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>

namespace {

// The camera's own format closest above the wanted size, so that the picture is scaled
// down rather than up; the largest one when none is big enough.
QCameraFormat ChooseCameraFormat(const QCameraDevice& device, const BITMAPINFOHEADER& wanted)
{
    // A covering format beats any format that does not cover. Among covering formats the smallest
    // area wins, and among the rest the largest. For example, wanting 640 x 480 from 320 x 240,
    // 1280 x 720 and 1920 x 1080 picks 1280 x 720. A device with no formats answers a null format.
    QCameraFormat best;
    qint64 bestArea = 0;
    bool bestCovers = false;
    for (const QCameraFormat& format : device.videoFormats()) {
        const QSize size = format.resolution();
        const qint64 area = qint64(size.width()) * size.height();
        const bool covers = size.width() >= wanted.biWidth && size.height() >= wanted.biHeight;
        const bool better = best.isNull() || (covers && !bestCovers)
            || (covers == bestCovers && (covers ? area < bestArea : area > bestArea));
        if (better) {
            best = format;
            bestArea = area;
            bestCovers = covers;
        }
    }
    return best;
}

}  // namespace

CCameraDriver::CCameraDriver(const QCameraDevice& device)
    : m_device(device), m_format(MakeFrameFormat({320, 240, 24})), m_frame(FrameBytes(m_format)),
      m_devices(std::make_unique<QMediaDevices>())
{
    // The connection's context is m_devices, so it goes when m_devices is destroyed.
    QObject::connect(m_devices.get(), &QMediaDevices::videoInputsChanged, m_devices.get(),
                     [this] { OnDevicesChanged(); });
}

std::vector<FrameSize> CCameraDriver::Sizes() const
{
    // Worked out afresh from the device's formats on every call.
    return CameraFrameSizes(CameraInfoOf(m_device));
}

// The camera goes with its device and is made again when the device returns: a camera
// object whose device vanished delivers nothing more.
void CCameraDriver::OnDevicesChanged()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    const auto at = std::find_if(cameras.begin(), cameras.end(),
                                 [this](const QCameraDevice& camera) { return camera.id() == m_device.id(); });
    const bool present = at != cameras.end();
    // Only a change in this device's presence acts; other cameras coming and going are ignored.
    if (present == m_present)
        return;
    m_present = present;
    if (present) {
        m_device = *at;
        // The camera is rebuilt only when frames are still wanted.
        if (m_sink)
            StartCamera();
    } else {
        // The sink is kept, so frames resume when the device returns.
        StopCamera();
    }
    if (m_presenceSink)
        m_presenceSink(present);
}

CCameraDriver::~CCameraDriver()
{
    Stop();
}

bool CCameraDriver::SetFormat(const BITMAPINFOHEADER& format)
{
    // A refused format changes nothing.
    if (!IsDeliverable(format))
        return false;
    const bool streaming = m_sink != nullptr;
    // The sink is copied first because Stop clears m_sink.
    FrameSink sink = m_sink;
    if (streaming)
        Stop();
    m_format = MakeFrameFormat(SizeOf(format));
    // The frame buffer is resized for the new format and zero-filled.
    m_frame.assign(FrameBytes(m_format), 0);
    if (streaming)
        Start(std::move(sink));
    return true;
}

void CCameraDriver::Start(FrameSink sink)
{
    // Releases any running camera before the new sink takes over.
    Stop();
    m_sink = std::move(sink);
    // For an absent device only the sink is kept; OnDevicesChanged starts the camera when the
    // device returns.
    if (m_present)
        StartCamera();
}

void CCameraDriver::StartCamera()
{
    StopCamera();
    m_receiver = std::make_unique<QObject>();
    m_videoSink = std::make_unique<QVideoSink>();
    m_camera = std::make_unique<QCamera>(m_device);
    m_session = std::make_unique<QMediaCaptureSession>();
    // A null format leaves the camera's own default format.
    if (const QCameraFormat format = ChooseCameraFormat(m_device, m_format); !format.isNull())
        m_camera->setCameraFormat(format);
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_videoSink.get());
    // Connected through m_receiver, so resetting it cuts the connection.
    QObject::connect(m_videoSink.get(), &QVideoSink::videoFrameChanged, m_receiver.get(),
                     [this](const QVideoFrame& frame) { OnVideoFrame(frame); });
    m_camera->start();
}

void CCameraDriver::Stop()
{
    StopCamera();
    m_sink = nullptr;
}

void CCameraDriver::StopCamera()
{
    m_receiver.reset();
    if (m_camera)
        m_camera->stop();
    // The session goes before the camera and video sink it was given.
    m_session.reset();
    m_camera.reset();
    m_videoSink.reset();
}

void CCameraDriver::OnVideoFrame(const QVideoFrame& frame)
{
    // A frame that fails to convert is dropped. The sink receives the same buffer every time,
    // overwritten by the next frame.
    if (m_sink && ConvertVideoFrame(frame, m_format, m_frame))
        m_sink(m_frame.data(), m_frame.size());
}

// Index 0 opens, in order: the selected added camera; the first added camera when the system lists
// none; the system camera with the selected id; or else the system's first camera. Any other index
// is the system's camera at that position.
std::unique_ptr<CCaptureDriver> CreateCameraDriver(int index)
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    // An added camera chosen, or the first one listed when the system has none.
    if (index == 0) {
        if (std::unique_ptr<CCaptureDriver> added = OpenAddedCamera(SelectedCamera()))
            return added;
        if (cameras.isEmpty())
            return OpenAddedCamera(FirstAddedCamera());
    }
    // An index beyond the system's list answers null.
    if (index < 0 || index >= cameras.size())
        return nullptr;
    if (index == 0) {
        for (const QCameraDevice& camera : cameras) {
            if (camera.id().toStdString() == SelectedCamera())
                return std::make_unique<CCameraDriver>(camera);
        }
    }
    return std::make_unique<CCameraDriver>(cameras[index]);
}
