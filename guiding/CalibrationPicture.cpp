#include "guiding/CalibrationPicture.h"

DiscMeasurement CalibrationDiscCentre(const DiscMeasurement& centre, const DiscDiameter& limb)
{
    // The limb's circle is taken only where the limb in view goes round the centre: a
    // short arc leaves the centre too loosely held.
    if (centre.problem != DiscProblem::TouchesEdge || !limb.valid)
        return centre;
    DiscMeasurement fromLimb = centre;
    fromLimb.valid = true;
    fromLimb.problem = DiscProblem::None;
    fromLimb.x = limb.x;
    fromLimb.y = limb.y;
    return fromLimb;
}
