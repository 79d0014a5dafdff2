#pragma once
// The precise mode: each picture axis is brought back by one correction timed from the
// calibrated guide rate, the command and then STOP when the time is up, never by the
// next frame. An axis is corrected once its error reaches the band on the side the
// mount's drift pushes it, and the correction aims past zero by up to a band, so the
// drift carries the limb back across the reference before the next one. A correction's
// axis is not read again until the box's delay and a frame have passed after its STOP:
// what is still in flight is never corrected twice. Both axes are corrected in the same
// frame when both are out; since STOP stops both, the longer one is sent again when the
// shorter ends. A box that runs one command at a time gets one axis's correction at a
// time, the farther axis first.
//
// When a limb is lost (no trusted match for two frames), everything stops and the disc
// found over the whole frame takes the limbs' place until the Sun is back where the limbs
// can be read; without a disc for three seconds guiding gives up, and so it does when the
// limbs are not found again within ten seconds while the disc is in view.
//
// With the camera turned off the mount's axes, each axis is corrected for its own
// command's part of the two limbs' readings, split by the calibrated picture motions. A
// reading that leaves the drift's line for fewer frames than a knock lasts is a gust: it
// is neither corrected nor averaged, and the drift is taken from the line only once its
// slope is sure against the readings' scatter.
//
// A correction is judged against the scatter of the readings before and after it. One
// that moves the picture the wrong way clearly, or twice in a row, is followed by a test:
// a pulse of known length towards the reference; only when the test too moves the
// picture the wrong way does guiding stop, as the runaway guard does. Where both axes are
// far out, the farther is corrected first.
//
// A plain object fed numbers: the caller hands it every tracked frame's limb errors and,
// when it asks, the disc's centre; it answers the commands to send, and when its next
// STOP is due.
#include "guiding/BacklashEstimate.h"
#include "guiding/CorrectionAxes.h"
#include "guiding/DriftLine.h"
#include "guiding/GuidingDirections.h"
#include "guiding/GuidingSettings.h"
#include "settings/MotionCommand.h"

#include <optional>

struct PreciseTiming {
    double band = 0.65;        // pixels: the error at which an axis is corrected
    double minPulse = 0.02;    // seconds: a shorter correction is not sent
    double maxPulse = 6.0;     // seconds: the longest single correction
    double settle = 0.35;      // seconds after STOP before the axis is read again
    double leadTime = 3.0;     // seconds of drift a correction aims past zero, up to a band
    int lostFrames = 2;        // frames in a row without a trusted limb before it is lost
    double giveUpAfter = 3.0;  // seconds without the disc while lost before giving up
    double refindWithin = 10.0;  // seconds the disc may be seen while the limbs are not found
    double discRefresh = 1.0;  // seconds between disc readings while the limbs hold
};

// One frame's reading of a picture axis against its reference, pixels, positive towards
// larger columns or rows; not valid when the limb was not trusted on this frame.
struct AxisError {
    bool valid = false;
    double error = 0.0;
};

struct DiscCentre {
    double x = 0.0;
    double y = 0.0;
};

// What to send now, in order: at most three commands.
struct GuideCommands {
    MotionCommand items[3] = {MotionCommand::Stop, MotionCommand::Stop, MotionCommand::Stop};
    int count = 0;

    void Add(MotionCommand command);
};

// What the operator must hear of, once, as it happens.
// LimbsNotFound: the disc is in view but the limbs were not found again in time.
enum class PreciseEvent { None, LimbLost, LimbFound, GaveUp, LimbsNotFound, Runaway };

class CPreciseGuider {
public:
    explicit CPreciseGuider(const PreciseTiming& timing = {});
    const PreciseTiming& Timing() const { return m_timing; }

    // Guiding begins with these directions, calibrated rates, seeing average (frames) and
    // kind of box, and the calibrated picture motions of the West and North commands when
    // known: with them a turned camera's readings are split between the axes.
    void Start(double time, const GuidingDirections& directions, const GuideRates& rates,
               int averageFrames, BoxKind box = BoxKind::BothAxes,
               const std::optional<GuideAngles>& angles = std::nullopt);
    bool Running() const { return m_running; }

    // A tracked frame, with the disc's centre when DiscWanted asked for it and it was found.
    GuideCommands OnFrame(double time, AxisError columns, AxisError rows,
                          const std::optional<DiscCentre>& disc);
    // The clock reached a deadline: the corrections due end.
    GuideCommands OnTime(double time);
    std::optional<double> NextDeadline() const;
    // Guiding ends: STOP when a correction may be in force. Nothing runs afterwards.
    GuideCommands Stop();

    bool DiscWanted(double time) const;
    // The event of the last call, once.
    PreciseEvent TakeEvent();
    bool Lost() const { return m_lost; }
    // The motion in force, STOP when none; where both axes run, the columns' command.
    MotionCommand InForce() const;
    // The errors last read, from the limbs or, while lost, the disc.
    double ErrorColumns() const { return m_columns.lastError; }
    double ErrorRows() const { return m_rows.lastError; }

private:
    // The drift's line forgets with this time constant, seconds.
    static constexpr double kDriftMemory = 20.0;

    struct Axis {
        MotionCommand plus = MotionCommand::RaPlus;  // brings back a positive error
        double rate = 0.0;
        bool pulsing = false;
        MotionCommand command = MotionCommand::Stop;
        double end = 0.0;
        double quietFrom = 0.0;  // the axis is read from this time on
        double samples[kMaxAverageFrames] = {};
        double sampleTimes[kMaxAverageFrames] = {};
        int count = 0;
        // The drift: a straight line, forgetting slowly, through the error plus every
        // correction sent so far, read only once each correction is complete.
        double corrected = 0.0;
        CDriftLine line{kDriftMemory};
        int offLine = 0;  // readings in a row far off the line, not yet taken into it
        int gusting = 0;  // readings in a row set aside as a gust
        double drift = 0.0;
        bool driftKnown = false;
        // What the box's delay and the blind time after each correction add on the drift's
        // side, learnt from the readings' mean and taken off the aim.
        double aimBias = 0.0;
        // The correction whose result the next reading judges, and the scatter of the
        // reading it started from.
        bool judging = false;
        double beforeError = 0.0, beforeTime = 0.0, pulseSize = 0.0, beforeScatter = 0.0;
        double beforeDrift = 0.0;
        int wrongWay = 0;
        bool testing = false;    // the next correction is a test of the directions
        bool testPulse = false;  // the correction judged is such a test
        bool confirmed = false;  // a correction on this axis has been seen to bring it back
        CBacklashEstimate backlash;
        double noise = 0.0;  // the frame-to-frame scatter of the readings, pixels
        int steps = 0;       // frame-to-frame steps seen
        double lastError = 0.0;
    };

    // The error now from the frames averaged, and its scatter.
    struct Estimate {
        double mean = 0.0;      // their mean, brought forward to now along the drift
        double error = 0.0;     // the mean, or the drift's line where seeing shakes the frames
        double scatter = 0.0;
    };
    // The frames read since the axis came to rest.
    struct RestReading {
        double mean = 0.0;      // their mean, at their mean time
        double time = 0.0;
        double now = 0.0;       // their mean brought forward to now along the drift
        double scatter = 0.0;
        bool knocked = false;   // a jump among them: the tube was knocked
    };

    void ResetAxis(Axis& axis, double time) const;
    // While the limbs hold: true when this frame's limb errors are to be corrected.
    bool FollowLimbs(double time, AxisError columns, AxisError rows, const std::optional<DiscCentre>& disc,
                     GuideCommands& commands);
    // While they are lost: true when this frame is to be corrected, on the disc's errors in
    // the limbs' place until the limbs agree with it again.
    bool FollowDisc(double time, AxisError& columns, AxisError& rows, const std::optional<DiscCentre>& disc,
                    GuideCommands& commands);
    void CorrectAxes(double time, AxisError columns, AxisError rows, GuideCommands& commands);
    // A reading of one axis; true when a correction starts now.
    bool Update(Axis& axis, double time, double error);
    // False when the reading is set aside as a gust.
    bool Sample(Axis& axis, double time, double error) const;
    bool Gusting(Axis& axis, double time, double disturbance) const;
    void FollowDrift(Axis& axis, double time, double disturbance) const;
    Estimate EstimateError(const Axis& axis, double time) const;
    RestReading ReadRest(const Axis& axis, double time) const;
    // False while the last correction's result cannot yet be told from seeing.
    bool JudgeLast(Axis& axis, double time, const Estimate& estimate, const RestReading& rest);
    void Judge(Axis& axis, double estimate, double time, double sigma);
    // True when a correction starts now.
    bool Plan(Axis& axis, double time, const Estimate& estimate, const RestReading& rest);
    void LearnLatency(const Axis& axis, double time, double error);
    void EnterLost(double time, GuideCommands& commands);
    void Raise(PreciseEvent event);

    PreciseTiming m_timing;
    Axis m_columns;
    Axis m_rows;
    CCorrectionAxes m_axes;
    int m_average = 1;
    BoxKind m_box = BoxKind::BothAxes;
    // The box's delay, one for both axes, from the frames that catch a correction half done.
    double m_latency = 0.0;
    bool m_latencyKnown = false;
    bool m_running = false;
    bool m_lost = false;
    int m_badFrames = 0;
    int m_goodFrames = 0;
    double m_lostSince = 0.0;
    std::optional<DiscCentre> m_discZero;  // the disc's centre with both limbs at zero
    double m_lastDisc = 0.0;
    std::optional<double> m_discReadAt;  // none until the disc is first looked for
    PreciseEvent m_event = PreciseEvent::None;
};
