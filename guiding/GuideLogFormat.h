#pragma once
// The guide log's text: the line layout of the guide log that the common open-source
// autoguider writes (log version 2.5), so that the log viewers and analysis scripts made
// for it open ours. Our values map onto it as follows:
//   dx, dy, RARawDistance, DECRawDistance: shiftW and shiftH in pixels (the W limb
//     measures along RA, the H limb along DEC)
//   RADirection / DECDirection: the command sent, RA+ "E", RA- "W", DEC+ "N", DEC- "S";
//     empty, with a duration of 0, on the axis not driven
//   RADuration / DECDuration: milliseconds the command stayed in force, up to the next
//     frame or the end of tracking
//   a lost limb (a search at its limit of 15): the "DROP" row with error code 4, the
//     code for a guide star too near the edge of its search region; it keeps the command
//     sent on that frame and how long it stayed in force
//   guide distances, AO steps, star mass and SNR: no such values here, left empty.
// The header's Mount line carries the calibration: xRate and yRate are the picture's
// speed in pixels per second under West (RA-) and North (DEC+), xAngle and yAngle the
// directions they move it, in degrees counter-clockwise from the columns with rows
// counted from the bottom, as dx and dy are. The box reports no position, so which way
// each axis reads is unknown: parity "?/?". Before a calibration every field is "n/a".
// The pixel scale is the one the Sun's disc gave; the focal length stays unknown.
// The end of a section tells the RMS both ways in two INFO lines: about the reference
// (what the operator asked to hold) and about the mean (what other tools call RMS).
#include "guiding/Calibration.h"
#include "guiding/GuideSample.h"
#include "guiding/SessionFigures.h"

#include <optional>
#include <string>

struct MountCalibration {
    double xAngle = 0.0;  // degrees
    double xRate = 0.0;   // pixels per second
    double yAngle = 0.0;
    double yRate = 0.0;

    bool operator==(const MountCalibration&) const = default;
};

// The Mount line's figures of a successful calibration.
MountCalibration MountCalibrationOf(const CalibrationResult& result);

struct GuideLogSettings {
    std::string program;    // "Veskora version 1.5"
    std::string mount;      // what drives the mount, e.g. "control box on COM1"
    std::string camera;     // e.g. "webcam, full size = 320 x 240"
    int searchRegion = 15;  // the limb search's reach, pixels
    int exposureMs = 66;    // the webcam view's frame interval
    double imageScale = 0.0;  // arc-seconds per pixel; 0 when not measured
    std::optional<MountCalibration> calibration;
    // The longest single correction, milliseconds; 0 where a command lasts until the
    // next frame, as in the default step.
    int maxDurationMs = 0;
    // A calibration section (CalibrationSectionText) to go before guiding begins.
    std::string calibrationSection;
};

constexpr int kLostLimbErrorCode = 4;

// Each returns whole lines, each ending in "\n".
std::string LogOpenedText(const GuideLogSettings& settings, const std::string& wallTime);
std::string GuidingBeginsText(const GuideLogSettings& settings, const std::string& wallTime);
// Both RMS, in pixels and, with a scale, in arc-seconds.
std::string SessionRmsText(const SessionRms& rms, double imageScale);
std::string GuidingEndsText(const std::string& wallTime);
// One frame's row: its number from 1, seconds since tracking started, and how long its
// command stayed in force.
std::string FrameRowText(int frame, double elapsed, const GuideSample& sample,
                         double commandSeconds);
// A successful calibration's section: the frames of each drive, each direction's angle,
// the guide speeds when the scale is known.
std::string CalibrationSectionText(const GuideLogSettings& settings, const std::string& wallTime,
                                   const CalibrationResult& result);
