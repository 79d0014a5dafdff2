/*
 * The box function and the program title live in function-local statics, so both exist from first
 * use; ShowMessageBox calls whatever function is installed, and AfxMessageBox only adds the stored
 * title as caption.
 */
#include "platform/dialog/MessageBox.h"

#include <utility>

namespace {

MessageBoxFunction& CurrentFunction()
{
    static MessageBoxFunction function;
    return function;
}

std::string& Title()
{
    static std::string title = "veskora";
    return title;
}

}  // namespace

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function)
{
    return std::exchange(CurrentFunction(), std::move(function));
}

void SetProgramTitle(std::string title) { Title() = std::move(title); }

const std::string& ProgramTitle() { return Title(); }

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    // Copy first: the function may replace itself while its box is open.
    MessageBoxFunction function = CurrentFunction();
    // With no function installed nothing is shown, and every caller sees IDOK.
    if (!function)
        return IDOK;
    return function(MessageBoxRequest{owner, text, caption, type});
}

int AfxMessageBox(const std::string& text, UINT type, HWND owner)
{
    return ShowMessageBox(owner, text, ProgramTitle(), type);
}
