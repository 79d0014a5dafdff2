// Connect, disconnect and the text the control box sends.
#include "app/VeskoraDlg.h"

#include "app/ReceivedText.h"
#include "app/SerialNotification.h"
#include "platform/codepage/Cp949.h"
#include "platform/dialog/MessageBox.h"
#include "settings/Settings.h"

#include <string>

namespace {

constexpr UINT kReadoutTimerId = 10004;
constexpr UINT kReadoutPeriodMs = 200;
constexpr int kReplugPollMs = 1000;

QString Line(const std::string& utf8)
{
    return QStringLiteral("\r\n") + QString::fromStdString(utf8);
}

}  // namespace

void CVeskoraDlg::Connect()
{
    if (IndiChosen())
        return ConnectIndi();
    const std::string portName = LinkSettings::portName;
    if (m_motionLink.Open(portName, LinkSettings::baudRate,
                          PostSerialNotification(GetSafeHwnd())) != 0) {
        AfxMessageBox(Cp949ToUtf8(portName) + " 포트를 열 수 없습니다.", MB_ICONERROR,
                      GetSafeHwnd());
        AppendStatus(Line(m_motionLink.OpenFailureText(Cp949ToUtf8(portName))));
        return;
    }
    StopReplugWatch();
    m_linkPortName = portName;
    m_linkBaudRate = LinkSettings::baudRate;

    UpdateData(TRUE);
    m_statusText = QString::number(LinkSettings::baudRate);
    m_statusText += QString::fromStdString(Cp949ToUtf8(LinkSettings::portName)) +
                    QStringLiteral("로 연결되었습니다.");
    UpdateData(FALSE);
    ScrollStatusToEnd();
    KeepEvent(m_statusText);
    StartReadoutTimer();
}

void CVeskoraDlg::StartReadoutTimer()
{
    m_timerId = kReadoutTimerId;
    if (SetTimer(m_timerId, kReadoutPeriodMs) == 0) {
        UpdateData(TRUE);
        m_raText = QStringLiteral("error! !Timer do not operate.^^(byPellun)");
        UpdateData(FALSE);
    }
}

void CVeskoraDlg::Disconnect()
{
    if (IndiChosen())
        return DisconnectIndi();
    CancelCalibration();
    StopReplugWatch();
    if (m_timerId != 0)
        KillTimer(m_timerId);
    if (m_motionLink.IsOpen()) {
        // Corrections cannot go on without the link: the running one stops with it.
        m_session->Halt();
        ArmDeadlineTimer(std::nullopt);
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
    m_session->Halt();    // nor can the precise mode's: its run starts again with frames
    ArmDeadlineTimer(std::nullopt);
    AppendStatus(QStringLiteral("\r\n연결이 끊겼습니다."));
    StartReplugWatch();
}

// Polling needs nothing of the system's device events, and a second is soon enough for a
// cable plugged back in by hand.
void CVeskoraDlg::StartReplugWatch()
{
    if (m_linkPortName.empty())
        return;
    m_replugTimer.start(kReplugPollMs);
}

void CVeskoraDlg::StopReplugWatch()
{
    m_replugTimer.stop();
}

// The box may still be driving the motion it was given before the cable came out: the
// first thing the new link carries is STOP.
void CVeskoraDlg::OnReplugTick()
{
    if (m_motionLink.IsOpen()) {
        StopReplugWatch();
        return;
    }
    if (m_motionLink.Open(m_linkPortName, m_linkBaudRate, PostSerialNotification(GetSafeHwnd())) != 0)
        return;
    StopReplugWatch();
    const bool stopped = m_motionLink.StopIfMoving();
    AppendStatus(Line(Cp949ToUtf8(m_linkPortName) + " 장치가 돌아와 다시 연결되었습니다."));
    if (stopped) {
        // The box's reply to that STOP replaces the status log at once: a box keeps it.
        const std::string stopText = "끊기기 전의 움직임이 남아 있을 수 있어 STOP을 보냈습니다.";
        AppendStatus(Line(stopText));
        ShowLater(Cp949ToUtf8(m_linkPortName) + " 장치가 돌아와 다시 연결되었습니다. " + stopText,
                  MB_ICONEXCLAMATION);
    }
    StartReadoutTimer();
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
