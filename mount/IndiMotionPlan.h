#pragma once
// What each motion command becomes on an INDI mount's standard properties, and what a
// device must show before the mount moves it. Plain functions over plain values.
#include "indi/IndiProperty.h"
#include "settings/MotionCommand.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kMotionWe = "TELESCOPE_MOTION_WE";
inline constexpr const char* kMotionNs = "TELESCOPE_MOTION_NS";
inline constexpr const char* kAbortMotion = "TELESCOPE_ABORT_MOTION";
inline constexpr const char* kTimedGuideWe = "TELESCOPE_TIMED_GUIDE_WE";
inline constexpr const char* kTimedGuideNs = "TELESCOPE_TIMED_GUIDE_NS";
inline constexpr const char* kSlewRate = "TELESCOPE_SLEW_RATE";
inline constexpr const char* kGuideRate = "GUIDE_RATE";
inline constexpr const char* kEquatorialCoordinates = "EQUATORIAL_EOD_COORD";

// The switches that carry a command, in the order they go out. As on the control box, a
// command on one axis replaces that axis's motion and leaves the other axis running; STOP
// aborts and switches both motions off. RA+ is east, DEC+ north. An INDI mount takes a
// reversal of a running axis as a stop only, so a reversal switches the axis off first.
std::vector<IndiSwitchSet> MotionSwitches(MotionCommand command, bool reversesItsAxis = false);
// The switches that end the motion on a command's axis alone (nothing for STOP).
std::optional<IndiSwitchSet> AxisOffSwitches(MotionCommand command);
// The timed guide pulse for an axis command: the mount ends it by itself.
IndiNumberSet TimedGuidePulse(MotionCommand command, std::chrono::milliseconds duration);
// The motion property a command's axis runs on (none for STOP).
std::optional<std::string> MotionProperty(MotionCommand command);

// The rate the mount moves at while a motion switch is on.
enum class IndiMotionRate { Guide, Centring };
// The TELESCOPE_SLEW_RATE element for the rate: the standard name where the driver uses it,
// else by position (the slowest first, as drivers list them). None when there are none.
std::optional<std::string> ChooseSlewRate(const std::vector<std::string>& elements, IndiMotionRate rate);

// Whether a device's message is a warning or an error (its driver marks the level at its
// start, "[WARNING] ..."), which the operator should read: a refused motion says why there.
bool IsIndiWarning(const std::string& message);

// How far a device is from being moved.
enum class IndiReadiness {
    Waiting,          // its properties are still coming
    NeedsConnecting,  // the driver is not connected to its hardware
    NotATelescope,    // its driver says it is something else
    NoMotion,         // connected, and still no motion or abort property
    Ready,
};
struct IndiAssessment {
    IndiReadiness readiness = IndiReadiness::Waiting;
    bool timedGuide = false;  // both timed guide properties are there
    int driverInterface = -1; // the driver's interface bits, -1 before they come
};
// waitedOut: the time allowed for the properties to come has passed, so what is missing
// is missing.
IndiAssessment AssessDevice(const IndiDeviceView& device, bool waitedOut);
