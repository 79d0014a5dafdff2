#pragma once
// Every message box of the program goes through this one function, so a test can put a
// recorder in its place and no test ever waits on a modal box.
#include "platform/dialog/WinTypes.h"

#include <functional>
#include <string>

struct MessageBoxRequest {
    HWND owner = nullptr;    // the window that owns the box; null: the active window
    std::string text;        // UTF-8
    std::string caption;     // UTF-8; the program's name unless a caller names another
    UINT type = MB_OK;
};

using MessageBoxFunction = std::function<int(const MessageBoxRequest&)>;

// Installs the function that shows boxes and returns the one it replaces. The dialog
// layer installs the real modal box at start-up; until then boxes answer IDOK unseen.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

// The program's title for boxes: the executable's name without extension.
void SetProgramTitle(std::string title);
const std::string& ProgramTitle();

// Shows a box titled with the program's name.
int AfxMessageBox(const std::string& text, UINT type = MB_OK, HWND owner = nullptr);
// Shows a box with an explicit caption.
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
