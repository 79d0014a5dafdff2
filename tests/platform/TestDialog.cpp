/*
 * Builds the template and handlers of CTestDialog, the dialog that the platform tests drive. The
 * constructor registers command and notification handlers that append named strings to m_events.
 * PreTranslateMessage records every message it sees and then passes it to CDialog. OnCancel and
 * OnDestroy count their calls, so tests can check how a dialog ended. Count tells a test how often
 * an event string was recorded.
 */
#include "tests/platform/TestDialog.h"

#include <algorithm>
#include <utility>

namespace {

// Fills one ControlTemplate; the style defaults to kStyleNone and the items to none, and only the
// combo box gives items.
ControlTemplate Control(ControlKind kind, int id, std::string text, int x, int y, int cx, int cy,
                        unsigned style = kStyleNone, std::vector<std::string> items = {})
{
    ControlTemplate control;
    control.kind = kind;
    control.id = id;
    control.text = std::move(text);
    control.x = x;
    control.y = y;
    control.cx = cx;
    control.cy = cy;
    control.style = style;
    control.items = std::move(items);
    return control;
}

}  // namespace

DialogTemplate MakeTestTemplate()
{
    DialogTemplate t;
    t.caption = "시험 창";
    t.cx = 200;
    t.cy = 120;
    t.fontName = "굴림";
    t.pointSize = 9;
    t.style = kDialogSysMenu;
    // Positions and sizes are in dialog units. kStyleGroup on Slew starts the radio group that
    // DDX_Radio reads, and the next kStyleGroup, on the combo, closes it, so Slew is 0 and Mouse
    // is 1.
    t.controls = {
        Control(ControlKind::DefPushButton, IDOK, "OK", 150, 5, 44, 14),
        Control(ControlKind::PushButton, IDCANCEL, "Cancel", 150, 22, 44, 14),
        Control(ControlKind::Edit, kFirstBox, "", 10, 5, 40, 12, kStyleBorder | kStyleAutoHScroll),
        Control(ControlKind::Edit, kSecondBox, "", 10, 20, 40, 12, kStyleBorder | kStyleAutoHScroll),
        Control(ControlKind::Edit, kTextBox, "", 10, 35, 60, 12, kStyleBorder | kStyleAutoHScroll),
        Control(ControlKind::Edit, kLogBox, "", 80, 5, 60, 40, kStyleMultiline | kStyleReadOnly | kStyleStaticEdge),
        Control(ControlKind::AutoRadioButton, kSlewRadio, "Slew", 10, 55, 40, 8, kStyleGroup),
        Control(ControlKind::AutoRadioButton, kMouseRadio, "Mouse", 10, 65, 40, 8),
        Control(ControlKind::ComboBox, kSpeedList, "", 80, 55, 48, 51, kStyleGroup | kStyleVScroll, {"1X", "2X", "16X"}),
        Control(ControlKind::Static, kLabel, "위\n아래", 10, 80, 40, 16),
        Control(ControlKind::PushButton, kPressButton, "누름", 80, 80, 40, 20, kStyleNoTabStop),
    };
    return t;
}

CTestDialog::CTestDialog(CWnd* parent)
    : CDialog(MakeTestTemplate(), parent)
{
    // Each event string carries the control id, so tests can tell the three edit boxes apart.
    OnCommandId(kPressButton, [this] { m_events.push_back("click " + std::to_string(kPressButton)); });
    for (int id : {kFirstBox, kSecondBox, kTextBox})
        OnNotify(id, EN_CHANGE, [this, id] { m_events.push_back("change " + std::to_string(id)); });
    OnNotify(kSpeedList, CBN_SELCHANGE, [this] { m_events.push_back("select " + std::to_string(kSpeedList)); });
}

void CTestDialog::DoDataExchange(CDataExchange* pDX)
{
    // kLogBox is bound as m_logEdit and also exchanged as text into m_log.
    DDX_Control(pDX, kLogBox, m_logEdit);
    DDX_Control(pDX, kSpeedList, m_speedList);
    // The text exchanges run in this order, so a failing second box leaves m_first already taken
    // and m_text and m_mode unchanged.
    DDX_Text(pDX, kFirstBox, m_first);
    DDX_Text(pDX, kSecondBox, m_second);
    DDX_Text(pDX, kTextBox, m_text);
    DDX_Text(pDX, kLogBox, m_log);
    DDX_Radio(pDX, kSlewRadio, m_mode);
}

BOOL CTestDialog::PreTranslateMessage(MSG* message)
{
    // A copy of every message is recorded before CDialog handles it, and CDialog's return value is
    // passed back unchanged.
    m_messages.push_back(*message);
    m_events.push_back("hook " + std::to_string(message->message));
    return CDialog::PreTranslateMessage(message);
}

void CTestDialog::OnCancel()
{
    // Refused cancels are counted as well; the dialog ends only when m_refuseCancel is clear.
    ++m_cancels;
    if (!m_refuseCancel)
        CDialog::OnCancel();
}

void CTestDialog::OnTimer(UINT_PTR id) { m_ticks.push_back(id); }

void CTestDialog::OnDestroy()
{
    ++m_destroys;
    // Records whether the first box's widget still exists during destruction, which the lifetime
    // test requires of a child destroyed with its owner.
    m_controlsAliveAtDestroy = GetDlgItem(kFirstBox)->GetWidget() != nullptr;
}

int CTestDialog::Count(const std::string& event) const
{
    return static_cast<int>(std::count(m_events.begin(), m_events.end(), event));
}
