// What surrounds the tracking step at a real telescope: the guiding directions and their
// calibration, the runaway guard and the frame watchdog. The logic lives in guiding/;
// this is the panel's wiring of it.
#include "app/VeskoraDlg.h"

#include "app/GuideMonitor.h"
#include "guiding/DiscDiameter.h"
#include "guiding/DiscMeasurement.h"
#include "guiding/ephemeris/SunEphemeris.h"
#include "guiding/GuidingTexts.h"
#include "platform/dialog/MessageBox.h"
#include "settings/SideSettings.h"
#include "tracking/FrameHandler.h"
#include "tracking/TrackingStore.h"

namespace {

constexpr int kGuidingTickMs = 100;

QString Line(std::string_view text)
{
    return QStringLiteral("\r\n") + QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool TrackingActive()
{
    return g_trackingStore.trackingEnabled != 0 && g_trackingStore.trackingPhase == 4;
}

}  // namespace

void CVeskoraDlg::StartGuiding()
{
    m_guidingElapsed.start();
    m_guidingTimer.setInterval(kGuidingTickMs);
    QObject::connect(&m_guidingTimer, &QTimer::timeout, [this] { OnGuidingTick(); });
    m_guidingTimer.start();
    const SideSettings side = LoadSideSettings();
    LoadGuidingDirections(side);
    LoadTrackingSettings(side);
}

void CVeskoraDlg::LoadGuidingDirections(const SideSettings& side)
{
    // Read first at start-up, so the one line about a veskora.ini that cannot be used
    // is said here. A missing file is a first run: the default directions, nothing to say.
    if (!side.obstacle.empty()) {
        AppendStatus(QStringLiteral("\r\nveskora.ini이(가) 일반 파일이 아니어서(%1) 읽지도 쓰지도 않고 기본값을 씁니다.")
                         .arg(QString::fromStdString(side.obstacle)));
        return;
    }
    m_guidingDirections = side.directions.value;
    if (side.directions.damaged)
        AppendStatus(Line(kDamagedDirectionsText));
}

void CVeskoraDlg::SetDirections(const GuidingDirections& directions)
{
    m_guidingDirections = directions;
    // A precise session guides with the directions it started with: it starts again.
    EndLimbWatch();
    SaveDirections(directions);
}

double CVeskoraDlg::GuidingNow() const
{
    return m_guidingClock ? m_guidingClock() : static_cast<double>(m_guidingElapsed.elapsed()) / 1000.0;
}

MotionCommand CVeskoraDlg::SendCorrection(int shiftW, int shiftH, MotionCommand command)
{
    const double now = GuidingNow();
    if (m_frameWatchdog.OnFrame(now))
        AppendStatus(Line(kWatchdogResumeText));
    if (!m_limbWatch)
        StartLimbWatch(now);
    if (m_precise)
        return GuidePrecisely(now);
    ReportDefaultLoss(shiftW, shiftH);
    if (m_runawayGuard.OnTrackedFrame(now, shiftW, shiftH, command)) {
        OnRunaway();
        return MotionCommand::Stop;
    }
    const MotionCommand mount = MapCorrection(command, m_guidingDirections);
    if (SendMotionCommand(mount))
        m_frameWatchdog.OnCommandSent(now, mount);
    return mount;
}

// The corrections push the limb away: stop the mount, end processing, and say what to do.
void CVeskoraDlg::OnRunaway()
{
    EndTrackingFor(kRunawayLogText, kRunawayBoxText);
}

void CVeskoraDlg::OnCameraPresence(bool present)
{
    if (present) {
        AppendStatus(Line(kCameraBackText));
        return;
    }
    AppendStatus(Line(kCameraLostText));
    if (TrackingActive() && m_frameWatchdog.OnCameraLost() && SendMotionCommand(MotionCommand::Stop))
        AppendStatus(Line(kCameraLostStopText));
}

void CVeskoraDlg::OnGuidingTick()
{
    const double now = GuidingNow();
    if (TrackingActive() && m_frameWatchdog.OnTick(now) && SendMotionCommand(MotionCommand::Stop))
        AppendStatus(Line(kWatchdogStopText));
    if (m_calibration.Running()) {
        SendCalibrationCommand(m_calibration.OnTick(now));
        OnCalibrationEnded();
    }
}

void CVeskoraDlg::OnFrameArrived(const VIDEOHDR& frame)
{
    RecordFrame(frame);
    if (!m_calibration.Running())
        return;
    const BITMAPINFOHEADER& format = g_trackingStore.captureFormat.bmiHeader;
    const DiscMeasurement disc =
        MeasureDiscBgr(frame.lpData, frame.dwBytesUsed, format.biWidth, format.biHeight);
    const DiscDiameter diameter =
        MeasureDiscDiameterBgr(frame.lpData, frame.dwBytesUsed, format.biWidth, format.biHeight);
    SendCalibrationCommand(m_calibration.OnFrame(GuidingNow(), disc, diameter));
    OnCalibrationEnded();
}

// Link open, Sun in view: the calibration drives each axis out and back. Tracking stops
// first, so that its corrections do not mix with the calibration's drives.
void CVeskoraDlg::StartCalibration()
{
    if (!m_motionLink.IsOpen()) {
        AfxMessageBox(std::string(kCalibrationNeedsLinkText), MB_ICONERROR, GetSafeHwnd());
        return;
    }
    if (g_trackingStore.trackingEnabled != 0 && ToggleTracking(ProcessTracker()))
        ClearDirections();
    EndLimbWatch();
    m_frameWatchdog.Reset();
    m_calibrationBegan = QDateTime::currentDateTime();
    m_calibration.Start(GuidingNow(),
                        SunApparentDiameter(static_cast<double>(m_calibrationBegan.toMSecsSinceEpoch()) / 1000.0));
    AppendStatus(Line(kCalibrationStartText));
}

void CVeskoraDlg::SendCalibrationCommand(std::optional<MotionCommand> command)
{
    if (command)
        SendMotionCommand(*command);
}

void CVeskoraDlg::CancelCalibration()
{
    if (!m_calibration.Running())
        return;
    SendCalibrationCommand(m_calibration.Cancel());
    OnCalibrationEnded();
}

void CVeskoraDlg::OnCalibrationEnded()
{
    const CalibrationResult& result = m_calibration.Result();
    if (m_calibration.Running() || result.outcome == CalibrationOutcome::None)
        return;
    m_lastCalibration = result;
    const CalibrationResult& ended = m_lastCalibration;
    m_calibration = CCalibration();
    if (ended.outcome == CalibrationOutcome::Succeeded) {
        SetDirections(ended.directions);
        SetGuideRates(GuideRates{ended.raRate, ended.decRate});
        KeepCalibrationFigures(ended);
        m_guideMonitor->TakeCalibration(ended, m_calibrationBegan);
        m_runawayGuard.Reset();
        AppendStatus(Line(kCalibrationDoneText));
        ShowLater(DescribeCalibration(ended) + "\n" + std::string(kCalibrationSavedText),
                  ended.angleWarning || ended.rateWarning ? MB_ICONEXCLAMATION : MB_ICONINFORMATION);
    } else {
        AppendStatus(Line(ended.message));
        if (ended.outcome == CalibrationOutcome::Refused)
            ShowLater(ended.message, MB_ICONERROR);
    }
}

// A box from inside a frame or a tick would run its modal loop there; it opens once that
// work is done.
void CVeskoraDlg::ShowLater(const std::string& text, UINT type)
{
    QTimer::singleShot(0, GetWidget(), [this, text, type] {
        ++m_freeBoxes;
        AfxMessageBox(text, type, GetSafeHwnd());
        --m_freeBoxes;
    });
}
