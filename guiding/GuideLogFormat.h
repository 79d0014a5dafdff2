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
//     code for a guide star too near the edge of its search region
//   guide distances, AO steps, star mass and SNR: no such values here, left empty.
#include "guiding/GuideSample.h"

#include <string>

struct GuideLogSettings {
    std::string program;    // "Veskora version 1.5"
    std::string mount;      // what drives the mount, e.g. "control box on COM1"
    std::string camera;     // e.g. "webcam, full size = 320 x 240"
    int searchRegion = 15;  // the limb search's reach, pixels
};

constexpr int kLostLimbErrorCode = 4;

// Each returns whole lines, each ending in "\n".
std::string LogOpenedText(const GuideLogSettings& settings, const std::string& wallTime);
std::string GuidingBeginsText(const GuideLogSettings& settings, const std::string& wallTime);
std::string GuidingEndsText(const std::string& wallTime);
// One frame's row: its number from 1, seconds since tracking started, and how long its
// command stayed in force.
std::string FrameRowText(int frame, double elapsed, const GuideSample& sample,
                         double commandSeconds);
