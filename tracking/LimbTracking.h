#pragma once
// One tracking step per frame in phase 4: measure both limb shifts, show them, and send
// the correction that brings the limb back.
#include "settings/MotionCommand.h"
#include "tracking/Tracker.h"

// Builds the current gradient maps, searches the column shift (RA) and the row shift
// (DEC), shows "RA방향<W> DEC방향<H>", and sends the correction through the tracker's
// panel. Without a panel nothing is shown or sent. Always returns 1.
int TrackLimb();
int TrackLimb(const Tracker& tracker);

// The correction for two measured shifts: a shift of ±15 means the limb is lost (both
// count as 0); then RA before DEC, each corrected from 4 pixels away; else STOP.
MotionCommand CorrectionFor(int shiftW, int shiftH);

// Tracking is ending (processing switched off or the points reset): if the last command
// tracking sent set the mount moving, sends STOP once so it does not run on. The
// tracker's form answers whether a STOP went out.
void StopTrackingMotion();
bool StopTrackingMotion(const Tracker& tracker);
