// The guiding session's answers as the operator meets them: status lines, boxes, the
// deadline timer of the precise mode, and the tracker switched off when guiding ended
// itself. The rules live in guiding/GuidingSession.
#include "app/VeskoraDlg.h"

#include "guiding/GuidingTexts.h"
#include "platform/dialog/MessageBox.h"
#include "tracking/FrameHandler.h"
#include "tracking/TrackingStore.h"

#include <cmath>

namespace {

QString Line(std::string_view text)
{
    return QStringLiteral("\r\n") + QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct EventLine {
    SessionEvent event;
    std::string_view text;
};

// In the order they are said when several come at once.
constexpr EventLine kEventLines[] = {
    {SessionEvent::WatchdogResume, kWatchdogResumeText},
    {SessionEvent::RatesNeeded, kPreciseNeedsRatesText},
    {SessionEvent::LimbLostDefault, kLimbLostDefaultText},
    {SessionEvent::LimbLostPrecise, kLimbLostPreciseText},
    {SessionEvent::LimbFound, kLimbFoundText},
    {SessionEvent::WatchdogStop, kWatchdogStopText},
    {SessionEvent::CameraLostStop, kCameraLostStopText},
};

}  // namespace

MotionCommand CVeskoraDlg::SendCorrection(int shiftW, int shiftH, MotionCommand command)
{
    const SessionAnswer& answer =
        m_session->OnTrackedFrame(GuidingNow(), g_trackingStore, shiftW, shiftH, command);
    if (answer.readout)
        ShowTrackShift(*answer.readout);
    const MotionCommand given = answer.given;
    TellSession(answer);
    return given;
}

void CVeskoraDlg::TellSession(const SessionAnswer& answer)
{
    const SessionEvents events = answer.events;
    ArmDeadlineTimer(answer.deadline);
    if (!events.Any())
        return;
    for (const EventLine& line : kEventLines) {
        if (events.Has(line.event))
            AppendStatus(Line(line.text));
    }
    if (events.Has(SessionEvent::CalibrationDone) || events.Has(SessionEvent::CalibrationEnded))
        OnCalibrationEnded();
    if (events.Has(SessionEvent::Runaway))
        EndTrackingFor(kRunawayLogText, kRunawayBoxText);
    else if (events.Has(SessionEvent::DiscGone))
        EndTrackingFor(kDiscGoneText, kDiscGoneBoxText);
    else if (events.Has(SessionEvent::LimbsNotFound))
        EndTrackingFor(kLimbsNotFoundText, kLimbsNotFoundBoxText);
}

void CVeskoraDlg::ArmDeadlineTimer(std::optional<double> deadline)
{
    if (!deadline || m_guidingClock) {
        // A stepped simulation calls OnGuidingDeadline itself, on its own clock.
        m_deadlineTimer.stop();
        return;
    }
    const double wait = std::max(0.0, *deadline - GuidingNow());
    m_deadlineTimer.start(static_cast<int>(std::ceil(wait * 1000.0)));
}

std::optional<double> CVeskoraDlg::NextGuidingDeadline() const
{
    return m_session ? m_session->NextDeadline() : std::nullopt;
}

void CVeskoraDlg::OnGuidingDeadline()
{
    TellSession(m_session->OnDeadline(GuidingNow()));
}

// The session has stopped the mount and closed its guide log. Its limb points led it
// astray, so they are reset as "추적점RST" resets them, and the next "추적시작" begins with
// choosing both limbs; the box says why too, since the next reply of the box replaces the
// status log.
void CVeskoraDlg::EndTrackingFor(std::string_view logText, std::string_view boxText)
{
    if (g_trackingStore.trackingEnabled != 0)
        ToggleTracking(ProcessTracker());
    ResetTrackPoints(ProcessTracker());
    ClearDirections();
    EndGuideSession();
    AppendStatus(Line(logText));
    AppendStatus(Line(kChooseLimbsAgainText));
    ShowLater(std::string(boxText), MB_ICONEXCLAMATION);
}
