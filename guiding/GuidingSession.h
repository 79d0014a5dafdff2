#pragma once
// One guiding session around the tracker: every rule of guiding in one plain object. It
// is fed the tracked frames (the tracker's shifts and chosen correction, with its store),
// the clock's ticks and the precise mode's deadlines, and the panel's news (the camera
// gone, the link gone, the operator's settings). It runs the calibration too, from the
// discs measured on the frames, and guides with the directions and rates it found. It
// moves the telescope only through the motion sink and writes the guide record itself,
// so the frame that ends a session is recorded in that session and never opens another.
// It answers with values: the command the mount was given, the readout, the shifts
// recorded, the next deadline and events the panel turns into words and boxes.
//
// A session begins with its first tracked frame and ends once, however it ends: STOP goes
// out once when a motion may be in force and the guide record's session is closed once.
// A halt (the camera gone, the link gone, another mode or other directions) stops the
// motion and the precise mode's run, but the session and its log go on with the next
// tracked frame.
#include "guiding/Calibration.h"
#include "guiding/DiscDiameter.h"
#include "guiding/DiscMeasurement.h"
#include "guiding/FrameWatchdog.h"
#include "guiding/GuideRecorder.h"
#include "guiding/GuidingDirections.h"
#include "guiding/GuidingSettings.h"
#include "guiding/PreciseTracking.h"
#include "guiding/RunawayGuard.h"
#include "settings/MotionSink.h"
#include "tracking/TrackingStore.h"

#include <cstdint>
#include <optional>
#include <string>

// What the operator must hear of, as it happens; several may come with one answer.
enum class SessionEvent : std::uint16_t {
    WatchdogStop = 1 << 0,     // no frame for a second while a correction ran: stopped
    WatchdogResume = 1 << 1,   // frames are back after that stop
    CameraLostStop = 1 << 2,   // the camera vanished while a correction ran: stopped
    RatesNeeded = 1 << 3,      // the precise mode is chosen but never calibrated
    LimbLostDefault = 1 << 4,  // the default mode lost a limb (told once until found)
    LimbLostPrecise = 1 << 5,  // the precise mode lost a limb and looks for the disc
    LimbFound = 1 << 6,        // the precise mode found the limbs again
    Runaway = 1 << 7,          // the corrections push the limb away: the session ended
    DiscGone = 1 << 8,         // the precise mode saw no disc for too long: ended
    LimbsNotFound = 1 << 9,    // the precise mode did not find the limbs again: ended
    CalibrationDone = 1 << 10,    // calibration succeeded: its directions and rates hold
    CalibrationEnded = 1 << 11,   // calibration was refused or cancelled
};

class SessionEvents {
public:
    void Add(SessionEvent event) { m_bits |= static_cast<std::uint16_t>(event); }
    bool Has(SessionEvent event) const { return (m_bits & static_cast<std::uint16_t>(event)) != 0; }
    bool Any() const { return m_bits != 0; }
    // The session ended by itself: the operator must choose both limbs again.
    bool EndedByGuiding() const
    {
        return Has(SessionEvent::Runaway) || Has(SessionEvent::DiscGone) || Has(SessionEvent::LimbsNotFound);
    }

private:
    std::uint16_t m_bits = 0;
};

struct SessionAnswer {
    // The command the mount was given for the frame; STOP where a stop took its place.
    MotionCommand given = MotionCommand::Stop;
    // The shifts the guide record kept for the frame.
    int recordW = 0;
    int recordH = 0;
    // The readout the panel shows in place of the tracker's; null: the tracker's stands.
    const std::string* readout = nullptr;
    // When the precise mode's next correction ends, on the session's clock.
    std::optional<double> deadline;
    SessionEvents events;
};

class CGuidingSession {
public:
    CGuidingSession(MotionSink& sink, CGuideRecorder& record);

    // The operator's settings, handed in by the panel. Other directions, or another mode
    // while a session runs, halt the running correction; the next frame guides anew.
    void SetDirections(const GuidingDirections& directions);
    const GuidingDirections& Directions() const { return m_directions; }
    void SetSettings(const GuidingSettings& settings);
    const GuidingSettings& Settings() const { return m_settings; }
    void SetRates(const GuideRates& rates);
    const GuideRates& Rates() const { return m_rates; }
    // The directions of the West and North commands' picture motions, as the last
    // calibration kept them: the precise mode splits a turned camera's readings by them.
    // A successful calibration sets them too.
    void SetAngles(const std::optional<GuideAngles>& angles) { m_angles = angles; }
    const std::optional<GuideAngles>& Angles() const { return m_angles; }

    // One tracked frame: the tracker's shifts, its chosen correction and its store.
    const SessionAnswer& OnTrackedFrame(double now, const TrackingStore& store, int shiftW, int shiftH,
                                        MotionCommand chosen);
    // The clock moved on: calibration's clock, and the frame watchdog while tracking (the
    // tracker switched on and past choosing its limbs).
    const SessionAnswer& OnTick(double now, bool tracking);
    // The precise mode's deadline came: the corrections due end.
    const SessionAnswer& OnDeadline(double now);
    std::optional<double> NextDeadline() const;

    // The camera vanished: a correction in force stops at once.
    const SessionAnswer& OnCameraLost();
    // The link was lost or closed, or the mode or directions changed: the motion stops
    // (where the sink can still take a STOP) and the precise run ends; the session goes on.
    // True when a STOP went out.
    bool Halt();
    // The session ends (the operator, the STOP key, exit, calibration): STOP once where a
    // motion may be in force, the guide record closed once. Nothing when none runs. True
    // when a STOP went out.
    bool End();

    // Calibration drives each axis out and back; a running session ends first, so that
    // its corrections do not mix with the drives. sunDiameter: the Sun's apparent
    // diameter now, arc-seconds.
    void StartCalibration(double now, double sunDiameter);
    // A frame's disc while calibrating.
    const SessionAnswer& OnCalibrationFrame(double now, const DiscMeasurement& disc, const DiscDiameter& diameter);
    const SessionAnswer& CancelCalibration();
    const CCalibration& Calibration() const { return m_calibration; }
    // The calibration that ended last.
    const CalibrationResult& LastCalibration() const { return m_lastCalibration; }

    bool Running() const { return m_running; }
    bool Precise() const { return m_running && m_precise; }
    // The limb is lost in the running session, in either mode.
    bool LimbLost() const;
    // The precise mode's longest correction, for the guide log's header.
    double MaxPulse() const { return m_tracking.Guider().Timing().maxPulse; }

private:
    void Watch(double now, const TrackingStore& store);
    void GuideByDefault(double now, const TrackingStore& store, int shiftW, int shiftH, MotionCommand chosen);
    void GuideByPrecise(double now, const TrackingStore& store);
    void SendGuideCommands(const GuideCommands& commands, double now);
    void TakePreciseEvent(PreciseEvent event);
    void TellDefaultLoss(const TrackingStore& store, int shiftW, int shiftH);
    void StopPrecise();
    bool PreciseWanted() const;
    const SessionAnswer& Answer();
    void DriveCalibration(std::optional<MotionCommand> command);

    MotionSink& m_sink;
    CGuideRecorder& m_record;
    GuidingDirections m_directions;
    GuidingSettings m_settings;
    GuideRates m_rates;
    std::optional<GuideAngles> m_angles;
    CFrameWatchdog m_watchdog;
    CRunawayGuard m_guard;
    CPreciseTracking m_tracking;
    CCalibration m_calibration;
    CalibrationResult m_lastCalibration;
    bool m_running = false;   // a session runs: its guide log is open
    bool m_watching = false;  // the limbs' references are taken and the mode chosen
    bool m_precise = false;
    bool m_defaultLossTold = false;
    int m_defaultFoundFrames = 0;
    SessionAnswer m_answer;
};
