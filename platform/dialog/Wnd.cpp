// Window and control wrappers: every call on a window that is gone does nothing.
#include "platform/dialog/Controls.h"
#include "platform/dialog/Dialog.h"
#include "platform/dialog/DialogWindow.h"
#include "platform/dialog/QtHandles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>
#include <cstdlib>

namespace {

// RECT's right and bottom are exclusive, so they are left plus width and top plus height;
// QRect(10, 20, 100, 50) gives {10, 20, 110, 70}.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

DialogWindow* AsDialogWindow(QWidget* widget) { return dynamic_cast<DialogWindow*>(widget); }

}  // namespace

// Registers the widget on the first call; with no widget the handle is null.
HWND CWnd::GetSafeHwnd() const { return HandleFromWidget(m_widget.data()); }

void CWnd::Attach(QWidget* widget)
{
    m_widget = widget;
    HandleFromWidget(widget);
}

// A top-level window reports its frame, decorations included; a child reports its own area in
// screen coordinates. A gone widget gives an all-zero rectangle.
void CWnd::GetWindowRect(RECT* rect) const
{
    if (!m_widget) {
        *rect = RECT{};
        return;
    }
    if (m_widget->isWindow())
        *rect = ToRect(m_widget->frameGeometry());
    else
        *rect = ToRect(QRect(m_widget->mapToGlobal(QPoint(0, 0)), m_widget->size()));
}

// The client origin is always (0, 0), so right and bottom equal the width and height.
void CWnd::GetClientRect(RECT* rect) const
{
    *rect = m_widget ? ToRect(QRect(QPoint(0, 0), m_widget->size())) : RECT{};
}

// On a gone window the point is left unchanged, as in ClientToScreen.
void CWnd::ScreenToClient(POINT* point) const
{
    if (!m_widget)
        return;
    const QPoint p = m_widget->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

void CWnd::ClientToScreen(POINT* point) const
{
    if (!m_widget)
        return;
    const QPoint p = m_widget->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

// Only a CDialog has controls: the id is looked up in its m_controls map, and an unknown id or a
// window that is not a dialog gives null. The pointer stays owned by that map.
CWnd* CWnd::GetDlgItem(int id) const
{
    const auto* dialog = dynamic_cast<const CDialog*>(this);
    if (!dialog)
        return nullptr;
    auto it = dialog->m_controls.find(id);
    return it == dialog->m_controls.end() ? nullptr : it->second.get();
}

void CWnd::SetFocus()
{
    if (!m_widget)
        return;
    // A top-level window is also activated, so the focus lands in the active window.
    if (m_widget->isWindow())
        m_widget->activateWindow();
    m_widget->setFocus(Qt::OtherFocusReason);
}

// Every command other than SW_HIDE shows the widget; the result is the visibility before the call,
// so SW_SHOW on a hidden widget returns FALSE.
BOOL CWnd::ShowWindow(int command)
{
    if (!m_widget)
        return FALSE;
    const BOOL wasVisible = m_widget->isVisible() ? TRUE : FALSE;
    m_widget->setVisible(command != SW_HIDE);
    return wasVisible;
}

BOOL CWnd::IsIconic() const { return m_widget && m_widget->isMinimized() ? TRUE : FALSE; }

void CWnd::SetWindowText(const QString& text)
{
    if (m_widget)
        SetControlText(m_widget, text);
}

QString CWnd::GetWindowText() const { return m_widget ? ControlText(m_widget) : QString(); }

// Timers exist only on dialog windows; elsewhere the result is 0, meaning no timer was started.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs)
{
    DialogWindow* window = AsDialogWindow(m_widget);
    return window ? window->StartTimer(id, elapseMs) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    DialogWindow* window = AsDialogWindow(m_widget);
    return window && window->StopTimer(id) ? TRUE : FALSE;
}

// A gone window yields a null handle, which the registry never hands out, so the post fails and
// this returns FALSE.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(GetSafeHwnd(), message, wParam, lParam) ? TRUE : FALSE;
}

CMenu* CWnd::GetSystemMenu(BOOL revert)
{
    DialogWindow* window = AsDialogWindow(m_widget);
    return window ? window->SystemMenu(revert != FALSE) : nullptr;
}

void CWnd::SetIcon(HICON icon, BOOL /*bigIcon: one icon serves both sizes*/)
{
    if (m_widget)
        m_widget->setWindowIcon(IconFromHandle(icon));
}

// A single-line edit takes the margins directly, a MultiLineEdit through its own SetMargins; top
// and bottom margins stay 0.
void CEdit::SetMargins(int left, int right)
{
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget))
        edit->setTextMargins(left, 0, right, 0);
    else if (auto* edit = dynamic_cast<MultiLineEdit*>(m_widget.data()))
        edit->SetMargins(left, right);
}

// A single-line edit counts as one line, a gone widget as none.
int CEdit::GetLineCount() const
{
    if (auto* edit = dynamic_cast<MultiLineEdit*>(m_widget.data()))
        return edit->LineCount();
    return m_widget ? 1 : 0;
}

// lines is added to the vertical scroll bar's value; chars is turned into pixels by the average
// character width, so 3 characters at width 7 scroll 21 pixels.
void CEdit::LineScroll(int lines, int chars)
{
    auto* edit = dynamic_cast<MultiLineEdit*>(m_widget.data());
    if (!edit)
        return;
    // The scroll bars clamp the value to the text's extent.
    QScrollBar* vertical = edit->verticalScrollBar();
    vertical->setValue(vertical->value() + lines);
    if (chars != 0) {
        QScrollBar* horizontal = edit->horizontalScrollBar();
        horizontal->setValue(horizontal->value() + chars * edit->fontMetrics().averageCharWidth());
    }
}

// A negative start clears the selection. A single-line edit with a negative or too large end
// selects from start, clipped, to the end of the text: with length 5, SetSel(2, -1) selects 3
// characters from 2. Otherwise it selects between start and end in either order.
void CEdit::SetSel(int start, int end)
{
    QWidget* widget = m_widget;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const int length = static_cast<int>(edit->text().size());
        if (start < 0)
            edit->deselect();
        else if (end < 0 || end > length)
            edit->setSelection(std::min(start, length), length - std::min(start, length));
        else
            edit->setSelection(std::min(start, end), std::abs(end - start));
    } else if (auto* edit = dynamic_cast<MultiLineEdit*>(widget)) {
        QTextCursor cursor = edit->textCursor();
        const int length = static_cast<int>(edit->toPlainText().size());
        if (start < 0) {
            cursor.clearSelection();
        } else {
            // The anchor is set at start and the cursor moved to end, so the selection runs
            // backwards when end is before start.
            cursor.setPosition(std::min(start, length));
            cursor.setPosition(end < 0 ? length : std::min(end, length), QTextCursor::KeepAnchor);
        }
        edit->setTextCursor(cursor);
    }
}

int CComboBox::GetCount() const
{
    auto* combo = qobject_cast<QComboBox*>(m_widget);
    return combo ? combo->count() : 0;
}

int CComboBox::GetCurSel() const
{
    auto* combo = qobject_cast<QComboBox*>(m_widget);
    return combo ? combo->currentIndex() : -1;
}

// An out-of-range index clears the selection and returns -1.
int CComboBox::SetCurSel(int index)
{
    auto* combo = qobject_cast<QComboBox*>(m_widget);
    if (!combo)
        return -1;
    const bool valid = index >= 0 && index < combo->count();
    combo->setCurrentIndex(valid ? index : -1);
    return valid ? index : -1;
}

QString CComboBox::GetLBText(int index) const
{
    auto* combo = qobject_cast<QComboBox*>(m_widget);
    // An out-of-range index gives an empty string.
    return combo && index >= 0 && index < combo->count() ? combo->itemText(index) : QString();
}

int CButton::GetCheck() const
{
    auto* button = qobject_cast<QAbstractButton*>(m_widget);
    return button && button->isChecked() ? 1 : 0;
}

// Inside a dialog window the check goes through the window's radio-group handling; any nonzero
// check counts as checked.
void CButton::SetCheck(int check)
{
    auto* button = qobject_cast<QAbstractButton*>(m_widget);
    if (!button)
        return;
    if (auto* window = AsDialogWindow(button->window()))
        window->SetRadioCheck(button, check != 0);
    else
        button->setChecked(check != 0);
}

// Items are only stored, in order, separators included; appending always succeeds.
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const QString& text)
{
    m_items.push_back(Item{flags, id, text});
    return TRUE;
}

namespace {

// Separators never match, and the first normal item with the id wins.
template <typename Items>
auto FindItem(Items& items, UINT id)
{
    return std::find_if(items.begin(), items.end(), [id](const CMenu::Item& item) {
        return !(item.flags & MF_SEPARATOR) && item.id == id;
    });
}

}  // namespace

// The second parameter is ignored; the look-up is always by command id.
BOOL CMenu::RemoveMenu(UINT id, UINT)
{
    const auto item = FindItem(m_items, id);
    if (item == m_items.end())
        return FALSE;
    m_items.erase(item);
    return TRUE;
}

// The whole item is replaced, flags included, so a check mark survives only if the new flags carry
// MF_CHECKED.
BOOL CMenu::ModifyMenu(UINT id, UINT flags, UINT_PTR newId, const QString& text)
{
    const auto item = FindItem(m_items, id);
    if (item == m_items.end())
        return FALSE;
    *item = Item{flags, newId, text};
    return TRUE;
}

// Only the MF_CHECKED bit of check is used. The result is the item's previous MF_CHECKED bit, or
// all ones when no item has the id; checking an unchecked item returns 0 and sets the bit.
DWORD CMenu::CheckMenuItem(UINT id, UINT check)
{
    const auto item = FindItem(m_items, id);
    if (item == m_items.end())
        return static_cast<DWORD>(-1);
    const DWORD previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}
