// Connect, disconnect and the text the control box sends.
#include "app/VeskoraDlg.h"

#include "app/ReceivedText.h"
#include "platform/codepage/Cp949.h"
#include "platform/dialog/MessageBox.h"
#include "settings/Settings.h"

#include <string>

namespace {

constexpr UINT kReadoutTimerId = 10004;
constexpr UINT kReadoutPeriodMs = 200;

}  // namespace

void CVeskoraDlg::Connect()
{
    const std::string portName = LinkSettings::portName;
    if (m_motionLink.Open(portName, LinkSettings::baudRate, GetSafeHwnd()) != 0) {
        AfxMessageBox(Cp949ToUtf8(portName) + " 포트를 열 수 없습니다.", MB_ICONERROR,
                      GetSafeHwnd());
        return;
    }

    UpdateData(TRUE);
    m_statusText = QString::number(LinkSettings::baudRate);
    m_statusText += QString::fromStdString(Cp949ToUtf8(LinkSettings::portName)) +
                    QStringLiteral("로 연결되었습니다.");
    UpdateData(FALSE);
    ScrollStatusToEnd();

    m_timerId = kReadoutTimerId;
    if (SetTimer(m_timerId, kReadoutPeriodMs) == 0) {
        UpdateData(TRUE);
        m_raText = QStringLiteral("error! !Timer do not operate.^^(byPellun)");
        UpdateData(FALSE);
    }
}

void CVeskoraDlg::Disconnect()
{
    CancelCalibration();
    if (m_timerId != 0)
        KillTimer(m_timerId);
    if (m_motionLink.IsOpen()) {
        m_motionLink.Close();
        ClearDirections();
        AppendStatus(QStringLiteral("\r\n연결이 끊겼습니다."));
    } else {
        AppendStatus(QStringLiteral("\r\n먼저 연결하십시오."));
    }
}

void CVeskoraDlg::ClearDirections()
{
    m_raDirection = 0;
    m_decDirection = 0;
}

// The link keeps its last command: a box cut off in the middle of a motion may still be
// moving when the link comes back, so the next disconnect or exit still sends STOP. The
// readout claims no motion that nobody can confirm.
void CVeskoraDlg::OnDeviceGone()
{
    if (m_timerId != 0)
        KillTimer(m_timerId);
    ClearDirections();
    CancelCalibration();  // its STOP cannot go out; the link keeps the last command
    AppendStatus(QStringLiteral("\r\n연결이 끊겼습니다."));
}

LRESULT CVeskoraDlg::Receive(WPARAM wParam, LPARAM)
{
    const WORD events = LOWORD(wParam);
    if ((events & CSerialWnd::EEventRecv) == 0)
        return 0;

    CollectReceivedText(
        [this](char* buffer) { return m_motionLink.Read(buffer, kReceiveChunk); },
        [this](const std::string& text) {
            UpdateData(TRUE);
            m_statusText = QString::fromStdString(Cp949ToUtf8(text));
            UpdateData(FALSE);
        });
    return 0;
}
