#include "guiding/CorrectionAxes.h"

#include <cmath>
#include <numbers>

namespace {

// A command's motion further than this from the picture axis it brings back is not the
// one calibration paired with it: the angles are stale.
constexpr double kMostTurnDegrees = 60.0;
// The two motions must be at least this far from one line (the sine of their angle).
constexpr double kLeastSeparation = 0.5;

struct Motion {
    double x = 0.0;
    double y = 0.0;
};

Motion MotionOf(MotionCommand command, const GuideAngles& angles)
{
    const double west = angles.west * std::numbers::pi / 180.0;
    const double north = angles.north * std::numbers::pi / 180.0;
    switch (command) {
    case MotionCommand::RaPlus: return {-std::cos(west), -std::sin(west)};
    case MotionCommand::RaMinus: return {std::cos(west), std::sin(west)};
    case MotionCommand::DecPlus: return {std::cos(north), std::sin(north)};
    case MotionCommand::DecMinus: return {-std::cos(north), -std::sin(north)};
    case MotionCommand::Stop: break;
    }
    return {};
}

}  // namespace

CCorrectionAxes::CCorrectionAxes(const GuidingDirections& directions, const GuideAngles& angles)
{
    if (!IsValid(directions))
        return;
    // A positive part is taken out by moving the picture back along the opposite of the
    // command's motion.
    const Motion columns = MotionOf(directions.columns, angles);
    const Motion rows = MotionOf(directions.rows, angles);
    const double columnsX = -columns.x, columnsY = -columns.y;
    const double rowsX = -rows.x, rowsY = -rows.y;
    const double leastAlong = std::cos(kMostTurnDegrees * std::numbers::pi / 180.0);
    const double separation = columnsX * rowsY - columnsY * rowsX;
    if (columnsX < leastAlong || rowsY < leastAlong || separation < kLeastSeparation)
        return;
    m_columnsX = columnsX;
    m_columnsY = columnsY;
    m_rowsX = rowsX;
    m_rowsY = rowsY;
}

AxisParts CCorrectionAxes::Split(double columns, double rows) const
{
    // columns, rows = a * (m_columnsX, m_columnsY) + b * (m_rowsX, m_rowsY), solved for a, b.
    const double determinant = m_columnsX * m_rowsY - m_columnsY * m_rowsX;
    return {(columns * m_rowsY - rows * m_rowsX) / determinant,
            (m_columnsX * rows - m_columnsY * columns) / determinant};
}
