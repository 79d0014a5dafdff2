#pragma once
// Window handles, registered messages and posting, declared without Qt, so that callers
// which only post need no Qt headers.
#include "platform/dialog/WinTypes.h"

// True while the window the handle names exists.
bool IsWindow(HWND hwnd);

// The same number for the same name for the whole process, from 0xC000 up.
UINT RegisterWindowMessageA(const char* name);

// Queues the message for the window's own thread; safe from any thread. False when the
// window no longer exists.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Icons, loaded by the resources and set on windows.
struct HICON__;
using HICON = HICON__*;

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
int GetSystemMetrics(int index);

// Icons by resource number, so that templates can name them: the resources register
// each icon once, and an Icon control shows the one its template names.
void RegisterIconResource(int iconId, HICON icon);
HICON LoadIconResource(int iconId);  // null when none is registered
