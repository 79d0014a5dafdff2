#pragma once
// The video capture service: a capture window that shows the frames of a capture
// driver, hands each previewed frame to a callback first, and offers the driver's
// format dialog. The operations take the capture window's handle; on a handle whose
// window is gone they do nothing and answer 0.
#include "platform/dialog/VideoTypes.h"
#include "platform/dialog/WinTypes.h"

// Window styles the capture window understands.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;

// Creates the capture window as a child of parent at (x, y), w x h pixels. Null when the
// parent does not exist or the size is empty.
HWND capCreateCaptureWindowA(const char* name, DWORD style, int x, int y, int w, int h, HWND parent, int id);

// Registers the frame callback (null: none). It runs on the UI thread for every
// previewed frame, before the frame is shown; what it changes in the pixels is shown.
BOOL capSetCallbackOnFrame(HWND hwnd, CAPVIDEOCALLBACK callback);
// Registers what is told when the device vanishes and returns (null: nothing). While it
// is away the window keeps its last picture under a notice.
BOOL capSetCallbackOnPresence(HWND hwnd, CAPPRESENCECALLBACK callback);
// Registers what is told when a replayed file gives no frame to show (null: nothing).
// The window then says so in place of a picture.
BOOL capSetCallbackOnNoFrames(HWND hwnd, CAPNOFRAMESCALLBACK callback);
// Connects the driver with this index; 0 when there is none.
BOOL capDriverConnect(HWND hwnd, int index);
BOOL capDriverDisconnect(HWND hwnd);
// Copies up to size bytes of the driver's format block into format and answers how
// many; 0 without a driver. A null format answers the size of the whole block.
DWORD capGetVideoFormat(HWND hwnd, BITMAPINFO* format, DWORD size);
// Asks the driver for this format; non-zero when it delivers it from now on.
BOOL capSetVideoFormat(HWND hwnd, const BITMAPINFO* format, DWORD size);
// Milliseconds between previewed frames (66 at creation).
BOOL capPreviewRate(HWND hwnd, UINT milliseconds);
// There is no overlay hardware: switching it on fails, switching it off changes nothing.
BOOL capOverlay(HWND hwnd, BOOL on);
BOOL capPreview(HWND hwnd, BOOL on);
// Shows the driver's format dialog modally; non-zero when it was shown. OK sets the
// chosen camera (driver 0 is then connected again to it) and the chosen format.
BOOL capDlgVideoFormat(HWND hwnd);
