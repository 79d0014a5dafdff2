// The INDI mount chosen with --indi or in "장치 설정": "RS232 연결" and "연결끊기" connect
// and leave it, its lines join the status log, and a lost server is watched for and joined
// again.
#include "app/VeskoraDlg.h"

#include "app/MountSettingsDlg.h"

#include "indi/IndiSocket.h"
#include "mount/IndiMount.h"

#include <QMetaObject>

#include <unistd.h>

namespace {

constexpr int kIndiReconnectPollMs = 1000;
// A quick look for the server before the client library's own connection, so that a
// server still down costs no line.
constexpr std::chrono::milliseconds kIndiServerProbe{300};

QString Line(const std::string& utf8)
{
    return QStringLiteral("\r\n") + QString::fromStdString(utf8);
}

IndiMotionRate ChosenRate(MountRate rate)
{
    return rate == MountRate::Centring ? IndiMotionRate::Centring : IndiMotionRate::Guide;
}

}  // namespace

void CVeskoraDlg::LoadMotionTarget(const SideSettings& side)
{
    m_motionTargetSettings = side.motionTarget.value;
    if (side.motionTarget.damaged)
        AppendStatus(QStringLiteral("\r\nveskora.ini의 장치 설정(motion)을 읽을 수 없어 RS-232 제어 상자를 씁니다."));
}

bool CVeskoraDlg::IndiChosen() const
{
    return !m_options.indiTarget.isEmpty() || m_motionTargetSettings.kind == MotionTargetKind::Indi;
}

std::string CVeskoraDlg::IndiTargetText() const
{
    return m_options.indiTarget.isEmpty() ? m_motionTargetSettings.indiTarget : m_options.indiTarget.toStdString();
}

void CVeskoraDlg::ShowMountSettings()
{
    // Another target while one is moving the telescope would leave it without its STOP.
    if (m_motionLink.IsOpen() || WatchingForReplug() ||
        (m_indiMount && m_indiMount->State() != IndiMountState::Disconnected)) {
        AfxMessageBox("연결을 끊은 뒤에 장치를 바꿀 수 있습니다.", MB_ICONEXCLAMATION, GetSafeHwnd());
        return;
    }
    CMountSettingsDlg dialog(m_motionTargetSettings, GetWidget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_motionTargetSettings = dialog.Settings();
    SaveMotionTarget(m_motionTargetSettings);
    // The mount is kept, not made anew: an abort it still owes a server goes out on its
    // next connection.
    if (m_indiMount)
        m_indiMount->SetMotionRate(ChosenRate(m_motionTargetSettings.rate));
    m_motionTarget.UseMount(IndiChosen() ? m_indiMount.get() : nullptr);
}

bool CVeskoraDlg::IndiReady() const
{
    return m_indiMount && m_indiMount->State() == IndiMountState::Ready;
}

void CVeskoraDlg::ConnectIndi()
{
    const IndiTargetParse parsed = ParseIndiTarget(IndiTargetText());
    if (!parsed.target) {
        AppendStatus(Line(parsed.error));
        return;
    }
    if (!m_indiMount) {
        // The library's thread only posts; the events are taken on the panel's thread.
        QObject* panel = GetWidget();
        m_indiMount = std::make_unique<CIndiMount>(
            [this](const std::string& line) { AppendStatus(Line(line)); },
            [this, panel] { QMetaObject::invokeMethod(panel, [this] { PumpIndi(); }, Qt::QueuedConnection); });
        m_indiMount->SetMotionRate(ChosenRate(m_motionTargetSettings.rate));
    }
    m_motionTarget.UseMount(m_indiMount.get());
    m_indiReconnectTimer.stop();
    if (m_indiMount->Connect(*parsed.target))
        StartReadoutTimer();
}

void CVeskoraDlg::DisconnectIndi()
{
    CancelCalibration();
    m_indiReconnectTimer.stop();
    if (m_timerId != 0)
        KillTimer(m_timerId);
    if (m_indiMount && m_indiMount->State() != IndiMountState::Disconnected) {
        m_session->Halt();
        ArmDeadlineTimer(std::nullopt);
        m_indiMount->Disconnect();
        ClearDirections();
        AppendStatus(QStringLiteral("\r\n연결이 끊겼습니다."));
    } else {
        AppendStatus(QStringLiteral("\r\n먼저 연결하십시오."));
    }
}

void CVeskoraDlg::CloseIndi()
{
    m_indiReconnectTimer.stop();
    if (!m_indiMount)
        return;
    m_indiMount->Disconnect();
    ClearDirections();
    m_motionTarget.UseMount(nullptr);
    m_indiMount.reset();
}

void CVeskoraDlg::PumpIndi()
{
    if (!m_indiMount)
        return;
    m_indiMount->Pump();
    if (m_indiMount->State() == IndiMountState::Lost && !m_indiReconnectTimer.isActive())
        OnIndiLost();
}

// As with a lost box: nothing claims a motion nobody can confirm, and the corrections
// stop; the mount itself is aborted on the next connection when it was moving.
void CVeskoraDlg::OnIndiLost()
{
    if (m_timerId != 0)
        KillTimer(m_timerId);
    ClearDirections();
    CancelCalibration();
    m_session->Halt();
    ArmDeadlineTimer(std::nullopt);
    m_indiReconnectTimer.start(kIndiReconnectPollMs);
}

// The watch goes on until the library's own connection is made; each failed one says why.
void CVeskoraDlg::OnIndiReconnectTick()
{
    if (!m_indiMount) {
        m_indiReconnectTimer.stop();
        return;
    }
    std::string reason;
    const int fd = ConnectIndiServer(m_indiMount->Target(), kIndiServerProbe, &reason);
    if (fd < 0)
        return;
    close(fd);
    if (m_indiMount->Connect(m_indiMount->Target())) {
        m_indiReconnectTimer.stop();
        StartReadoutTimer();
    }
}
