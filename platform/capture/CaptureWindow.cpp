/*
 * Implements CCaptureWindow. Connect makes a driver through CreateCaptureDriver, allocates a
 * Buffers set for its format, and streams while preview is on. Driver frames land in
 * OnDriverFrame, which copies them into the waiting slot. Each tick of the preview timer calls
 * OnPreviewTick, which moves the waiting frame into the preview buffer, runs the frame callback on
 * it, and schedules a repaint; paintEvent then draws that buffer upright. The driver's presence
 * and no-frames reports set flags that paintEvent draws as notices, and any format change replaces
 * the whole Buffers set.
 */
#include "platform/capture/CaptureWindow.h"

#include "platform/capture/CameraCatalogue.h"
#include "platform/capture/CaptureDrivers.h"
#include "platform/capture/FormatDialog.h"
#include "platform/dialog/QtHandles.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cstring>

namespace {

// Shown on the empty view when a replayed file gave no frame.
constexpr char kNoFramesNotice[] = "재생할 프레임이 없습니다";
// Shown over the last picture while the camera is away.
constexpr char kDeviceLostNotice[] = "카메라가 보이지 않습니다. 마지막 화면입니다.\n카메라가 돌아오면 다시 보여 줍니다.";

// The image is built over the memory of pixels with the padded stride, so bytes written into the
// buffer later, including by the callback, appear in it; any depth other than 24 is read as 5-5-5.
QImage PictureOver(std::vector<BYTE>& pixels, const BITMAPINFOHEADER& format)
{
    const auto layout = format.biBitCount == 24 ? QImage::Format_BGR888 : QImage::Format_RGB555;
    return QImage(pixels.data(), format.biWidth, format.biHeight,
                  static_cast<qsizetype>(FrameStride(format)), layout);
}

}  // namespace

// picture is declared after preview, so preview already has its final size when the image is built
// over it.
CCaptureWindow::Buffers::Buffers(const BITMAPINFOHEADER& format)
    : waiting(FrameBytes(format)), preview(FrameBytes(format)), picture(PictureOver(preview, format))
{
    // The header points at preview, so the callback is handed the same bytes that are then
    // painted.
    header.lpData = preview.data();
    header.dwBufferLength = static_cast<DWORD>(preview.size());
    header.dwBytesUsed = static_cast<DWORD>(preview.size());
}

CCaptureWindow::CCaptureWindow(QWidget* parent, int controlId) : QWidget(parent), m_controlId(controlId)
{
    m_handle = HandleFromWidget(this);
    m_previewTimer.setInterval(static_cast<int>(kDefaultPreviewRateMs));
    m_previewTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_previewTimer, &QTimer::timeout, this, &CCaptureWindow::OnPreviewTick);
}

CCaptureWindow::~CCaptureWindow()
{
    // The driver goes first: no frame may arrive into a half-destroyed window.
    m_driver.reset();
}

bool CCaptureWindow::Connect(int index)
{
    // The old driver is stopped first even if the new index fails; a failed Connect leaves the
    // window with no driver.
    Disconnect();
    std::unique_ptr<CCaptureDriver> driver = CreateCaptureDriver(index);
    // A driver whose starting format cannot be delivered is destroyed here and never kept.
    if (!driver || !IsDeliverable(driver->Format()))
        return false;
    m_driver = std::move(driver);
    // Both sinks capture this; the destructor resets the driver before the widget is torn down.
    m_driver->SetPresenceSink([this](bool present) { OnPresence(present); });
    m_driver->SetNoFramesSink([this] { OnNoFrames(); });
    m_noFrames = false;
    // Fresh buffers, with the flags below cleared, so no frame from an earlier driver or format is
    // shown.
    m_buffers = std::make_shared<Buffers>(m_driver->Format());
    m_waiting = false;
    m_hasPicture = false;
    m_deviceLost = false;
    // Starts streaming only if preview was already switched on.
    UpdateStreaming();
    return true;
}

void CCaptureWindow::OnPresence(bool present)
{
    // A repeated report of the same state is ignored, so the callback hears each change once.
    if (m_deviceLost == !present)
        return;
    m_deviceLost = !present;
    // A frame waiting from before the change is dropped.
    m_waiting = false;
    update();
    if (m_presenceCallback)
        m_presenceCallback(m_handle, present ? TRUE : FALSE);
}

void CCaptureWindow::OnNoFrames()
{
    m_noFrames = true;
    update();
    if (m_noFramesCallback)
        m_noFramesCallback(m_handle);
}

bool CCaptureWindow::Disconnect()
{
    // Nothing connected: answers false, so capDriverDisconnect fails.
    if (!m_driver)
        return false;
    m_driver->SetPresenceSink(nullptr);
    m_driver->Stop();
    m_driver.reset();
    // m_buffers and m_hasPicture are kept, so the last picture stays painted after disconnecting.
    m_deviceLost = false;
    m_streaming = false;
    m_previewTimer.stop();
    m_waiting = false;
    return true;
}

DWORD CCaptureWindow::GetFormat(BITMAPINFO* format, DWORD size) const
{
    if (!m_driver)
        return 0;
    // A null format answers the size of a whole block, whatever size says.
    if (!format)
        return sizeof(BITMAPINFO);
    BITMAPINFO block{};
    block.bmiHeader = m_driver->Format();
    // Copies the smaller of size and the block, so a caller that passes only a header's worth of
    // bytes gets the header alone.
    const DWORD copied = std::min<DWORD>(size, sizeof block);
    std::memcpy(format, &block, copied);
    return copied;
}

bool CCaptureWindow::SetFormat(const BITMAPINFO* format, DWORD size)
{
    // At least a whole header is required; only the header is read from the block.
    if (!m_driver || !format || size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, &format->bmiHeader, sizeof header);
    return ApplyFormat(header);
}

bool CCaptureWindow::ApplyFormat(const BITMAPINFOHEADER& format)
{
    // When the driver refuses, the buffers and the picture stay as they were.
    if (!m_driver->SetFormat(format))
        return false;
    // Built from the format the driver reports afterwards; a callback still running holds its own
    // reference to the old set.
    m_buffers = std::make_shared<Buffers>(m_driver->Format());
    m_waiting = false;
    // The new preview buffer holds no frame yet, so nothing is drawn until the next tick.
    m_hasPicture = false;
    update();
    return true;
}

bool CCaptureWindow::SetPreviewRate(UINT milliseconds)
{
    // Zero is refused and leaves the interval unchanged.
    if (milliseconds == 0)
        return false;
    // Capped at 1,000,000 ms so the cast to int cannot overflow.
    m_previewTimer.setInterval(static_cast<int>(std::min<UINT>(milliseconds, 1'000'000)));
    return true;
}

bool CCaptureWindow::SetPreview(bool on)
{
    // The preview setting is kept even without a driver, so a later Connect starts streaming; the
    // answer is false while no driver is connected.
    m_preview = on;
    UpdateStreaming();
    return m_driver != nullptr;
}

void CCaptureWindow::UpdateStreaming()
{
    // Start and Stop are called only when this wanted state differs from m_streaming.
    const bool wanted = m_preview && m_driver;
    if (wanted == m_streaming)
        return;
    m_streaming = wanted;
    if (wanted) {
        // Restarted so that frame timestamps count from the start of the stream.
        m_previewClock.start();
        m_driver->Start([this](const BYTE* data, std::size_t size) { OnDriverFrame(data, size); });
        m_previewTimer.start();
    } else {
        if (m_driver)
            m_driver->Stop();
        m_previewTimer.stop();
    }
}

void CCaptureWindow::OnDriverFrame(const BYTE* data, std::size_t size)
{
    // A frame whose size differs from the current slot, such as one delivered in an older format,
    // is dropped.
    if (!m_buffers || size != m_buffers->waiting.size())
        return;
    std::memcpy(m_buffers->waiting.data(), data, size);
    // Overwrites any frame not yet previewed, so only the newest one reaches the preview.
    m_waiting = true;
    m_waitingTime = static_cast<DWORD>(m_previewClock.elapsed());
}

void CCaptureWindow::OnPreviewTick()
{
    // A callback that opened a modal box is still working on the preview buffer: the
    // waiting frame stays where it is until it returns.
    if (m_inCallback || !m_waiting || !m_buffers)
        return;
    // The local reference keeps this set alive if the callback changes the format.
    const std::shared_ptr<Buffers> buffers = m_buffers;
    std::memcpy(buffers->preview.data(), buffers->waiting.data(), buffers->preview.size());
    m_waiting = false;
    // The time the frame arrived, not the time it is previewed.
    buffers->header.dwTimeCaptured = m_waitingTime;
    buffers->header.dwFlags = 0;

    if (m_callback) {
        // If the callback destroys the window, alive goes null and no member is touched
        // afterwards.
        QPointer<CCaptureWindow> alive(this);
        m_inCallback = true;
        m_callback(m_handle, &buffers->header);
        if (!alive)
            return;
        m_inCallback = false;
        if (buffers != m_buffers)
            return;  // the format changed meanwhile: this frame is no longer shown
    }
    m_hasPicture = true;
    update();
}

void CCaptureWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn at the image's own size from the top-left corner, not scaled to the widget.
    if (m_hasPicture && m_buffers) {
        // Rows are stored bottom-up: the first row of the buffer is the bottom line.
        const QImage& picture = m_buffers->picture;
        painter.save();
        painter.translate(0, picture.height());
        painter.scale(1, -1);
        painter.drawImage(0, 0, picture);
        painter.restore();
    }
    if (m_noFrames && !m_hasPicture) {
        painter.setPen(Qt::yellow);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(kNoFramesNotice));
    }
    if (m_deviceLost) {
        // A 44-pixel band along the bottom edge, in translucent black, behind the notice.
        const QRect band(0, height() - 44, width(), 44);
        painter.fillRect(band, QColor(0, 0, 0, 170));
        painter.setPen(Qt::yellow);
        painter.drawText(band, Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(kDeviceLostNotice));
    }
}

// With no camera to open, the dialog still opens where the operator can name one.
bool CCaptureWindow::ShowFormatDialog()
{
    const CameraNamer namer = InstalledCameraNamer();
    // Refused during a frame callback, and when there is neither a driver nor a namer.
    if (m_inCallback || !(m_driver || namer.ask))
        return false;
    QPointer<CCaptureWindow> alive(this);
    const std::vector<CameraInfo> cameras = ListCameras();
    const int current = SelectedCameraIndex(cameras);
    std::function<void(QWidget*)> openSettings;
    // The lambda checks m_driver again because the driver can be disconnected while the dialog is
    // open.
    if (m_driver && m_driver->HasSettings())
        openSettings = [this](QWidget* parent) {
            if (m_driver)
                m_driver->ShowSettings(parent);
        };
    // Without a driver the sizes are empty and the current size is the default; the dialog uses a
    // listed camera's sizes instead.
    const std::vector<FrameSize> sizes = m_driver ? m_driver->Sizes() : std::vector<FrameSize>{};
    const FrameSize size = m_driver ? SizeOf(m_driver->Format()) : FrameSize{};
    // Tracked with QPointer because destroying window() during exec takes the dialog with it.
    QPointer<CFormatDialog> dialog =
        new CFormatDialog(cameras, current, sizes, size, window(), std::move(openSettings), namer);
    const int result = dialog->exec();
    // The dialog's owner may have been destroyed while it was open, and the dialog with it.
    const FrameSize chosen = dialog ? dialog->Chosen() : FrameSize{};
    const int camera = dialog ? dialog->ChosenCamera() : -1;
    const std::vector<CameraInfo> offered = dialog ? dialog->OfferedCameras() : cameras;
    const std::vector<CameraEntry> named = dialog ? dialog->NamedCameras() : std::vector<CameraEntry>{};
    delete dialog.data();
    if (!alive)
        return false;
    // Cancel still answers true, because the dialog was shown.
    if (result != QDialog::Accepted)
        return true;
    // Named cameras are added before selecting, since the chosen camera may be one of them.
    for (const CameraEntry& entry : named)
        AddCamera(entry.info, entry.open);
    // Reconnects only for a different camera or when no driver is connected; the same camera keeps
    // its driver, and only its format may change.
    if (camera >= 0 && (camera != current || !m_driver)) {
        // camera indexes offered, which includes any cameras named in the dialog.
        SelectCamera(offered[static_cast<std::size_t>(camera)].id);
        Connect(0);
    }
    // Only the size, depth, compression and image size are replaced; the other fields of the
    // driver's current header are kept.
    if (m_driver && chosen != SizeOf(m_driver->Format())) {
        BITMAPINFOHEADER format = m_driver->Format();
        const BITMAPINFOHEADER wanted = MakeFrameFormat(chosen);
        format.biWidth = wanted.biWidth;
        format.biHeight = wanted.biHeight;
        format.biBitCount = wanted.biBitCount;
        format.biCompression = BI_RGB;
        format.biSizeImage = wanted.biSizeImage;
        ApplyFormat(format);
    }
    return true;
}
