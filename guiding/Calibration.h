#pragma once
// Calibration ("방향 보정"): finds the guiding directions by driving each mount axis and
// watching the disc move. It first measures the disc at rest, whose scatter is the seeing.
// For RA and then DEC: drive the + command until the picture has moved far enough (or a
// time limit), STOP, settle, measure; drive the - command back for the same time, STOP,
// settle, measure. Where the seeing would leave the rate more than a little uncertain,
// the return drive runs twice as long, past the start, and a third drive brings the mount
// back, doubling the span measured, and each position averages more frames. The rates
// come from every position measured at rest and the picture's speed over each drive's
// moving frames, fitted with the drift and each axis's play (CalibrationFit).
// A mount that times its own guide pulses is driven with those pulses instead, one after
// another, each let run out before the next (or the drive's STOP), so the rate measured is
// the one its timed corrections run at; each drive's time is the pulses' time.
//
// A plain object fed numbers: the caller hands it every frame's disc measurements (the
// limb in view serves when the disc overfills the frame) and a clock tick now and then,
// and sends each command it answers. Every way out (success, refusal, Cancel) leaves STOP
// as the last command answered; a lost link or the program ending calls Cancel.
#include "guiding/CalibrationFit.h"
#include "guiding/DiscDiameter.h"
#include "guiding/DiscMeasurement.h"
#include "guiding/GuidingDirections.h"
#include "settings/MotionCommand.h"
#include "settings/MotionSink.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct PictureMotion {
    double columns = 0.0;
    double rows = 0.0;  // counted from the bottom line
};

struct CalibrationTiming {
    // Pixels: the first drive ends once the picture has moved this far (and twice the
    // seeing measured at rest)...
    double targetMove = 15.0;
    double maxDrive = 5.0;     // seconds: ...or after this long
    double settle = 0.5;       // seconds after STOP before measuring
    double measure = 0.5;      // seconds of frames averaged into one position...
    double longestMeasure = 1.5;  // ...or up to this long where the seeing calls for it
    double lostAfter = 1.0;    // seconds without a frame, or without the disc, to give up
    // A mount that times its own pulses: the longest pulse a drive is made of, seconds, and
    // how long after a pulse's end the next goes out, so that a pulse the mount began late
    // has ended by then.
    double pulse = 1.0;
    double pulseGrace = 0.25;
};

// The least picture move that counts, and the camera's turn from an axis that is warned
// about.
constexpr double kMinCalibrationMove = 3.0;
constexpr double kCameraAngleWarning = 20.0;
// A guide rate whose measurement may be off by more than this share is warned about.
constexpr double kRateUncertaintyWarning = 0.1;
// A measured guide rate that differs from the mount's own by more than this share is
// told.
constexpr double kExpectedRateMismatch = 0.3;
// The longest first drive the mount's own rate can ask for, seconds: long enough for a
// slow guide rate to move the picture far enough, short enough that a mount that does not
// move is soon given up.
constexpr double kLongestEstimatedDrive = 15.0;
// The share the seeing may leave in a rate before calibration swings past the start and
// averages longer.
constexpr double kWantedRateUncertainty = 0.015;

enum class CalibrationOutcome { None, Succeeded, Refused, Cancelled };

// The four drives by the way they move the mount: RA+ is East, RA- West, DEC+ North and
// DEC- South, as the guide log names them.
enum class CalibrationLeg : std::uint8_t { East, West, North, South };

// One frame of a drive: where the disc was, and how far from where the drive began.
struct CalibrationStep {
    CalibrationLeg leg = CalibrationLeg::East;
    int step = 0;  // from 1 in each drive
    double dx = 0.0;
    double dy = 0.0;
    double x = 0.0;  // the disc's centre; rows from the bottom line
    double y = 0.0;
};

struct CalibrationResult {
    CalibrationOutcome outcome = CalibrationOutcome::None;
    std::string message;  // for the operator: what was found, or why it was refused
    GuidingDirections directions;  // set on success
    PictureMotion raPlus;   // the picture's motion per second of RA+, and of DEC+
    PictureMotion decPlus;
    double raRate = 0.0;    // pixels per second
    double decRate = 0.0;
    double guideRate = 0.0;  // the mean of the two
    // The RA motion's turn from the nearest picture axis, degrees, -45 to 45,
    // counter-clockwise positive.
    double cameraAngle = 0.0;
    // The camera's turn as the operator reads it, degrees, -180 to 180, counter-clockwise
    // positive: how far the DEC motion is turned from an upright camera's (a camera
    // turned by a quarter reads 90, whether or not a star diagonal flips the picture).
    double cameraTurn = 0.0;
    // The picture is flipped (a star diagonal) or one axis is wired the other way.
    bool flipped = false;
    bool angleWarning = false;  // the camera is turned more than 20 degrees from an axis
    // Every frame of each axis's first drive out and back, and each of those drives' move
    // as measured, in degrees counter-clockwise from the columns, in CalibrationLeg order.
    std::vector<CalibrationStep> steps;
    std::array<double, 4> legAngles{};
    // The disc's diameter, pixels, over the frames measured at rest, and the picture's
    // scale it gives, arc-seconds per pixel; 0 when either is unknown.
    double discDiameter = 0.0;
    double imageScale = 0.0;
    // How far the less surely measured of the two rates may be off, as a share of it (one
    // standard deviation): the scatter of the disc's frames at rest, carried through the
    // fit of every position.
    double rateUncertainty = 0.0;
    bool rateWarning = false;  // more than kRateUncertaintyWarning
    // The picture's travel each turn of RA (DEC) loses to the gears' play, pixels; 0 when
    // it could not be told apart.
    double raPlay = 0.0;
    double decPlay = 0.0;
    // The rates the mount's own guide speed and the picture's scale give, pixels per
    // second, 0 when either is unknown; and whether a measured rate differs from its
    // expected one by more than kExpectedRateMismatch.
    double expectedRaRate = 0.0;
    double expectedDecRate = 0.0;
    bool expectedRateMismatch = false;
};

class CCalibration {
public:
    explicit CCalibration(const CalibrationTiming& timing = {});

    // Begins again from the start; the first command comes after the first measurement.
    // Times are seconds on one clock that never goes back. sunDiameter is the Sun's
    // apparent diameter in arc-seconds, 0 when unknown: with it the disc gives the scale.
    // expectedSpeed is the speed the mount says its axis commands run at, if it knows:
    // with the scale measured at the start it gives the first drives' time limit (long
    // enough for them to move the picture far enough) and is checked against the rates
    // measured. timedPulses: the mount times its own pulses, and each drive is made of them.
    void Start(double time, double sunDiameter = 0.0, std::optional<SkySpeed> expectedSpeed = std::nullopt,
               bool timedPulses = false);

    // A frame arrived with this disc measurement and, if taken, its diameter. Where the
    // disc runs out of the frame, the centre of the diameter's circle through the limb in
    // view stands for it. Answers the command to send now, if any.
    std::optional<MotionCommand> OnFrame(double time, const DiscMeasurement& disc,
                                         const DiscDiameter& diameter = {});
    // The clock moved on without a frame.
    std::optional<MotionCommand> OnTick(double time);
    // Ends a running calibration: answers STOP. Nothing when none runs.
    std::optional<MotionCommand> Cancel();

    bool Running() const;
    const CalibrationResult& Result() const { return m_result; }
    // While running: the command driving the mount now (STOP while it settles or
    // measures), and how far the disc has moved since this axis's first measurement,
    // pixels (0 before it).
    MotionCommand InForce() const;
    double Moved() const;
    // The length of the pulse the drive command answered last is to run, when the mount
    // times its own pulses; none for a motion that runs until STOP.
    std::optional<std::chrono::milliseconds> PulseLength() const;

private:
    enum class Step { Idle, MeasureStart, Drive, Settle, Measure, Done };
    struct Position {
        double x = 0.0;
        double y = 0.0;
    };

    MotionCommand PlusCommand() const;
    MotionCommand DriveCommand() const;
    void Enter(Step step, double time);
    bool Measuring() const;
    void RecordStep();
    // The frames measured become one position at rest; false when there were none.
    bool TakeRest();
    RestPosition CurrentRest() const;  // of at least one frame
    // The drive that just ended gives its moving frames to the fit.
    void TakeDrive();
    void ChoosePlan(const RestPosition& first);
    void EstimateRates();
    double FirstDriveLimit() const;
    std::optional<MotionCommand> BeginDrive(double time);
    std::optional<MotionCommand> BeginPulse(double time);
    std::optional<MotionCommand> OnPulseEnded(double time);
    double DriveLimit() const;  // seconds the drive runs at most
    std::optional<MotionCommand> EndDrive(double time);
    std::optional<MotionCommand> EndMeasure(double time);
    std::optional<MotionCommand> FinishAxis(double time);
    std::optional<MotionCommand> Finish(const RateFit& fit);
    std::optional<MotionCommand> Refuse(std::string_view message);

    CalibrationTiming m_timing;
    CalibrationResult m_result;
    Step m_step = Step::Idle;
    bool m_decAxis = false;
    // Each drive of an axis, in lengths of its first drive, signed as it runs.
    std::span<const int> m_plan;
    std::size_t m_drive = 0;
    double m_driveTarget = 0.0;  // pixels the first drive runs for
    double m_restMeasure = 0.0;  // seconds of frames averaged after each drive
    double m_stepStart = 0.0;
    double m_driveTime = 0.0;    // the axis's first drive
    bool m_timedPulses = false;
    double m_pulsed = 0.0;        // seconds of pulses sent in this drive
    double m_pulseEnd = 0.0;      // when the pulse running now has surely ended
    std::chrono::milliseconds m_pulseLength{0};  // of the pulse answered last
    double m_lastFrame = 0.0;
    double m_lastDisc = 0.0;
    Position m_latest;
    Position m_sum;
    Position m_sumSquares;
    double m_sumTime = 0.0;
    double m_sumTimeSquares = 0.0;
    double m_sumTimeX = 0.0;
    double m_sumTimeY = 0.0;
    int m_measured = 0;
    Position m_axisStart;
    std::vector<RestPosition> m_rests;
    std::vector<DriveFrame> m_driveFrames;  // of the drive running now
    std::vector<DriveSlope> m_drives;
    double m_raStarted = 0.0;  // as RestPosition counts them
    double m_raTurns = 0.0;
    double m_decStarted = 0.0;
    double m_decTurns = 0.0;
    double m_raDriven = 0.0;
    double m_decDriven = 0.0;
    double m_sunDiameter = 0.0;
    std::optional<SkySpeed> m_expectedSpeed;
    double m_diameterSum = 0.0;
    int m_diameters = 0;
    int m_legSteps = 0;
};

// The text shown after a successful calibration: each command's picture direction, the
// directions found, the guide rate and the camera's angle, the picture's scale when
// measured, with the warning when due.
std::string DescribeCalibration(const CalibrationResult& result);
