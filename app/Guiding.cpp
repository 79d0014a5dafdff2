// What surrounds the tracking step at a real telescope: the guiding directions and their
// calibration, and the guiding session's clock. The logic lives in guiding/; this is the
// panel's wiring of it.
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

// The tracker is switched on and past choosing its limbs: the session watches its frames.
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
    m_deadlineTimer.setSingleShot(true);
    m_deadlineTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_deadlineTimer, &QTimer::timeout, [this] { OnGuidingDeadline(); });
    const SideSettings side = LoadSideSettings();
    LoadGuidingDirections(side);
    LoadTrackingSettings(side);
    LoadMotionTarget(side);
    m_session->SetDirections(m_guidingDirections);
    m_session->SetSettings(m_guidingSettings);
    m_session->SetRates(m_guideRates);
    m_session->SetAngles(m_guideAngles);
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
    // Before OnInitDialog the session takes them when it starts.
    if (m_session) {
        m_session->SetDirections(directions);
        ArmDeadlineTimer(m_session->NextDeadline());
    }
    SaveDirections(directions);
}

double CVeskoraDlg::GuidingNow() const
{
    return m_guidingClock ? m_guidingClock() : static_cast<double>(m_guidingElapsed.elapsed()) / 1000.0;
}

void CVeskoraDlg::OnCameraPresence(bool present)
{
    if (present) {
        AppendStatus(Line(kCameraBackText));
        return;
    }
    AppendStatus(Line(kCameraLostText));
    if (TrackingActive())
        TellSession(m_session->OnCameraLost());
}

void CVeskoraDlg::OnGuidingTick()
{
    TellSession(m_session->OnTick(GuidingNow(), TrackingActive()));
}

void CVeskoraDlg::OnFrameArrived(const VIDEOHDR& frame)
{
    RecordFrame(frame);
    if (!CalibrationRunning())
        return;
    const BITMAPINFOHEADER& format = g_trackingStore.captureFormat.bmiHeader;
    const DiscMeasurement disc =
        MeasureDiscBgr(frame.lpData, frame.dwBytesUsed, format.biWidth, format.biHeight);
    const DiscDiameter diameter =
        MeasureDiscDiameterBgr(frame.lpData, frame.dwBytesUsed, format.biWidth, format.biHeight);
    TellSession(m_session->OnCalibrationFrame(GuidingNow(), disc, diameter));
}

// Link open, Sun in view: the calibration drives each axis out and back. Tracking stops
// first, so that its corrections do not mix with the calibration's drives.
void CVeskoraDlg::StartCalibration()
{
    if (!IsLinkOpen()) {
        AfxMessageBox(std::string(kCalibrationNeedsLinkText), MB_ICONERROR, GetSafeHwnd());
        return;
    }
    if (g_trackingStore.trackingEnabled != 0 && ToggleTracking(ProcessTracker()))
        ClearDirections();
    EndGuideSession();
    m_calibrationBegan = QDateTime::currentDateTime();
    m_session->StartCalibration(
        GuidingNow(), SunApparentDiameter(static_cast<double>(m_calibrationBegan.toMSecsSinceEpoch()) / 1000.0));
    AppendStatus(Line(kCalibrationStartText));
}

void CVeskoraDlg::CancelCalibration()
{
    if (m_session && CalibrationRunning())
        TellSession(m_session->CancelCalibration());
}

// The session guides with a successful calibration's directions and rates from now on;
// the panel keeps them in veskora.ini and tells the result.
void CVeskoraDlg::OnCalibrationEnded()
{
    const CalibrationResult& ended = m_session->LastCalibration();
    if (ended.outcome == CalibrationOutcome::Succeeded) {
        SetDirections(ended.directions);
        SetGuideRates(GuideRates{ended.raRate, ended.decRate});
        KeepCalibrationFigures(ended);
        m_guideMonitor->TakeCalibration(ended, m_calibrationBegan);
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
