#pragma once
// A camera turned from the mount's axes: each command moves the picture along both the
// columns and the rows. The error read on the two limbs is split along the picture
// motions of the two commands that bring the columns and the rows back, as calibration
// measured them, so each axis's correction takes out its own part and leaves nothing for
// the other axis to chase. With the camera square to the axes the split is the reading
// itself.
#include "guiding/GuidingDirections.h"
#include "guiding/GuidingSettings.h"

#include <optional>

struct AxisParts {
    double columns = 0.0;  // for the command that brings back the columns
    double rows = 0.0;
};

class CCorrectionAxes {
public:
    // The reading as it is: no split.
    CCorrectionAxes() = default;
    // From the calibrated directions of the West and North commands. Angles that do not
    // agree with the directions (the camera turned since, or the directions set by hand),
    // or motions too close to one line to tell apart, leave the reading as it is.
    CCorrectionAxes(const GuidingDirections& directions, const GuideAngles& angles);

    AxisParts Split(double columns, double rows) const;

private:
    // The picture motions that take out a positive part of each, unit length.
    double m_columnsX = 1.0, m_columnsY = 0.0;
    double m_rowsX = 0.0, m_rowsY = 1.0;
};
