#pragma once
// The webcam view: a small modeless window over the capture window. It connects the
// first capture driver, asks for 24-bit frames, previews every 66 ms with the frame
// handler registered, and hands left presses on the picture to the limb selection.
#include "platform/dialog/Dialog.h"

class CWebCam : public CDialog {
public:
    explicit CWebCam(CWnd* parent = nullptr);
    ~CWebCam() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* message) override;
    void OnDestroy() override;
    void OnPaint() override;

    // Opens the capture driver's format dialog; TRUE when the capture window exists and
    // the dialog was shown.
    BOOL ShowFormatDialog();

    HWND m_hCapWnd = nullptr;  // the capture window, made in OnInitDialog

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    bool CaptureWindowExists() const;
};
