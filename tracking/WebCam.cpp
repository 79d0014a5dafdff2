/*
 * Sets up the webcam view. Initialisation resets the limb points, the phase and the processing
 * flag, then creates the capture window and registers the frame, presence and no-frame callbacks.
 * It then connects driver 0, forces a 24-bit format and starts the preview. Each capture call runs
 * only while the capture window exists. Presence and no-frame events go to the published panel if
 * there is one, left presses inside the picture go to limb selection, and destruction disconnects
 * the driver.
 */
#include "tracking/WebCam.h"

#include "platform/capture/Capture.h"
#include "platform/dialog/MessageBox.h"
#include "platform/dialog/PaintDC.h"
#include "platform/dialog/Window.h"
#include "resources/Resource.h"
#include "resources/Resources.h"
#include "tracking/FrameHandler.h"
#include "tracking/TrackingPanel.h"
#include "tracking/TrackingStore.h"

namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
constexpr UINT kPreviewRateMs = 66;
constexpr DWORD kFrameImageBytes = kPictureWidth * kPictureHeight * 3;  // 230,400

// Events that arrive before a panel is published are dropped.
void OnCapturePresence(HWND, BOOL present)
{
    if (g_pTrackingPanel)
        g_pTrackingPanel->OnCameraPresence(present != FALSE);
}

void OnCaptureNoFrames(HWND)
{
    if (g_pTrackingPanel)
        g_pTrackingPanel->OnNoFramesToPlay();
}

}  // namespace

CWebCam::CWebCam(CWnd* parent) : CDialog(LoadDialogTemplate(IDD_WEBCAM), parent) {}

CWebCam::~CWebCam() = default;

void CWebCam::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

bool CWebCam::CaptureWindowExists() const
{
    return IsWindow(m_hCapWnd);
}

BOOL CWebCam::OnInitDialog()
{
    CDialog::OnInitDialog();

    // Only these fields are reset here; the images and side letters keep their values.
    g_trackingStore.limbPoint1 = kDefaultLimbPoint1;
    g_trackingStore.limbPoint2 = kDefaultLimbPoint2;
    g_trackingStore.trackingPhase = 0;
    g_trackingStore.trackingEnabled = 0;

    m_hCapWnd = capCreateCaptureWindowA("WEBCAMWINDOW", WS_CHILD | WS_VISIBLE, 0, 0, kPictureWidth,
                                        kPictureHeight, GetSafeHwnd(), IDC_CAPTURE_WINDOW);

    // Every step is tried even when an earlier one failed; only a missing capture window
    // keeps a request from being sent.
    if (!(CaptureWindowExists() && capSetCallbackOnFrame(m_hCapWnd, OnCaptureFrame)))
        AfxMessageBox("웹캠콜백함수와연결실패", MB_OK, GetSafeHwnd());
    if (CaptureWindowExists()) {
        capSetCallbackOnPresence(m_hCapWnd, OnCapturePresence);
        capSetCallbackOnNoFrames(m_hCapWnd, OnCaptureNoFrames);
    }
    if (!(CaptureWindowExists() && capDriverConnect(m_hCapWnd, 0)))
        AfxMessageBox("웹캠 연결실패", MB_OK, GetSafeHwnd());

    BITMAPINFO& format = g_trackingStore.captureFormat;
    if (CaptureWindowExists())
        capGetVideoFormat(m_hCapWnd, &format, sizeof(BITMAPINFO));
    // If the driver reports, for example, a 16-bit format, the format is rewritten as 24-bit RGB
    // of 230,400 bytes and sent back. The driver's width and height are kept. Without a capture
    // window, the stored format is checked as it stands.
    if (format.bmiHeader.biBitCount != 24) {
        format.bmiHeader.biBitCount = 24;
        format.bmiHeader.biCompression = BI_RGB;
        format.bmiHeader.biSizeImage = kFrameImageBytes;
        if (CaptureWindowExists())
            capSetVideoFormat(m_hCapWnd, &format, sizeof(BITMAPINFO));
    }

    if (CaptureWindowExists())
        capPreviewRate(m_hCapWnd, kPreviewRateMs);
    if (CaptureWindowExists())
        capOverlay(m_hCapWnd, FALSE);
    if (CaptureWindowExists())
        capPreview(m_hCapWnd, TRUE);
    return TRUE;
}

BOOL CWebCam::PreTranslateMessage(MSG* message)
{
    if (message->message == WM_LBUTTONDOWN) {
        POINT point = message->pt;
        ScreenToClient(&point);
        // The point is in client coordinates. PtInRect excludes the right and bottom edges, so
        // only x from 0 to 319 and y from 0 to 239 select a limb point.
        if (PtInRect(RECT{0, 0, kPictureWidth, kPictureHeight}, point))
            SelectLimbPoint(point.x, point.y);
    }
    // The press goes on to the capture window in every case.
    return CDialog::PreTranslateMessage(message);
}

void CWebCam::OnDestroy()
{
    CDialog::OnDestroy();
    // The driver is disconnected only if the capture window still exists after the base class has
    // handled the destruction.
    if (CaptureWindowExists())
        capDriverDisconnect(m_hCapWnd);
}

void CWebCam::OnPaint()
{
    // The capture window paints the picture itself.
    CPaintDC dc(this);
}

BOOL CWebCam::ShowFormatDialog()
{
    // Without a capture window, the format dialog is never requested.
    return CaptureWindowExists() && capDlgVideoFormat(m_hCapWnd) ? TRUE : FALSE;
}
