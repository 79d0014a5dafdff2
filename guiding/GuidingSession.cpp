#include "guiding/GuidingSession.h"

#include "guiding/GuideLogFormat.h"
#include "tracking/ShiftSearch.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

// A limb counts as found again in the default mode once its match is this much clearer
// than the loss threshold, so a match hovering at the threshold is told once.
constexpr float kFoundMargin = 0.1f;
// ...and has stayed so for this many frames (two seconds).
constexpr int kFoundFrames = 30;

}  // namespace

CGuidingSession::CGuidingSession(MotionSink& sink, CGuideRecorder& record) : m_sink(sink), m_record(record) {}

void CGuidingSession::SetDirections(const GuidingDirections& directions)
{
    m_directions = directions;
    // A precise run guides with the directions it started with: it starts again.
    if (m_watching)
        Halt();
}

void CGuidingSession::SetSettings(const GuidingSettings& settings)
{
    m_settings = settings;
    // A session changing mode starts again from its next frame in the new one.
    if (m_watching && m_precise != PreciseWanted())
        Halt();
}

void CGuidingSession::SetRates(const GuideRates& rates)
{
    m_rates = rates;
}

bool CGuidingSession::PreciseWanted() const
{
    return m_settings.mode == GuidingMode::Precise && m_rates.Known();
}

const SessionAnswer& CGuidingSession::Answer()
{
    m_answer.deadline = NextDeadline();
    return m_answer;
}

const SessionAnswer& CGuidingSession::OnTrackedFrame(double now, const TrackingStore& store, int shiftW, int shiftH,
                                                     MotionCommand chosen)
{
    m_answer = SessionAnswer{};
    m_answer.recordW = shiftW;
    m_answer.recordH = shiftH;
    if (!m_running) {
        m_running = true;
        m_watchdog.Reset();
        m_guard.Reset();
    }
    if (m_watchdog.OnFrame(now))
        m_answer.events.Add(SessionEvent::WatchdogResume);
    if (!m_watching)
        Watch(now, store);
    if (m_precise)
        GuideByPrecise(now, store);
    else
        GuideByDefault(now, store, shiftW, shiftH, chosen);
    // Recorded before a session that ends on this frame closes, so it opens no other.
    m_record.OnTrackedFrame(m_answer.recordW, m_answer.recordH, m_answer.given);
    if (m_answer.events.EndedByGuiding())
        End();
    return Answer();
}

// The first tracked frame after a start or a halt: both limbs' references are read from
// the store, and the precise mode starts when it is chosen and calibrated.
void CGuidingSession::Watch(double now, const TrackingStore& store)
{
    m_watching = true;
    m_tracking.TakeReferences(store);
    m_defaultLossTold = false;
    m_defaultFoundFrames = 0;
    m_precise = PreciseWanted();
    if (m_settings.mode == GuidingMode::Precise && !m_precise)
        m_answer.events.Add(SessionEvent::RatesNeeded);
    if (m_precise)
        m_tracking.Start(now, m_directions, m_rates, m_settings.averageFrames, m_settings.box, m_angles);
}

void CGuidingSession::GuideByDefault(double now, const TrackingStore& store, int shiftW, int shiftH,
                                     MotionCommand chosen)
{
    TellDefaultLoss(store, shiftW, shiftH);
    if (m_guard.OnTrackedFrame(now, shiftW, shiftH, chosen)) {
        m_answer.events.Add(SessionEvent::Runaway);
        return;
    }
    const MotionCommand mount = MapCorrection(chosen, m_directions);
    if (m_sink.Send(mount, std::nullopt))
        m_watchdog.OnCommandSent(now, mount);
    m_answer.given = mount;
}

void CGuidingSession::GuideByPrecise(double now, const TrackingStore& store)
{
    SendGuideCommands(m_tracking.OnFrame(store, now), now);
    TakePreciseEvent(m_tracking.Guider().TakeEvent());
    m_answer.recordW = m_tracking.RecordW();
    m_answer.recordH = m_tracking.RecordH();
    if (m_answer.events.EndedByGuiding())
        return;
    m_answer.readout = &m_tracking.Readout();
    m_answer.given = m_tracking.Guider().InForce();
}

// A sink that times its own pulses takes each correction with its length and ends it
// itself; the control box gets the STOP at the deadline.
void CGuidingSession::SendGuideCommands(const GuideCommands& commands, double now)
{
    const bool timed = m_sink.TimesPulses();
    const std::optional<double> deadline = m_tracking.Guider().NextDeadline();
    for (int i = 0; i < commands.count; ++i) {
        const MotionCommand command = commands.items[i];
        std::optional<std::chrono::milliseconds> duration;
        if (timed && command == MotionCommand::Stop)
            continue;
        if (timed && deadline)
            duration = std::chrono::milliseconds(std::lround(std::max(0.0, *deadline - now) * 1000.0));
        if (m_sink.Send(command, duration))
            m_watchdog.OnCommandSent(now, command);
    }
}

void CGuidingSession::TakePreciseEvent(PreciseEvent event)
{
    switch (event) {
    case PreciseEvent::None:
        break;
    case PreciseEvent::LimbLost:
        m_answer.events.Add(SessionEvent::LimbLostPrecise);
        break;
    case PreciseEvent::LimbFound:
        m_answer.events.Add(SessionEvent::LimbFound);
        break;
    case PreciseEvent::GaveUp:
        m_answer.events.Add(SessionEvent::DiscGone);
        break;
    case PreciseEvent::LimbsNotFound:
        m_answer.events.Add(SessionEvent::LimbsNotFound);
        break;
    case PreciseEvent::Runaway:
        m_answer.events.Add(SessionEvent::Runaway);
        break;
    }
}

// The default mode keeps the tracker's commands; a limb whose match has gone, or whose
// search ran to its limit, is told once until it is found again.
void CGuidingSession::TellDefaultLoss(const TrackingStore& store, int shiftW, int shiftH)
{
    const float match = m_tracking.WeakerMatch(store, shiftW, shiftH);
    const bool atLimit = std::abs(shiftW) >= kMaxShift || std::abs(shiftH) >= kMaxShift;
    const bool lost = atLimit || match < kLimbLostConfidence;
    const bool clear = !atLimit && match >= kLimbLostConfidence + kFoundMargin;
    m_defaultFoundFrames = clear ? m_defaultFoundFrames + 1 : 0;
    if (!m_defaultLossTold && lost) {
        m_defaultLossTold = true;
        m_answer.events.Add(SessionEvent::LimbLostDefault);
    } else if (m_defaultLossTold && m_defaultFoundFrames >= kFoundFrames) {
        m_defaultLossTold = false;
    }
}

const SessionAnswer& CGuidingSession::OnTick(double now, bool tracking)
{
    m_answer = SessionAnswer{};
    if (tracking && m_running && m_watchdog.OnTick(now) && m_sink.StopIfMoving())
        m_answer.events.Add(SessionEvent::WatchdogStop);
    if (m_calibration.Running())
        DriveCalibration(m_calibration.OnTick(now));
    return Answer();
}

void CGuidingSession::StartCalibration(double now, double sunDiameter)
{
    End();
    m_calibration.Start(now, sunDiameter, m_sink.ExpectedSkySpeed(), m_sink.TimesPulses());
}

const SessionAnswer& CGuidingSession::OnCalibrationFrame(double now, const DiscMeasurement& disc,
                                                         const DiscDiameter& diameter)
{
    m_answer = SessionAnswer{};
    if (m_calibration.Running())
        DriveCalibration(m_calibration.OnFrame(now, disc, diameter));
    return Answer();
}

const SessionAnswer& CGuidingSession::CancelCalibration()
{
    m_answer = SessionAnswer{};
    if (m_calibration.Running())
        DriveCalibration(m_calibration.Cancel());
    return Answer();
}

// A successful calibration's directions and rates guide from the next session on. A
// mount that times its own pulses is driven with them, so that the rates found are those
// of the precise mode's timed corrections.
void CGuidingSession::DriveCalibration(std::optional<MotionCommand> command)
{
    if (command)
        m_sink.Send(*command, *command == MotionCommand::Stop ? std::nullopt : m_calibration.PulseLength());
    if (m_calibration.Running() || m_calibration.Result().outcome == CalibrationOutcome::None)
        return;
    m_lastCalibration = m_calibration.Result();
    m_calibration = CCalibration();
    if (m_lastCalibration.outcome != CalibrationOutcome::Succeeded) {
        m_answer.events.Add(SessionEvent::CalibrationEnded);
        return;
    }
    m_directions = m_lastCalibration.directions;
    m_rates = GuideRates{m_lastCalibration.raRate, m_lastCalibration.decRate};
    const MountCalibration figures = MountCalibrationOf(m_lastCalibration);
    m_angles = GuideAngles{figures.xAngle, figures.yAngle};
    m_answer.events.Add(SessionEvent::CalibrationDone);
}

const SessionAnswer& CGuidingSession::OnDeadline(double now)
{
    m_answer = SessionAnswer{};
    if (Precise()) {
        SendGuideCommands(m_tracking.Guider().OnTime(now), now);
        m_answer.given = m_tracking.Guider().InForce();
    }
    return Answer();
}

std::optional<double> CGuidingSession::NextDeadline() const
{
    return Precise() ? m_tracking.Guider().NextDeadline() : std::nullopt;
}

const SessionAnswer& CGuidingSession::OnCameraLost()
{
    m_answer = SessionAnswer{};
    if (m_running && m_watchdog.OnCameraLost() && m_sink.StopIfMoving())
        m_answer.events.Add(SessionEvent::CameraLostStop);
    return Answer();
}

void CGuidingSession::StopPrecise()
{
    if (m_precise && m_tracking.Guider().Running())
        m_tracking.Guider().Stop();
    m_watching = false;
    m_precise = false;
}

bool CGuidingSession::Halt()
{
    if (!m_running)
        return false;
    StopPrecise();
    return m_sink.StopIfMoving();
}

bool CGuidingSession::End()
{
    if (!m_running)
        return false;
    const bool stopped = Halt();
    m_running = false;
    m_watchdog.Reset();
    m_record.EndSession();
    return stopped;
}

bool CGuidingSession::LimbLost() const
{
    if (!m_watching)
        return false;
    return m_precise ? m_tracking.Guider().Lost() : m_defaultLossTold;
}
