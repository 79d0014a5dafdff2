// The direction buttons, read through the pre-dispatch hook in Slew or Mouse mode, and
// the one operation that sends a command to the control box.
#include "app/VeskoraDlg.h"

#include "mount/IndiMount.h"
#include "resources/Resource.h"

// When the INDI target is chosen, the command goes to the mount with no duration, and the answer
// is false if no mount object exists. Otherwise it goes on the control box's link.
bool CVeskoraDlg::SendMotionCommand(MotionCommand command)
{
    if (IndiChosen())
        return m_indiMount && m_indiMount->Send(command, std::nullopt);
    return m_motionLink.Send(command);
}

bool CVeskoraDlg::StopMotionIfMoving()
{
    // Goes through m_motionTarget, which forwards to the chosen INDI mount or else to the box.
    return m_motionTarget.StopIfMoving();
}

BOOL CVeskoraDlg::PreTranslateMessage(MSG* message)
{
    // Slew mode works by click-to-start, click-to-stop. The first click's press sends a motion and
    // its release sets the latch. On the second click the press is ignored because of the latch,
    // and its release sends Stop and clears the latch.
    if (m_controlMode == 0) {
        if (message->message == WM_LBUTTONDOWN && m_slewLatched == 0)
            OnDirectionPress(message);
        if (message->message == WM_LBUTTONUP) {
            if (m_slewLatched != 0) {
                OnDirectionRelease(message);
                m_slewLatched = 0;
            } else {
                // The latch is set by any left-button release that reaches this hook, whether or
                // not the press hit a direction button.
                m_slewLatched = 1;
            }
        }
    }
    // Mouse mode works by press-and-hold: the press moves and the release stops.
    if (m_controlMode == 1) {
        if (message->message == WM_LBUTTONDOWN)
            OnDirectionPress(message);
        if (message->message == WM_LBUTTONUP)
            OnDirectionRelease(message);
    }
    return CDialog::PreTranslateMessage(message);
}

RECT CVeskoraDlg::ButtonRect(int id) const
{
    RECT rect;
    if (CWnd* button = GetDlgItem(id))
        button->GetWindowRect(&rect);
    return rect;
}

void CVeskoraDlg::OnDirectionPress(const MSG* message)
{
    const RECT decPlus = ButtonRect(IDC_DEC_PLUS);
    const RECT decMinus = ButtonRect(IDC_DEC_MINUS);
    const RECT raMinus = ButtonRect(IDC_RA_MINUS);
    const RECT raPlus = ButtonRect(IDC_RA_PLUS);
    const POINT point = message->pt;

    // Each button is tested on its own. The status line and the direction field change only when
    // the send succeeded, so a failed send leaves the recorded direction as it was.
    if (PtInRect(decPlus, point) && SendMotionCommand(MotionCommand::DecPlus)) {
        AppendStatus(QStringLiteral("\r\nDEC+버튼이 눌렸습니다."));
        m_decDirection = 1;
    }
    if (PtInRect(decMinus, point) && SendMotionCommand(MotionCommand::DecMinus)) {
        AppendStatus(QStringLiteral("\r\nDEC-버튼이 눌렸습니다."));
        m_decDirection = -1;
    }
    if (PtInRect(raPlus, point) && SendMotionCommand(MotionCommand::RaPlus)) {
        AppendStatus(QStringLiteral("\r\nRA+버튼이 눌렸습니다."));
        m_raDirection = 1;
    }
    if (PtInRect(raMinus, point) && SendMotionCommand(MotionCommand::RaMinus)) {
        AppendStatus(QStringLiteral("\r\nRA-버튼이 눌렸습니다."));
        m_raDirection = -1;
    }
}

void CVeskoraDlg::OnDirectionRelease(const MSG* message)
{
    const POINT point = message->pt;
    const bool onButton = PtInRect(ButtonRect(IDC_DEC_PLUS), point) ||
                          PtInRect(ButtonRect(IDC_DEC_MINUS), point) ||
                          PtInRect(ButtonRect(IDC_RA_MINUS), point) ||
                          PtInRect(ButtonRect(IDC_RA_PLUS), point);
    // Stop is sent only when the release lands on one of the four buttons. A release elsewhere
    // sends nothing and leaves m_raDirection and m_decDirection unchanged.
    if (onButton && SendMotionCommand(MotionCommand::Stop)) {
        AppendStatus(QStringLiteral("\r\n버튼을 떼었습니다."));
        m_raDirection = 0;
        m_decDirection = 0;
    }
}

void CVeskoraDlg::OnSlew()
{
    m_controlMode = 0;
    m_statusText += QStringLiteral("\r\n Slew컨트롤이 선택되었습니다.");
    // UpdateData(FALSE) pushes the appended m_statusText into the dialog's controls before
    // scrolling to the new line.
    UpdateData(FALSE);
    ScrollStatusToEnd();
}

void CVeskoraDlg::OnMouse()
{
    m_controlMode = 1;
    m_statusText += QStringLiteral("\r\n Mouse컨트롤이 선택되었습니다.");
    UpdateData(FALSE);
    ScrollStatusToEnd();
}
