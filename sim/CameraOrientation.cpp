/*
 * Maps one pixel of RA+ or DEC+ motion, as an unturned and unflipped camera would show it, into
 * the picture of a camera that is mirror-flipped and then turned by quarter turns, and converts
 * the rotation to and from degrees.
 */
#include "sim/CameraOrientation.h"

namespace {

// The step as an unturned, unflipped camera shows it, then flipped and turned.
PictureStep Orient(PictureStep step, const CameraOrientation& camera)
{
    if (camera.mirror)
        step.columns = -step.columns;
    // Each quarter turn maps (columns, rows) to (-rows, columns), counter-clockwise with rows
    // counted upwards: RA+ {-1, 0} at 90 degrees becomes {0, -1}.
    for (int turn = 0; turn < CameraRotationDegrees(camera.rotation) / 90; ++turn)
        step = {-step.rows, step.columns};
    return step;
}

}  // namespace

std::optional<CameraRotation> CameraRotationFromDegrees(int degrees)
{
    switch (degrees) {
    case 0: return CameraRotation::Deg0;
    case 90: return CameraRotation::Deg90;
    case 180: return CameraRotation::Deg180;
    case 270: return CameraRotation::Deg270;
    default: return std::nullopt;
    }
}

int CameraRotationDegrees(CameraRotation rotation)
{
    switch (rotation) {
    case CameraRotation::Deg0: return 0;
    case CameraRotation::Deg90: return 90;
    case CameraRotation::Deg180: return 180;
    case CameraRotation::Deg270: return 270;
    }
    return 0;
}

PictureStep RaPlusStep(const CameraOrientation& camera)
{
    return Orient({-1, 0}, camera);
}

PictureStep DecPlusStep(const CameraOrientation& camera)
{
    return Orient({0, -1}, camera);
}
