// The INDI mount chosen with --indi: "RS232 연결" and "연결끊기" connect and leave it, its
// lines join the status log, and a lost server is watched for and joined again.
#include "app/VeskoraDlg.h"

#include "mount/IndiMount.h"
#include "mount/IndiSocket.h"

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

}  // namespace

bool CVeskoraDlg::IndiChosen() const
{
    return !m_options.indiTarget.isEmpty();
}

bool CVeskoraDlg::IndiReady() const
{
    return m_indiMount && m_indiMount->State() == IndiMountState::Ready;
}

void CVeskoraDlg::ConnectIndi()
{
    const IndiTargetParse parsed = ParseIndiTarget(m_options.indiTarget.toStdString());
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
        m_motionTarget.UseMount(m_indiMount.get());
    }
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

void CVeskoraDlg::OnIndiReconnectTick()
{
    if (!m_indiMount || m_indiMount->State() != IndiMountState::Lost) {
        m_indiReconnectTimer.stop();
        return;
    }
    std::string reason;
    const int fd = ConnectIndiServer(m_indiMount->Target(), kIndiServerProbe, &reason);
    if (fd < 0)
        return;
    close(fd);
    m_indiReconnectTimer.stop();
    if (m_indiMount->Connect(m_indiMount->Target()))
        StartReadoutTimer();
    else
        m_indiReconnectTimer.start(kIndiReconnectPollMs);
}
