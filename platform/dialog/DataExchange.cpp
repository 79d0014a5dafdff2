// The data exchange between a dialog's controls and its members.
#include "platform/dialog/Controls.h"
#include "platform/dialog/Dialog.h"
#include "platform/dialog/DialogWindow.h"
#include "platform/dialog/IntegerText.h"
#include "platform/dialog/MessageBox.h"

#include <QAbstractButton>

#include <string_view>

QWidget* CDataExchange::PrepareCtrl(int id)
{
    // Records where the pass is, so Fail can return the focus there; the edit flag is cleared here
    // and set again only by PrepareEditCtrl.
    m_idLastControl = id;
    m_editLastControl = false;
    CWnd* control = m_pDlgWnd->GetDlgItem(id);
    return control ? control->GetWidget() : nullptr;
}

QWidget* CDataExchange::PrepareEditCtrl(int id)
{
    QWidget* widget = PrepareCtrl(id);
    m_editLastControl = true;
    return widget;
}

void CDataExchange::Fail()
{
    // Failure is marked before the control is looked up, so the pass stops even when no widget can
    // take the focus.
    m_failed = true;
    CWnd* control = m_pDlgWnd->GetDlgItem(m_idLastControl);
    QWidget* widget = control ? control->GetWidget() : nullptr;
    if (!widget)
        return;
    widget->setFocus(Qt::OtherFocusReason);
    if (m_editLastControl)
        SelectAllText(widget);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    // Each DDX function returns at once after a failure, so the first rejected field is the one
    // left focused.
    if (pDX->Failed())
        return;
    // An id with no control leaves the wrapper unattached.
    if (QWidget* widget = pDX->PrepareCtrl(id))
        control.Attach(widget);
}

void DDX_Text(CDataExchange* pDX, int id, QString& value)
{
    if (pDX->Failed())
        return;
    QWidget* widget = pDX->PrepareEditCtrl(id);
    if (!widget)
        return;
    if (pDX->m_bSaveAndValidate)
        value = ControlText(widget);
    else
        SetControlText(widget, value);
}

void DDX_Text(CDataExchange* pDX, int id, std::int32_t& value)
{
    if (pDX->Failed())
        return;
    QWidget* widget = pDX->PrepareEditCtrl(id);
    if (!widget)
        return;
    if (!pDX->m_bSaveAndValidate) {
        SetControlText(widget, QString::number(value));
        return;
    }
    // The text is parsed as UTF-8 bytes; on rejection the message box comes before Fail, and value
    // keeps its old content.
    const QByteArray text = ControlText(widget).toUtf8();
    const auto number = ParseDialogInteger(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (!number) {
        AfxMessageBox("정수를 입력하십시오.", MB_ICONEXCLAMATION, pDX->m_pDlgWnd->GetSafeHwnd());
        pDX->Fail();
        return;
    }
    value = *number;
}

void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    if (pDX->Failed())
        return;
    // Called only so a later Fail focuses this control; the buttons come from the window's radio
    // list.
    pDX->PrepareCtrl(id);
    auto* window = dynamic_cast<DialogWindow*>(pDX->m_pDlgWnd->GetWidget());
    if (!window)
        return;
    const std::vector<QAbstractButton*> group = window->RadioGroup(id);
    if (pDX->m_bSaveAndValidate) {
        // Saving gives -1 when no button in the group is checked, as in a dialog whose controls
        // were never set.
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (group[i]->isChecked()) {
                value = static_cast<int>(i);
                break;
            }
        }
        return;
    }
    // Loading checks the button at index value and unchecks the rest; a value outside 0 to size-1
    // leaves every button unchecked.
    for (std::size_t i = 0; i < group.size(); ++i)
        window->SetRadioCheck(group[i], static_cast<int>(i) == value);
}
