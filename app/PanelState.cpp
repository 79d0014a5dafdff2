// What stays in view for the operator: the state line under the webcam picture, the event
// history (its window and its daily file) fed by every status-log line the panel writes
// and every box, and the STOP key from every window.
#include "app/VeskoraDlg.h"

#include "app/EventHistory.h"
#include "app/EventHistoryWnd.h"
#include "app/StateLine.h"
#include "app/WindowPlaces.h"
#include "indi/IndiTarget.h"
#include "platform/capture/Capture.h"
#include "platform/codepage/Cp949.h"
#include "recording/FrameRecorder.h"
#include "resources/Resource.h"
#include "settings/Settings.h"
#include "tracking/TrackingStore.h"
#include "tracking/WebCam.h"

#include <QLabel>

void CVeskoraDlg::KeepEvent(const QString& text)
{
    if (!m_history)
        return;
    m_history->Add(text);
    // Said once per file; that line goes to the history too, which no longer tries the file.
    if (const QString failure = m_history->TakeFileFailure(); !failure.isEmpty())
        AppendStatus(QStringLiteral("\r\n") + failure);
}

void CVeskoraDlg::WatchBoxes()
{
    m_nextBox = SetMessageBoxFunction([this](const MessageBoxRequest& request) {
        KeepEvent(QString::fromStdString(request.text));
        ++m_openBoxes;
        const int answer = m_nextBox ? m_nextBox(request) : IDOK;
        --m_openBoxes;
        return answer;
    });
    m_history->SetListener([this](const EventEntry& entry) {
        if (m_historyWnd)
            m_historyWnd->Append(entry);
    });
}

void CVeskoraDlg::OnStopKeyAnywhere()
{
    if (m_openBoxes <= m_freeBoxes) {
        OnStopKey();
        return;
    }
    if (SendMotionCommand(MotionCommand::Stop)) {
        ClearDirections();
        AppendStatus(QStringLiteral("\r\nSTOP 키: 정지 명령을 보냈습니다."));
    }
}

void CVeskoraDlg::ShowEventHistory()
{
    if (!m_history)
        return;
    if (!m_historyWnd) {
        m_historyWnd = new CEventHistoryWnd(*m_history, GetWidget());
        PlaceWindow(m_historyWnd, QStringLiteral("history"), GetWidget(),
                    g_pWebCam ? g_pWebCam->GetWidget() : nullptr);
    }
    m_historyWnd->show();
    m_historyWnd->raise();
    m_historyWnd->activateWindow();
}

CEventHistoryWnd* CVeskoraDlg::EventHistoryWindow() const
{
    return m_historyWnd;
}

CStateLine* CVeskoraDlg::StateLine() const
{
    return m_stateLine;
}

void CVeskoraDlg::ShowStateLine()
{
    if (!g_pWebCam || !g_pWebCam->GetWidget())
        return;
    m_stateLine = new CStateLine(g_pWebCam->GetWidget(), kFrameHeight, [this] { return CurrentStatus(); },
                                 [this] { ShowEventHistory(); });
}

QLabel* CVeskoraDlg::CameraNotice() const
{
    return m_cameraNotice;
}

// Without a camera the picture area would stay blank: it says what is missing and where
// to choose one. Clicks go through it as before.
void CVeskoraDlg::ShowCameraNotice()
{
    QWidget* view = g_pWebCam ? g_pWebCam->GetWidget() : nullptr;
    if (!view)
        return;
    const bool connected = capGetVideoFormat(g_pWebCam->m_hCapWnd, nullptr, 0) != 0;
    if (connected) {
        delete m_cameraNotice;
        return;
    }
    if (!m_cameraNotice) {
        m_cameraNotice = new QLabel(QStringLiteral("카메라를 찾지 못했습니다.\n\n"
                                                   "패널의 \"화면설정\"에서\n카메라를 고르십시오."),
                                    view);
        m_cameraNotice->setObjectName(QStringLiteral("cameraNotice"));
        m_cameraNotice->setAlignment(Qt::AlignCenter);
        m_cameraNotice->setStyleSheet(QStringLiteral("QLabel { background: #303030; color: white; }"));
        m_cameraNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_cameraNotice->setGeometry(0, 0, kFrameWidth, kFrameHeight);
    }
    m_cameraNotice->raise();
    m_cameraNotice->show();
}

QString CVeskoraDlg::CalibrationProgress() const
{
    if (!CalibrationRunning())
        return {};
    const CCalibration& calibration = m_session->Calibration();
    const std::string_view command = CommandName(calibration.InForce());
    return QStringLiteral("%1 %2 px")
        .arg(QString::fromUtf8(command.data(), static_cast<qsizetype>(command.size())))
        .arg(calibration.Moved(), 0, 'f', 1);
}

GuidingState CVeskoraDlg::CurrentGuiding() const
{
    if (CalibrationRunning())
        return GuidingState::Calibrating;
    if (g_trackingStore.trackingEnabled == 0)
        return GuidingState::Off;
    if (g_trackingStore.trackingPhase != 4)
        return GuidingState::ChoosingLimbs;
    if (m_session->LimbLost())
        return GuidingState::LimbLost;
    return m_session->Precise() ? GuidingState::Precise : GuidingState::Default;
}

PanelStatus CVeskoraDlg::CurrentStatus() const
{
    PanelStatus status;
    status.simulated = m_options.simulatedTelescope;
    status.link = IsLinkOpen() ? LinkState::Open
                  : WatchingForReplug() ? LinkState::WatchingReplug
                                        : LinkState::Closed;
    status.port = QString::fromStdString(
        Cp949ToUtf8(m_linkPortName.empty() || status.link == LinkState::Closed ? LinkSettings::portName
                                                                               : m_linkPortName));
    if (IndiChosen()) {
        // The mount, not the box the simulation or the port stands for; its device name is
        // enough at a glance (the status log names the server on connecting), and leaves
        // room in the line for the guiding state.
        status.simulated = false;
        const IndiTargetParse parsed = ParseIndiTarget(IndiTargetText());
        status.port = QStringLiteral("INDI ") +
                      QString::fromStdString(parsed.target ? parsed.target->device : IndiTargetText());
    }
    status.guiding = CurrentGuiding();
    if (status.guiding == GuidingState::Calibrating)
        status.calibrationStep = CalibrationProgress();
    if (m_recorder) {
        status.recording = true;
        status.recordedFrames = m_recorder->Taken();
        status.droppedFrames = m_recorder->Dropped();
    }
    status.replayFile = m_options.replayFileName;
    status.replayEnded = m_replayEnded;
    status.replayWithoutFrames = m_noFramesToPlay;
    if (m_history && !m_history->Entries().empty()) {
        status.lastEventTime = m_history->Entries().back().time;
        status.lastEvent = m_history->Entries().back().text;
    }
    return status;
}

// "녹화" carries a check mark and says how to end a recording while one runs.
void CVeskoraDlg::ShowRecordingInMenu()
{
    CMenu* systemMenu = GetSystemMenu(FALSE);
    if (!systemMenu)
        return;
    systemMenu->ModifyMenu(IDM_RECORD, MF_BYCOMMAND | (m_recorder ? MF_CHECKED : MF_UNCHECKED), IDM_RECORD,
                           m_recorder ? QStringLiteral("녹화 중지") : QStringLiteral("녹화"));
}

void CVeskoraDlg::OnReplayEnded()
{
    if (m_replayEnded)
        return;
    m_replayEnded = true;
    AppendStatus(QStringLiteral("\r\n재생 끝: %1").arg(m_options.replayFileName));
}
