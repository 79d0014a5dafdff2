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
    if (m_serial.Open(portName, GetSafeHwnd(), 0, 0, 0, 0) != 0) {
        AfxMessageBox(Cp949ToUtf8(portName) + " 포트를 열 수 없습니다.", MB_ICONERROR,
                      GetSafeHwnd());
        return;
    }
    m_serial.Setup(static_cast<DWORD>(LinkSettings::baudRate), CSerialWnd::EData8,
                   CSerialWnd::EParNone, CSerialWnd::EStop1);
    m_serial.SetupHandshaking(CSerialWnd::EHandshakeOff);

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
    if (m_timerId != 0)
        KillTimer(m_timerId);
    if (m_serial.IsOpen()) {
        StopMotionBeforeClosing();
        m_serial.Close();
        AppendStatus(QStringLiteral("\r\n연결이 끊겼습니다."));
    } else {
        AppendStatus(QStringLiteral("\r\n먼저 연결하십시오."));
    }
}

// An axis the program started keeps moving until the box hears STOP: never give up the
// link in the middle of a motion.
void CVeskoraDlg::StopMotionBeforeClosing()
{
    if (m_lastSentCommand && *m_lastSentCommand != MotionCommand::Stop)
        SendMotionCommand(MotionCommand::Stop);
}

// The last command is kept: a box cut off in the middle of a motion may still be moving
// when the link comes back, so the next disconnect or exit still sends STOP.
void CVeskoraDlg::OnDeviceGone()
{
    if (m_timerId != 0)
        KillTimer(m_timerId);
    AppendStatus(QStringLiteral("\r\n연결이 끊겼습니다."));
}

LRESULT CVeskoraDlg::Receive(WPARAM wParam, LPARAM)
{
    const WORD events = LOWORD(wParam);
    if ((events & CSerialWnd::EEventRecv) == 0)
        return 0;

    CollectReceivedText(
        [this](char* buffer) {
            DWORD count = 0;
            m_serial.Read(buffer, kReceiveChunk, &count);
            return static_cast<std::size_t>(count);
        },
        [this](const std::string& text) {
            UpdateData(TRUE);
            m_statusText = QString::fromStdString(Cp949ToUtf8(text));
            UpdateData(FALSE);
        });
    return 0;
}
