#include "guiding/Calibration.h"

#include "guiding/CalibrationPicture.h"
#include "guiding/GuidingTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <numbers>

namespace {

// Axes further from square than this are not two mount axes: both commands drive one
// motor, or the box's wiring is crossed.
constexpr double kMaxAxisCosine = 0.5;

// Four drives of at most five seconds at a camera's 15 frames a second, with headroom.
constexpr std::size_t kExpectedSteps = 4 * 128;

// Each drive of an axis in lengths of its first: out and back, or out, back past the
// start and out to it again.
constexpr int kOutAndBack[] = {1, -1};
constexpr int kSwing[] = {1, -2, 1};
// The start and a position after each drive of both axes.
constexpr std::size_t kMostRests = 1 + 2 * std::size(kSwing);
// Standard deviations of the seeing added to the first drive's move.
constexpr double kSeeingMargin = 2.0;
// A drive of pulses is complete once less than the least pulse (a millisecond) is left of it.
constexpr double kLeastPulse = 0.001;

double Length(const PictureMotion& motion)
{
    return std::hypot(motion.columns, motion.rows);
}

// The direction of a move, degrees counter-clockwise from the columns.
double AngleOf(double columns, double rows)
{
    return std::atan2(rows, columns) * 180.0 / std::numbers::pi;
}

// The motion's turn from the nearest picture axis, degrees, -45 to 45.
double TurnFromAxis(const PictureMotion& motion)
{
    const double degrees = AngleOf(motion.columns, motion.rows);
    return degrees - 90.0 * std::round(degrees / 90.0);
}

// An upright camera's DEC+ moves the picture down; the turn from there, above -180 up to 180.
double TurnFromUpright(const PictureMotion& decPlus)
{
    const double degrees =
        std::remainder(std::atan2(decPlus.rows, decPlus.columns) * 180.0 / std::numbers::pi + 90.0, 360.0);
    // A half turn measured a hair the other way still reads as 180°, never -180°.
    return degrees < -179.5 ? degrees + 360.0 : degrees;
}

// Turning keeps which way round RA+ and DEC+ stand to each other; a mirror or a reversed
// axis swaps it.
bool Flipped(const PictureMotion& raPlus, const PictureMotion& decPlus)
{
    return raPlus.columns * decPlus.rows - raPlus.rows * decPlus.columns < 0.0;
}

double LargestTurn(const CalibrationResult& result)
{
    return std::max(std::abs(TurnFromAxis(result.raPlus)), std::abs(TurnFromAxis(result.decPlus)));
}

// Which command brings back a positive shift along the picture axis that the motion
// serves: the + command when it moves the picture towards smaller values.
MotionCommand Correcting(double along, MotionCommand plus)
{
    return along < 0.0 ? plus : Opposite(plus);
}

GuidingDirections DirectionsFrom(const PictureMotion& ra, const PictureMotion& dec)
{
    const double straight = std::abs(ra.columns) + std::abs(dec.rows);
    const double crossed = std::abs(ra.rows) + std::abs(dec.columns);
    if (straight >= crossed)
        return {Correcting(ra.columns, MotionCommand::RaPlus), Correcting(dec.rows, MotionCommand::DecPlus)};
    return {Correcting(dec.columns, MotionCommand::DecPlus), Correcting(ra.rows, MotionCommand::RaPlus)};
}

// Where a command moves the picture, in the operator's words.
const char* PictureDirection(const PictureMotion& motion)
{
    if (std::abs(motion.columns) >= std::abs(motion.rows))
        return motion.columns < 0.0 ? "왼쪽으로" : "오른쪽으로";
    return motion.rows < 0.0 ? "아래로" : "위로";
}

}  // namespace

CCalibration::CCalibration(const CalibrationTiming& timing) : m_timing(timing) {}

void CCalibration::Start(double time, double sunDiameter, std::optional<SkySpeed> expectedSpeed,
                         bool timedPulses)
{
    m_result = {};
    m_result.steps.reserve(kExpectedSteps);
    m_rests.clear();
    m_rests.reserve(kMostRests);
    m_raDriven = m_decDriven = 0.0;
    m_driveFrames.clear();
    m_driveFrames.reserve(kExpectedSteps / 4);
    m_drives.clear();
    m_drives.reserve(kMostRests);
    m_raStarted = m_raTurns = m_decStarted = m_decTurns = 0.0;
    m_sunDiameter = sunDiameter;
    m_expectedSpeed = expectedSpeed;
    m_timedPulses = timedPulses;
    m_diameterSum = 0.0;
    m_diameters = 0;
    m_decAxis = false;
    m_plan = {};
    m_drive = 0;
    m_lastFrame = m_lastDisc = time;
    Enter(Step::MeasureStart, time);
}

bool CCalibration::Running() const
{
    return m_step != Step::Idle && m_step != Step::Done;
}

MotionCommand CCalibration::InForce() const
{
    return m_step == Step::Drive ? DriveCommand() : MotionCommand::Stop;
}

std::optional<std::chrono::milliseconds> CCalibration::PulseLength() const
{
    if (!m_timedPulses || m_step != Step::Drive)
        return std::nullopt;
    return m_pulseLength;
}

double CCalibration::Moved() const
{
    if (!Running() || m_step == Step::MeasureStart)
        return 0.0;
    return std::hypot(m_latest.x - m_axisStart.x, m_latest.y - m_axisStart.y);
}

std::optional<MotionCommand> CCalibration::OnFrame(double time, const DiscMeasurement& disc,
                                                   const DiscDiameter& diameter)
{
    if (!Running())
        return std::nullopt;
    m_lastFrame = time;
    const DiscMeasurement centre = CalibrationDiscCentre(disc, diameter);
    if (centre.valid) {
        m_lastDisc = time;
        m_latest = {centre.x, centre.y};
        if (Measuring()) {
            m_sum.x += centre.x;
            m_sum.y += centre.y;
            m_sumSquares.x += centre.x * centre.x;
            m_sumSquares.y += centre.y * centre.y;
            // Times from the measurement's start keep the sums' squares small.
            const double since = time - m_stepStart;
            m_sumTime += since;
            m_sumTimeSquares += since * since;
            m_sumTimeX += since * centre.x;
            m_sumTimeY += since * centre.y;
            ++m_measured;
            if (diameter.valid) {
                m_diameterSum += diameter.diameter;
                ++m_diameters;
            }
        }
        if (m_step == Step::Drive) {
            m_driveFrames.push_back({time, centre.x, centre.y});
            RecordStep();
            if (m_drive == 0 && !m_timedPulses && Moved() >= m_driveTarget)
                return EndDrive(time);
        }
    }
    return OnTick(time);
}

std::optional<MotionCommand> CCalibration::OnTick(double time)
{
    if (!Running())
        return std::nullopt;
    if (time - m_lastFrame > m_timing.lostAfter)
        return Refuse(kCalibrationNoFramesText);
    if (time - m_lastDisc > m_timing.lostAfter)
        return Refuse(kCalibrationDiscLostText);
    const double elapsed = time - m_stepStart;
    switch (m_step) {
    case Step::MeasureStart:
        if (elapsed < m_timing.measure)
            break;
        if (m_measured == 0)
            return Refuse(kCalibrationDiscLostText);
        // The first look at the seeing sets the plan; under seeing the start is then
        // averaged as long as every other position.
        if (m_plan.empty())
            ChoosePlan(CurrentRest());
        if (elapsed < m_restMeasure)
            break;
        TakeRest();
        EstimateRates();
        m_axisStart = {m_rests.back().x, m_rests.back().y};
        return BeginDrive(time);
    case Step::Drive:
        if (m_timedPulses)
            return time >= m_pulseEnd ? OnPulseEnded(time) : std::nullopt;
        // The first drive runs until the picture has moved far enough; the others as long
        // as the plan says.
        if (elapsed >= DriveLimit())
            return EndDrive(time);
        break;
    case Step::Settle:
        if (elapsed >= m_timing.settle)
            Enter(Step::Measure, time);
        break;
    case Step::Measure:
        if (elapsed >= m_restMeasure)
            return EndMeasure(time);
        break;
    case Step::Idle:
    case Step::Done: break;
    }
    return std::nullopt;
}

std::optional<MotionCommand> CCalibration::Cancel()
{
    if (!Running())
        return std::nullopt;
    Refuse(kCalibrationCancelledText);
    m_result.outcome = CalibrationOutcome::Cancelled;
    return MotionCommand::Stop;
}

MotionCommand CCalibration::PlusCommand() const
{
    return m_decAxis ? MotionCommand::DecPlus : MotionCommand::RaPlus;
}

MotionCommand CCalibration::DriveCommand() const
{
    return m_plan[m_drive] > 0 ? PlusCommand() : Opposite(PlusCommand());
}

void CCalibration::Enter(Step step, double time)
{
    m_step = step;
    m_stepStart = time;
    m_sum = {};
    m_sumSquares = {};
    m_sumTime = m_sumTimeSquares = m_sumTimeX = m_sumTimeY = 0.0;
    m_measured = 0;
    m_legSteps = 0;
}

void CCalibration::RecordStep()
{
    // The guide log tells one drive out and one back for each axis.
    if (m_drive > 1)
        return;
    const bool out = m_drive == 0;
    const CalibrationLeg leg = m_decAxis ? (out ? CalibrationLeg::North : CalibrationLeg::South)
                                         : (out ? CalibrationLeg::East : CalibrationLeg::West);
    const RestPosition& from = m_rests.back();
    m_result.steps.push_back(
        {leg, ++m_legSteps, m_latest.x - from.x, m_latest.y - from.y, m_latest.x, m_latest.y});
}

bool CCalibration::Measuring() const
{
    return m_step == Step::MeasureStart || m_step == Step::Measure;
}

bool CCalibration::TakeRest()
{
    if (m_measured == 0)
        return false;
    m_rests.push_back(CurrentRest());
    return true;
}

RestPosition CCalibration::CurrentRest() const
{
    const double n = m_measured;
    RestPosition rest;
    rest.time = m_stepStart + m_sumTime / n;
    rest.x = m_sum.x / n;
    rest.y = m_sum.y / n;
    rest.frames = m_measured;
    // The frames' scatter about the line the drift moves them along while at rest: the
    // drift is fitted apart, and only the seeing is left.
    const double timeSpread = m_sumTimeSquares - m_sumTime * m_sumTime / n;
    auto scatter = [&](double sum, double squares, double withTime) {
        const double spread = squares - sum * sum / n;
        const double along = withTime - m_sumTime * sum / n;
        return std::max(timeSpread > 0.0 ? spread - along * along / timeSpread : spread, 0.0);
    };
    rest.spreadX = scatter(m_sum.x, m_sumSquares.x, m_sumTimeX);
    rest.spreadY = scatter(m_sum.y, m_sumSquares.y, m_sumTimeY);
    rest.raDriven = m_raDriven;
    rest.decDriven = m_decDriven;
    rest.raStarted = m_raStarted;
    rest.raTurns = m_raTurns;
    rest.decStarted = m_decStarted;
    rest.decTurns = m_decTurns;
    return rest;
}

void CCalibration::TakeDrive()
{
    const int sign = m_plan[m_drive] > 0 ? 1 : -1;
    // Pulses let run out one after another leave the picture still between them: its speed
    // over the drive is not the pulses' rate, so such a drive is measured at rest alone.
    m_drives.push_back(m_timedPulses ? DriveSlope{m_decAxis, sign}
                                     : MovingFrames(m_driveFrames, m_decAxis, sign));
    m_driveFrames.clear();
    // Every drive after the axis's first runs against the one before it.
    if (m_drive == 0)
        (m_decAxis ? m_decStarted : m_raStarted) = 1.0;
    else
        (m_decAxis ? m_decTurns : m_raTurns) += sign;
}

// The scatter of the frames at rest is the seeing. A plain drive out and back measures
// the move from three positions; where the seeing would leave the rate uncertain by more
// than is wanted, the axis swings past the start, doubling the span, and every position
// averages the longest measure: one short look at the seeing is too rough to ration it.
// The first drive also runs farther than the seeing can fake a move.
void CCalibration::ChoosePlan(const RestPosition& first)
{
    const double frameVariance =
        first.frames > 2 ? (first.spreadX + first.spreadY) / (2.0 * (first.frames - 2)) : 0.0;
    m_driveTarget = m_timing.targetMove + kSeeingMargin * std::sqrt(frameVariance);
    // Out and back: the move is twice the outward position less the start and the return,
    // halved.
    const double outAndBack = std::sqrt(1.5 * frameVariance / first.frames) / m_timing.targetMove;
    m_plan = kOutAndBack;
    m_restMeasure = m_timing.measure;
    if (outAndBack <= kWantedRateUncertainty)
        return;
    m_plan = kSwing;
    m_restMeasure = std::max(m_timing.longestMeasure, m_timing.measure);
}

// The mount's own speed over the picture's scale, from the disc measured at the start.
void CCalibration::EstimateRates()
{
    if (!m_expectedSpeed || !(m_sunDiameter > 0.0) || m_diameters == 0)
        return;
    const double scale = m_sunDiameter / (m_diameterSum / m_diameters);
    m_result.expectedRaRate = std::max(m_expectedSpeed->ra, 0.0) / scale;
    m_result.expectedDecRate = std::max(m_expectedSpeed->dec, 0.0) / scale;
}

// Twice the time the expected rate takes to move the picture far enough, so that a rate
// half as fast still does; never less than the plain limit.
double CCalibration::FirstDriveLimit() const
{
    const double expected = m_decAxis ? m_result.expectedDecRate : m_result.expectedRaRate;
    if (!(expected > 0.0))
        return m_timing.maxDrive;
    return std::clamp(2.0 * m_driveTarget / expected, m_timing.maxDrive,
                      std::max(kLongestEstimatedDrive, m_timing.maxDrive));
}

double CCalibration::DriveLimit() const
{
    return m_drive == 0 ? FirstDriveLimit() : std::abs(m_plan[m_drive]) * m_driveTime;
}

std::optional<MotionCommand> CCalibration::BeginDrive(double time)
{
    Enter(Step::Drive, time);
    m_pulsed = 0.0;
    if (m_timedPulses)
        return BeginPulse(time);
    return DriveCommand();
}

// Pulses of whole milliseconds, so that the time counted is the time the mount ran.
std::optional<MotionCommand> CCalibration::BeginPulse(double time)
{
    const double length = std::min(m_timing.pulse, DriveLimit() - m_pulsed);
    m_pulseLength = std::chrono::milliseconds(std::max(std::lround(length * 1000.0), 1L));
    const double seconds = std::chrono::duration<double>(m_pulseLength).count();
    m_pulsed += seconds;
    m_pulseEnd = time + seconds + m_timing.pulseGrace;
    return DriveCommand();
}

// The pulse has run out: the first drive ends once the picture has moved far enough, any
// drive once its time is pulsed; otherwise the next pulse goes out.
std::optional<MotionCommand> CCalibration::OnPulseEnded(double time)
{
    if ((m_drive == 0 && Moved() >= m_driveTarget) || DriveLimit() - m_pulsed < kLeastPulse)
        return EndDrive(time);
    return BeginPulse(time);
}

// The drive's STOP; after a drive of pulses, which have all run out, it stops nothing but
// keeps STOP as every drive's end.
std::optional<MotionCommand> CCalibration::EndDrive(double time)
{
    const double length = m_timedPulses ? m_pulsed : time - m_stepStart;
    (m_decAxis ? m_decDriven : m_raDriven) += m_plan[m_drive] > 0 ? length : -length;
    if (m_drive == 0)
        m_driveTime = length;
    Enter(Step::Settle, time);
    return MotionCommand::Stop;
}

std::optional<MotionCommand> CCalibration::EndMeasure(double time)
{
    const RestPosition before = m_rests.back();
    TakeDrive();
    if (!TakeRest())
        return Refuse(kCalibrationDiscLostText);
    if (m_drive <= 1) {
        const RestPosition& after = m_rests.back();
        m_result.legAngles[(m_decAxis ? 2 : 0) + m_drive] = AngleOf(after.x - before.x, after.y - before.y);
    }
    if (++m_drive < m_plan.size())
        return BeginDrive(time);
    return FinishAxis(time);
}

std::optional<MotionCommand> CCalibration::FinishAxis(double time)
{
    const RateFit fit = FitRates(m_rests, m_drives);
    const FittedRate& rate = m_decAxis ? fit.dec : fit.ra;
    if (!fit.valid || !(m_driveTime > 0.0) || std::hypot(rate.columns, rate.rows) * m_driveTime < kMinCalibrationMove)
        return Refuse(kCalibrationTooSmallText);
    if (m_decAxis)
        return Finish(fit);
    m_decAxis = true;
    m_drive = 0;
    m_axisStart = {m_rests.back().x, m_rests.back().y};
    return BeginDrive(time);
}

std::optional<MotionCommand> CCalibration::Finish(const RateFit& fit)
{
    m_result.raPlus = {fit.ra.columns, fit.ra.rows};
    m_result.decPlus = {fit.dec.columns, fit.dec.rows};
    const PictureMotion& ra = m_result.raPlus;
    const PictureMotion& dec = m_result.decPlus;
    m_result.raRate = Length(ra);
    m_result.decRate = Length(dec);
    const double cosine = (ra.columns * dec.columns + ra.rows * dec.rows) / (m_result.raRate * m_result.decRate);
    if (std::abs(cosine) > kMaxAxisCosine)
        return Refuse(kCalibrationSkewedAxesText);
    m_result.rateUncertainty = std::max(fit.ra.spread / m_result.raRate, fit.dec.spread / m_result.decRate);
    m_result.guideRate = (m_result.raRate + m_result.decRate) / 2.0;
    m_result.cameraAngle = TurnFromAxis(ra);
    m_result.cameraTurn = TurnFromUpright(m_result.decPlus);
    m_result.flipped = Flipped(ra, m_result.decPlus);
    m_result.angleWarning = LargestTurn(m_result) > kCameraAngleWarning;
    m_result.rateWarning = m_result.rateUncertainty > kRateUncertaintyWarning;
    m_result.raPlay = fit.ra.play;
    m_result.decPlay = fit.dec.play;
    m_result.directions = DirectionsFrom(ra, dec);
    const auto mismatched = [](double measured, double expected) {
        return expected > 0.0 && std::abs(measured / expected - 1.0) > kExpectedRateMismatch;
    };
    m_result.expectedRateMismatch = mismatched(m_result.raRate, m_result.expectedRaRate) ||
                                    mismatched(m_result.decRate, m_result.expectedDecRate);
    if (m_diameters > 0) {
        m_result.discDiameter = m_diameterSum / m_diameters;
        m_result.imageScale = m_sunDiameter > 0.0 ? m_sunDiameter / m_result.discDiameter : 0.0;
    }
    m_result.outcome = CalibrationOutcome::Succeeded;
    m_result.message = DescribeCalibration(m_result);
    m_step = Step::Done;
    // The last drive's STOP was the last command.
    return std::nullopt;
}

std::optional<MotionCommand> CCalibration::Refuse(std::string_view message)
{
    m_result.outcome = CalibrationOutcome::Refused;
    m_result.message = std::string(message);
    m_step = Step::Done;
    return MotionCommand::Stop;
}

std::string DescribeCalibration(const CalibrationResult& result)
{
    char text[768];
    const std::string directions = DirectionsToText(result.directions);
    const std::string columns(CommandName(result.directions.columns));
    const std::string rows(CommandName(result.directions.rows));
    std::snprintf(text, sizeof text,
                  "방향 보정 완료 (%s): RA+는 화면을 %s, DEC+는 %s 움직입니다. "
                  "가이드 속도 %.1f px/s (RA %.1f, DEC %.1f), 카메라 각도 %.0f°.\n"
                  "(%s): 림이 오른쪽으로 밀리면 %s, 위로 밀리면 %s 명령으로 되돌립니다.",
                  directions.c_str(), PictureDirection(result.raPlus), PictureDirection(result.decPlus),
                  result.guideRate, result.raRate, result.decRate, std::round(result.cameraTurn) + 0.0, directions.c_str(),
                  columns.c_str(), rows.c_str());
    std::string described(text);
    if (result.imageScale > 0.0) {
        std::snprintf(text, sizeof text, "\n화면 배율 %.2f″/px", result.imageScale);
        described += text;
    }
    if (result.expectedRateMismatch) {
        std::snprintf(text, sizeof text,
                      "\n마운트의 가이드 속도로는 RA %.1f, DEC %.1f px/s인데 측정값과 %.0f%% 넘게 다릅니다. "
                      "마운트의 가이드 속도 설정을 확인하십시오.",
                      result.expectedRaRate, result.expectedDecRate, 100.0 * kExpectedRateMismatch);
        described += text;
    }
    if (result.flipped)
        described += "\n화면이 뒤집혀 있습니다(천정 프리즘, 또는 한 축이 반대로 배선됨). 보정한 방향으로 추적합니다.";
    if (result.angleWarning) {
        std::snprintf(text, sizeof text,
                      "\n카메라가 축에서 %.0f° 돌아가 있습니다. %.0f° 안쪽으로 맞추십시오.",
                      LargestTurn(result), kCameraAngleWarning);
        described += text;
    }
    std::snprintf(text, sizeof text, "\n가이드 속도 측정 오차 ±%.1f%%.", 100.0 * result.rateUncertainty);
    described += text;
    if (result.rateWarning) {
        std::snprintf(text, sizeof text, "\n가이드 속도 측정 오차가 %.0f%%를 넘습니다. 시상이 좋을 때 다시 보정하십시오.",
                      100.0 * kRateUncertaintyWarning);
        described += text;
    }
    return described;
}
