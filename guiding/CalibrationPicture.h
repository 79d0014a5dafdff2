#pragma once
// Where calibration reads the disc's centre in a frame: its brightness-weighted centre
// while the whole disc is in view, and the centre of the circle fitted to the limb in
// view when the disc runs out of the frame (a disc that overfills it shows its limb in the
// corners only). Both are the disc's centre, so a calibration may mix them frame by frame.
#include "guiding/DiscDiameter.h"
#include "guiding/DiscMeasurement.h"

// centre and limb are the same frame's two measurements.
DiscMeasurement CalibrationDiscCentre(const DiscMeasurement& centre, const DiscDiameter& limb);
