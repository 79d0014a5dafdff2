/*
 * Implements the handle-based capture functions on top of CCaptureWindow. Creation builds a
 * capture widget under the parent handle's widget and answers its handle. Every other call maps
 * the handle back to a CCaptureWindow and forwards to the matching method. A handle that maps to
 * no capture window, whether it was never made, is gone, or is another kind of widget, makes each
 * call answer FALSE or 0 without doing anything.
 */
#include "platform/capture/Capture.h"

#include "platform/capture/CaptureWindow.h"
#include "platform/dialog/QtHandles.h"

namespace {

// While true, every capCreateCaptureWindowA call answers null; only SetCaptureWindowCreationFails
// changes it.
bool g_creationFails = false;

CCaptureWindow* Find(HWND hwnd)
{
    // qobject_cast answers null both for a handle with no widget and for a widget that is not a
    // capture window, so each caller needs a single null check.
    return qobject_cast<CCaptureWindow*>(WidgetFromHandle(hwnd));
}

}  // namespace

HWND capCreateCaptureWindowA(const char* name, DWORD style, int x, int y, int w, int h, HWND parent, int id)
{
    QWidget* parentWidget = WidgetFromHandle(parent);
    // Refused before anything is allocated: an unknown parent or a width or height of 0 gives null
    // and makes no widget.
    if (g_creationFails || !parentWidget || w <= 0 || h <= 0)
        return nullptr;
    // The parent widget owns the new window through Qt parenting; the caller keeps only the
    // handle.
    auto* window = new CCaptureWindow(parentWidget, id);
    // A null name gives an empty object name.
    window->setObjectName(QString::fromUtf8(name ? name : ""));
    window->setGeometry(x, y, w, h);
    // Only WS_VISIBLE is read; the window is a child of parent whatever the other style bits say.
    if (style & WS_VISIBLE)
        window->show();
    return window->Handle();
}

void SetCaptureWindowCreationFails(bool fail)
{
    g_creationFails = fail;
}

BOOL capSetCallbackOnPresence(HWND hwnd, CAPPRESENCECALLBACK callback)
{
    CCaptureWindow* window = Find(hwnd);
    if (!window)
        return FALSE;
    window->SetPresenceCallback(callback);
    return TRUE;
}

BOOL capSetCallbackOnNoFrames(HWND hwnd, CAPNOFRAMESCALLBACK callback)
{
    CCaptureWindow* window = Find(hwnd);
    if (!window)
        return FALSE;
    window->SetNoFramesCallback(callback);
    return TRUE;
}

BOOL capSetCallbackOnFrame(HWND hwnd, CAPVIDEOCALLBACK callback)
{
    CCaptureWindow* window = Find(hwnd);
    if (!window)
        return FALSE;
    window->SetCallback(callback);
    return TRUE;
}

BOOL capDriverConnect(HWND hwnd, int index)
{
    CCaptureWindow* window = Find(hwnd);
    return window && window->Connect(index) ? TRUE : FALSE;
}

BOOL capDriverDisconnect(HWND hwnd)
{
    CCaptureWindow* window = Find(hwnd);
    return window && window->Disconnect() ? TRUE : FALSE;
}

DWORD capGetVideoFormat(HWND hwnd, BITMAPINFO* format, DWORD size)
{
    CCaptureWindow* window = Find(hwnd);
    return window ? window->GetFormat(format, size) : 0;
}

BOOL capSetVideoFormat(HWND hwnd, const BITMAPINFO* format, DWORD size)
{
    CCaptureWindow* window = Find(hwnd);
    return window && window->SetFormat(format, size) ? TRUE : FALSE;
}

BOOL capPreviewRate(HWND hwnd, UINT milliseconds)
{
    CCaptureWindow* window = Find(hwnd);
    return window && window->SetPreviewRate(milliseconds) ? TRUE : FALSE;
}

BOOL capOverlay(HWND hwnd, BOOL on)
{
    // With a live window, off answers TRUE and on answers FALSE; an unknown handle answers FALSE
    // either way.
    return Find(hwnd) && !on ? TRUE : FALSE;
}

BOOL capPreview(HWND hwnd, BOOL on)
{
    CCaptureWindow* window = Find(hwnd);
    return window && window->SetPreview(on != FALSE) ? TRUE : FALSE;
}

BOOL capDlgVideoFormat(HWND hwnd)
{
    CCaptureWindow* window = Find(hwnd);
    return window && window->ShowFormatDialog() ? TRUE : FALSE;
}
