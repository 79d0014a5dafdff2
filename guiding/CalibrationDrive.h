#pragma once
// The frames of one calibration drive while the picture moved: the box's delay and, on a
// drive that turns the axis round, the gears' play hold the picture still at first, so
// only the frames after the motion began tell the rate. The still frames are found as the
// start of a bent line (flat, then straight) fitted to the picture's travel; the moving
// frames are kept as the sums a straight line's fit needs.
#include <span>

struct DriveFrame {
    double time = 0.0;  // seconds
    double x = 0.0;     // the disc's centre; rows from the bottom line
    double y = 0.0;
};

struct DriveSlope {
    bool decAxis = false;
    int sign = 1;     // +1 for the + command, -1 for the - command
    int frames = 0;   // frames after the motion began; 0: too few to give a slope
    double timeSpread = 0.0;  // their times' squared distances from the mean, summed
    double alongX = 0.0;      // the times' and positions' products about their means, summed
    double alongY = 0.0;
    // The frames' squared distances from their own straight line, summed, on each axis.
    double spreadX = 0.0;
    double spreadY = 0.0;
};

// The moving frames of a drive of the axis, the + or the - command; a drive whose picture
// never left its start, or moved for fewer than three frames, gives none.
DriveSlope MovingFrames(std::span<const DriveFrame> frames, bool decAxis, int sign);
