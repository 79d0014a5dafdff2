#pragma once
// The capture window: a child picture that previews a driver's frames. Frames the
// driver delivers wait in one slot (a newer one replaces one not yet previewed); every
// preview interval the waiting frame is copied into the preview buffer, handed to the
// frame callback, and then shown from that buffer, with whatever the callback drew.
// Buffers are made when the format changes, never per frame.
#include "platform/capture/CaptureDriver.h"
#include "platform/dialog/VideoTypes.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CCaptureWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr UINT kDefaultPreviewRateMs = 66;

    CCaptureWindow(QWidget* parent, int controlId);
    ~CCaptureWindow() override;

    HWND Handle() const { return m_handle; }
    int ControlId() const { return m_controlId; }

    void SetCallback(CAPVIDEOCALLBACK callback) { m_callback = callback; }
    void SetPresenceCallback(CAPPRESENCECALLBACK callback) { m_presenceCallback = callback; }
    void SetNoFramesCallback(CAPNOFRAMESCALLBACK callback) { m_noFramesCallback = callback; }
    // The replayed file gave no frame: the window says so in place of a picture.
    bool NoFramesToPlay() const { return m_noFrames; }
    // The driver's device vanished and has not come back: the last picture stays, under
    // a notice.
    bool DeviceLost() const { return m_deviceLost; }
    bool Connect(int index);
    bool Disconnect();
    bool IsConnected() const { return m_driver != nullptr; }
    DWORD GetFormat(BITMAPINFO* format, DWORD size) const;
    bool SetFormat(const BITMAPINFO* format, DWORD size);
    bool SetPreviewRate(UINT milliseconds);
    bool SetPreview(bool on);
    bool ShowFormatDialog();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The frame slots and the picture over the preview buffer, replaced as a whole when
    // the format changes; a callback in progress keeps the ones it was given alive.
    struct Buffers {
        explicit Buffers(const BITMAPINFOHEADER& format);
        Buffers(const Buffers&) = delete;  // the picture and header point into preview
        Buffers& operator=(const Buffers&) = delete;
        std::vector<BYTE> waiting;
        std::vector<BYTE> preview;
        QImage picture;
        VIDEOHDR header{};
    };

    void OnDriverFrame(const BYTE* data, std::size_t size);
    void OnPresence(bool present);
    void OnNoFrames();
    void OnPreviewTick();
    bool ApplyFormat(const BITMAPINFOHEADER& format);
    void UpdateStreaming();

    HWND m_handle = nullptr;
    int m_controlId;
    CAPVIDEOCALLBACK m_callback = nullptr;
    CAPPRESENCECALLBACK m_presenceCallback = nullptr;
    bool m_deviceLost = false;
    CAPNOFRAMESCALLBACK m_noFramesCallback = nullptr;
    bool m_noFrames = false;
    std::unique_ptr<CCaptureDriver> m_driver;
    std::shared_ptr<Buffers> m_buffers;
    bool m_waiting = false;
    DWORD m_waitingTime = 0;
    bool m_inCallback = false;
    bool m_hasPicture = false;
    bool m_preview = false;
    bool m_streaming = false;
    QTimer m_previewTimer;
    QElapsedTimer m_previewClock;
};

// While set, capCreateCaptureWindowA makes no window, as on a system that has none to
// give; lets tests show what a view does without its capture window.
void SetCaptureWindowCreationFails(bool fail);
