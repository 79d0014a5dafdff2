#include "guiding/Calibration.h"

#include "guiding/GuidingTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Axes further from square than this are not two mount axes: both commands drive one
// motor, or the box's wiring is crossed.
constexpr double kMaxAxisCosine = 0.5;

// Four drives of at most five seconds at a camera's 15 frames a second, with headroom.
constexpr std::size_t kExpectedSteps = 4 * 128;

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

void CCalibration::Start(double time, double sunDiameter)
{
    m_result = {};
    m_result.steps.reserve(kExpectedSteps);
    m_sunDiameter = sunDiameter;
    m_diameterSum = 0.0;
    m_diameters = 0;
    m_decAxis = false;
    m_lastFrame = m_lastDisc = time;
    Enter(Step::MeasureStart, time);
}

bool CCalibration::Running() const
{
    return m_step != Step::Idle && m_step != Step::Done;
}

MotionCommand CCalibration::InForce() const
{
    if (m_step == Step::DriveOut)
        return PlusCommand();
    if (m_step == Step::DriveBack)
        return Opposite(PlusCommand());
    return MotionCommand::Stop;
}

double CCalibration::Moved() const
{
    if (!Running() || m_step == Step::MeasureStart)
        return 0.0;
    return std::hypot(m_latest.x - m_legStart.x, m_latest.y - m_legStart.y);
}

std::optional<MotionCommand> CCalibration::OnFrame(double time, const DiscMeasurement& disc,
                                                   const DiscDiameter& diameter)
{
    if (!Running())
        return std::nullopt;
    m_lastFrame = time;
    if (disc.valid) {
        m_lastDisc = time;
        m_latest = {disc.x, disc.y};
        if (Measuring()) {
            m_sum.x += disc.x;
            m_sum.y += disc.y;
            m_sumSquares.x += disc.x * disc.x;
            m_sumSquares.y += disc.y * disc.y;
            ++m_measured;
            if (diameter.valid) {
                m_diameterSum += diameter.diameter;
                ++m_diameters;
            }
        }
        if (m_step == Step::DriveOut || m_step == Step::DriveBack)
            RecordStep();
        if (m_step == Step::DriveOut &&
            std::hypot(m_latest.x - m_legStart.x, m_latest.y - m_legStart.y) >= m_timing.targetMove)
            return EndDriveOut(time);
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
        if (!TakeAverage(m_legStart, m_startVariance))
            return Refuse(kCalibrationDiscLostText);
        return BeginDrive(time);
    case Step::DriveOut:
        if (elapsed >= m_timing.maxDrive)
            return EndDriveOut(time);
        break;
    case Step::SettleOut:
        if (elapsed >= m_timing.settle)
            Enter(Step::MeasureOut, time);
        break;
    case Step::MeasureOut:
        if (elapsed < m_timing.measure)
            break;
        if (!TakeAverage(m_legOut, m_outVariance))
            return Refuse(kCalibrationDiscLostText);
        Enter(Step::DriveBack, time);
        return Opposite(PlusCommand());
    case Step::DriveBack:
        if (elapsed < m_driveTime)
            break;
        Enter(Step::SettleBack, time);
        return MotionCommand::Stop;
    case Step::SettleBack:
        if (elapsed >= m_timing.settle)
            Enter(Step::MeasureBack, time);
        break;
    case Step::MeasureBack:
        if (elapsed < m_timing.measure)
            break;
        if (!TakeAverage(m_legBack, m_backVariance))
            return Refuse(kCalibrationDiscLostText);
        return FinishAxis(time);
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

void CCalibration::Enter(Step step, double time)
{
    m_step = step;
    m_stepStart = time;
    m_sum = {};
    m_sumSquares = {};
    m_measured = 0;
    m_legSteps = 0;
}

void CCalibration::RecordStep()
{
    const bool out = m_step == Step::DriveOut;
    const CalibrationLeg leg = m_decAxis ? (out ? CalibrationLeg::North : CalibrationLeg::South)
                                         : (out ? CalibrationLeg::East : CalibrationLeg::West);
    const Position& from = out ? m_legStart : m_legOut;
    m_result.steps.push_back(
        {leg, ++m_legSteps, m_latest.x - from.x, m_latest.y - from.y, m_latest.x, m_latest.y});
}

bool CCalibration::Measuring() const
{
    return m_step == Step::MeasureStart || m_step == Step::MeasureOut || m_step == Step::MeasureBack;
}

bool CCalibration::TakeAverage(Position& position, Position& variance)
{
    if (m_measured == 0)
        return false;
    const double n = m_measured;
    position = {m_sum.x / n, m_sum.y / n};
    // One frame tells nothing of the scatter: taken as none.
    auto ofMean = [n](double sum, double squares) {
        return n > 1.0 ? std::max(squares - sum * sum / n, 0.0) / (n - 1.0) / n : 0.0;
    };
    variance = {ofMean(m_sum.x, m_sumSquares.x), ofMean(m_sum.y, m_sumSquares.y)};
    return true;
}

std::optional<MotionCommand> CCalibration::BeginDrive(double time)
{
    Enter(Step::DriveOut, time);
    m_driveStart = time;
    return PlusCommand();
}

std::optional<MotionCommand> CCalibration::EndDriveOut(double time)
{
    m_driveTime = time - m_driveStart;
    Enter(Step::SettleOut, time);
    return MotionCommand::Stop;
}

std::optional<MotionCommand> CCalibration::FinishAxis(double time)
{
    // Out and back each span the drive, the settling and half of two measurements, so
    // the drift adds the same to both and the difference is the commanded move alone.
    const PictureMotion move{((m_legOut.x - m_legStart.x) - (m_legBack.x - m_legOut.x)) / 2.0,
                             ((m_legOut.y - m_legStart.y) - (m_legBack.y - m_legOut.y)) / 2.0};
    if (Length(move) < kMinCalibrationMove || !(m_driveTime > 0.0))
        return Refuse(kCalibrationTooSmallText);
    const PictureMotion perSecond{move.columns / m_driveTime, move.rows / m_driveTime};
    const std::size_t outLeg = m_decAxis ? 2 : 0;
    m_result.legAngles[outLeg] = AngleOf(m_legOut.x - m_legStart.x, m_legOut.y - m_legStart.y);
    m_result.legAngles[outLeg + 1] = AngleOf(m_legBack.x - m_legOut.x, m_legBack.y - m_legOut.y);
    // The move is half of twice the outward position less the start and the return: its
    // variance along the move, as a share of the move's length.
    const double length = Length(move);
    const double alongX = move.columns / length;
    const double alongY = move.rows / length;
    auto along = [&](const Position& variance) { return variance.x * alongX * alongX + variance.y * alongY * alongY; };
    const double moveVariance = (4.0 * along(m_outVariance) + along(m_startVariance) + along(m_backVariance)) / 4.0;
    m_result.rateUncertainty = std::max(m_result.rateUncertainty, std::sqrt(moveVariance) / length);
    if (!m_decAxis) {
        m_result.raPlus = perSecond;
        m_decAxis = true;
        m_legStart = m_legBack;
        return BeginDrive(time);
    }
    m_result.decPlus = perSecond;
    return Finish();
}

std::optional<MotionCommand> CCalibration::Finish()
{
    const PictureMotion& ra = m_result.raPlus;
    const PictureMotion& dec = m_result.decPlus;
    m_result.raRate = Length(ra);
    m_result.decRate = Length(dec);
    const double cosine = (ra.columns * dec.columns + ra.rows * dec.rows) / (m_result.raRate * m_result.decRate);
    if (std::abs(cosine) > kMaxAxisCosine)
        return Refuse(kCalibrationSkewedAxesText);
    m_result.guideRate = (m_result.raRate + m_result.decRate) / 2.0;
    m_result.cameraAngle = TurnFromAxis(ra);
    m_result.cameraTurn = TurnFromUpright(m_result.decPlus);
    m_result.flipped = Flipped(ra, m_result.decPlus);
    m_result.angleWarning = LargestTurn(m_result) > kCameraAngleWarning;
    m_result.rateWarning = m_result.rateUncertainty > kRateUncertaintyWarning;
    m_result.directions = DirectionsFrom(ra, dec);
    if (m_diameters > 0) {
        m_result.discDiameter = m_diameterSum / m_diameters;
        m_result.imageScale = m_sunDiameter > 0.0 ? m_sunDiameter / m_result.discDiameter : 0.0;
    }
    m_result.outcome = CalibrationOutcome::Succeeded;
    m_result.message = DescribeCalibration(m_result);
    m_step = Step::Done;
    // The return drive's STOP was the last command.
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
