// The precise mode's wiring in the panel, and the lost-limb report both modes give. The
// logic lives in guiding/; here the readings are taken from the tracker's store, the
// commands go out on the link and the corrections end on a timer.
#include "app/VeskoraDlg.h"

#include "guiding/GuidingTexts.h"
#include "platform/dialog/MessageBox.h"
#include "tracking/ShiftSearch.h"
#include "tracking/Tracker.h"
#include "tracking/TrackingStore.h"

#include <cmath>

namespace {

// A limb counts as found again in the default mode once its match is this much clearer
// than the loss threshold, so a match hovering at the threshold is told once.
constexpr float kFoundMargin = 0.1f;
// ...and has stayed so for this many frames (two seconds).
constexpr int kFoundFrames = 30;

QString Line(std::string_view text)
{
    return QStringLiteral("\r\n") + QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

bool CVeskoraDlg::PreciseWanted() const
{
    return m_guidingSettings.mode == GuidingMode::Precise && m_guideRates.Known();
}

// The first tracked frame of a session: both limbs' references are read from the store,
// and the precise mode starts when it is chosen and calibrated.
void CVeskoraDlg::StartLimbWatch(double now)
{
    m_limbWatch = true;
    m_preciseTracking.TakeReferences(g_trackingStore);
    m_defaultLossTold = false;
    m_defaultFoundFrames = 0;
    m_precise = PreciseWanted();
    if (m_guidingSettings.mode == GuidingMode::Precise && !m_precise)
        AppendStatus(Line(kPreciseNeedsRatesText));
    if (m_precise) {
        m_preciseTracking.Start(now, m_guidingDirections, m_guideRates, m_guidingSettings.averageFrames,
                                m_guidingSettings.box);
        m_preciseTimer.setSingleShot(true);
        m_preciseTimer.setTimerType(Qt::PreciseTimer);
        QObject::disconnect(&m_preciseTimer, nullptr, nullptr, nullptr);
        QObject::connect(&m_preciseTimer, &QTimer::timeout, [this] { OnGuidingDeadline(); });
    }
}

// The session ends, however it ended: a correction still running is stopped.
void CVeskoraDlg::EndLimbWatch()
{
    if (m_precise && m_preciseTracking.Guider().Running()) {
        const bool moving = m_preciseTracking.Guider().InForce() != MotionCommand::Stop;
        m_preciseTracking.Guider().Stop();
        if (moving)
            SendMotionCommand(MotionCommand::Stop);
    }
    m_preciseTimer.stop();
    m_limbWatch = false;
    m_precise = false;
}

MotionCommand CVeskoraDlg::GuidePrecisely(double now)
{
    SendGuideCommands(m_preciseTracking.OnFrame(g_trackingStore, now), now);
    ReportPreciseEvent(m_preciseTracking.Guider().TakeEvent());
    if (!m_precise)
        return MotionCommand::Stop;
    ShowTrackShift(m_preciseTracking.Readout());
    return m_preciseTracking.Guider().InForce();
}

void CVeskoraDlg::SendGuideCommands(const GuideCommands& commands, double now)
{
    for (int i = 0; i < commands.count; ++i) {
        if (SendMotionCommand(commands.items[i]))
            m_frameWatchdog.OnCommandSent(now, commands.items[i]);
    }
    ArmPreciseTimer();
}

void CVeskoraDlg::ArmPreciseTimer()
{
    const std::optional<double> deadline = m_preciseTracking.Guider().NextDeadline();
    if (!deadline || m_guidingClock) {
        // A stepped simulation calls OnGuidingDeadline itself, on its own clock.
        m_preciseTimer.stop();
        return;
    }
    const double wait = std::max(0.0, *deadline - GuidingNow());
    m_preciseTimer.start(static_cast<int>(std::ceil(wait * 1000.0)));
}

std::optional<double> CVeskoraDlg::NextGuidingDeadline() const
{
    return m_precise ? m_preciseTracking.Guider().NextDeadline() : std::nullopt;
}

void CVeskoraDlg::OnGuidingDeadline()
{
    if (!m_precise)
        return;
    const double now = GuidingNow();
    SendGuideCommands(m_preciseTracking.Guider().OnTime(now), now);
    g_trackerState.lastCommand = m_preciseTracking.Guider().InForce();
}

void CVeskoraDlg::RecordedShifts(int& shiftW, int& shiftH) const
{
    if (!m_precise)
        return;
    shiftW = m_preciseTracking.RecordW();
    shiftH = m_preciseTracking.RecordH();
}

void CVeskoraDlg::ReportPreciseEvent(PreciseEvent event)
{
    switch (event) {
    case PreciseEvent::None:
        break;
    case PreciseEvent::LimbLost:
        AppendStatus(Line(kLimbLostPreciseText));
        break;
    case PreciseEvent::LimbFound:
        AppendStatus(Line(kLimbFoundText));
        break;
    case PreciseEvent::GaveUp:
        EndTrackingFor(kDiscGoneText, kDiscGoneBoxText);
        break;
    case PreciseEvent::LimbsNotFound:
        EndTrackingFor(kLimbsNotFoundText, kLimbsNotFoundBoxText);
        break;
    case PreciseEvent::Runaway:
        OnRunaway();
        break;
    }
}

// The default mode keeps the tracker's commands; a limb whose match has gone, or whose
// search ran to its limit, is told once until it is found again.
void CVeskoraDlg::ReportDefaultLoss(int shiftW, int shiftH)
{
    const float match = m_preciseTracking.WeakerMatch(g_trackingStore, shiftW, shiftH);
    const bool atLimit = std::abs(shiftW) >= kMaxShift || std::abs(shiftH) >= kMaxShift;
    const bool lost = atLimit || match < kLimbLostConfidence;
    const bool clear = !atLimit && match >= kLimbLostConfidence + kFoundMargin;
    m_defaultFoundFrames = clear ? m_defaultFoundFrames + 1 : 0;
    if (!m_defaultLossTold && lost) {
        m_defaultLossTold = true;
        AppendStatus(Line(kLimbLostDefaultText));
    } else if (m_defaultLossTold && m_defaultFoundFrames >= kFoundFrames) {
        m_defaultLossTold = false;
    }
}

// Guiding cannot go on: stop the mount, end processing, and say why in a box too, since
// the next reply of the box replaces the status log.
void CVeskoraDlg::EndTrackingFor(std::string_view logText, std::string_view boxText)
{
    SendMotionCommand(MotionCommand::Stop);
    g_trackingStore.trackingEnabled = 0;
    g_trackerState.lastCommand = MotionCommand::Stop;
    m_frameWatchdog.Reset();
    EndGuideSession();
    AppendStatus(Line(logText));
    ShowLater(std::string(boxText), MB_ICONEXCLAMATION);
}
