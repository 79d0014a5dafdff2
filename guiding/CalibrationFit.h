#pragma once
// Calibration's guide rates from every position the disc held at rest: a least-squares
// fit of each position against the time passed and the time each axis had been driven.
// The drift is one more unknown shared by every drive, so the drives need not cancel it
// pair by pair; each position counts by the frames averaged into it; and the scatter of
// the frames at rest (the seeing) gives how far each rate may be off.
//
// Gears with play lose part of every drive that turns an axis round, so the positions at
// rest alone read the rate short. Where the drives' moving frames are given too, each
// axis's play is one more unknown: every turn of the axis loses it, and the axis's first
// drive loses a share of it no one knows (the play may start on either side). The rate
// then rests on the picture's speed while it moved, the positions at rest adding what
// they still tell apart.
#include "guiding/CalibrationDrive.h"

#include <span>

struct RestPosition {
    double time = 0.0;  // seconds, the middle of the frames averaged
    double x = 0.0;     // their mean, pixels; rows from the bottom line
    double y = 0.0;
    int frames = 0;
    // The frames' squared distances from the line the drift moved them along, summed,
    // along each picture axis; two of the frames' degrees of freedom went into that line.
    double spreadX = 0.0;
    double spreadY = 0.0;
    // Seconds RA+ (DEC+) has run since the calibration began, less RA- (DEC-).
    double raDriven = 0.0;
    double decDriven = 0.0;
    // 1 once the axis's first drive has ended, else 0; and the signs (+1 for the + command)
    // of the axis's drives since its first, summed: each of those turned the axis round.
    double raStarted = 0.0;
    double raTurns = 0.0;
    double decStarted = 0.0;
    double decTurns = 0.0;
};

struct FittedRate {
    double columns = 0.0;  // the picture's motion per second of the + command
    double rows = 0.0;
    // How far the rate along its own direction may be off, pixels per second (one
    // standard deviation); 0 when no position held more than one frame.
    double spread = 0.0;
    // The picture's travel each turn of the axis loses to the play, pixels; 0 when not
    // measured.
    double play = 0.0;
};

struct RateFit {
    bool valid = false;  // false: too few positions, or the drives cannot be told apart
    FittedRate ra;       // zero for an axis that was never driven
    FittedRate dec;
};

RateFit FitRates(std::span<const RestPosition> rests, std::span<const DriveSlope> drives = {});
