// What each motion command becomes on the mount's standard properties, which slew rate a
// choice picks, and when a device is ready to be moved.
#include "mount/IndiMotionPlan.h"

#include <gtest/gtest.h>

namespace {

using Switches = std::vector<IndiSwitchSet>;
using namespace std::chrono_literals;

// Both directions of one axis switched off. Stop and the reversing sequences below must contain
// these.
const IndiSwitchSet kWeOff{kMotionWe, {{"MOTION_WEST", false}, {"MOTION_EAST", false}}};
const IndiSwitchSet kNsOff{kMotionNs, {{"MOTION_NORTH", false}, {"MOTION_SOUTH", false}}};

// Each command touches only its own axis. With the second argument true, the axis is first
// switched fully off and then the new direction is set, which leaves Stop unchanged.
TEST(IndiMotionPlan, EachCommandSetsItsOwnAxisAndStopAbortsBoth)
{
    EXPECT_EQ(MotionSwitches(MotionCommand::RaPlus),
              (Switches{{kMotionWe, {{"MOTION_WEST", false}, {"MOTION_EAST", true}}}}));
    EXPECT_EQ(MotionSwitches(MotionCommand::RaMinus),
              (Switches{{kMotionWe, {{"MOTION_WEST", true}, {"MOTION_EAST", false}}}}));
    EXPECT_EQ(MotionSwitches(MotionCommand::DecPlus),
              (Switches{{kMotionNs, {{"MOTION_NORTH", true}, {"MOTION_SOUTH", false}}}}));
    EXPECT_EQ(MotionSwitches(MotionCommand::DecMinus),
              (Switches{{kMotionNs, {{"MOTION_NORTH", false}, {"MOTION_SOUTH", true}}}}));
    // Stop is the abort first, then west-east off, then north-south off, so no motion switch is
    // left on after the abort.
    EXPECT_EQ(MotionSwitches(MotionCommand::Stop), (Switches{{kAbortMotion, {{"ABORT", true}}}, kWeOff, kNsOff}));

    EXPECT_EQ(MotionSwitches(MotionCommand::RaMinus, true),
              (Switches{kWeOff, {kMotionWe, {{"MOTION_WEST", true}, {"MOTION_EAST", false}}}}));
    EXPECT_EQ(MotionSwitches(MotionCommand::DecPlus, true),
              (Switches{kNsOff, {kMotionNs, {{"MOTION_NORTH", true}, {"MOTION_SOUTH", false}}}}));
    EXPECT_EQ(MotionSwitches(MotionCommand::Stop, true), MotionSwitches(MotionCommand::Stop));

    EXPECT_EQ(AxisOffSwitches(MotionCommand::RaMinus), kWeOff);
    EXPECT_EQ(AxisOffSwitches(MotionCommand::DecPlus), kNsOff);
    // Stop belongs to no single axis, so there is no axis-off set for it.
    EXPECT_FALSE(AxisOffSwitches(MotionCommand::Stop));
}

// The length in milliseconds goes as a number on the command's direction, and the opposite element
// is 0. RaPlus for 250 ms gives W 0 and E 250, matching RaPlus switching MOTION_EAST on.
TEST(IndiMotionPlan, TimedPulsesGoOnTheCommandsAxisWithTheOtherDirectionZero)
{
    EXPECT_EQ(TimedGuidePulse(MotionCommand::RaPlus, 250ms),
              (IndiNumberSet{kTimedGuideWe, {{"TIMED_GUIDE_W", 0.0}, {"TIMED_GUIDE_E", 250.0}}}));
    EXPECT_EQ(TimedGuidePulse(MotionCommand::RaMinus, 40ms),
              (IndiNumberSet{kTimedGuideWe, {{"TIMED_GUIDE_W", 40.0}, {"TIMED_GUIDE_E", 0.0}}}));
    EXPECT_EQ(TimedGuidePulse(MotionCommand::DecPlus, 1000ms),
              (IndiNumberSet{kTimedGuideNs, {{"TIMED_GUIDE_N", 1000.0}, {"TIMED_GUIDE_S", 0.0}}}));
    EXPECT_EQ(TimedGuidePulse(MotionCommand::DecMinus, 1ms),
              (IndiNumberSet{kTimedGuideNs, {{"TIMED_GUIDE_N", 0.0}, {"TIMED_GUIDE_S", 1.0}}}));
}

// Counts only when [WARNING] or [ERROR] opens the message, or follows a timestamp prefix ending in
// ": ". The tag at the end, INFO, DEBUG and the empty string are all rejected.
TEST(IndiMotionPlan, WarningsAndErrorsOfTheDeviceAreTold)
{
    EXPECT_TRUE(IsIndiWarning("[WARNING] Please unpark the mount before issuing any motion commands."));
    EXPECT_TRUE(IsIndiWarning("[ERROR] Failed to set slew rate."));
    EXPECT_TRUE(IsIndiWarning("2024-05-01T20:00:00: [ERROR] Serial read error."));
    EXPECT_FALSE(IsIndiWarning("[INFO] Mount is unparked."));
    EXPECT_FALSE(IsIndiWarning("[DEBUG] MoveNS dir N"));
    EXPECT_FALSE(IsIndiWarning("Telescope aborted. [WARNING]"));
    EXPECT_FALSE(IsIndiWarning(""));
}

// name becomes the test's suffix; elements are the device's rates in their order; chosen is
// nullopt when there is nothing to pick.
struct RateCase {
    const char* name;
    std::vector<std::string> elements;
    IndiMotionRate rate;
    std::optional<std::string> chosen;
};

class SlewRateChoice : public ::testing::TestWithParam<RateCase> {};

TEST_P(SlewRateChoice, StandardNameElsePosition)
{
    EXPECT_EQ(ChooseSlewRate(GetParam().elements, GetParam().rate), GetParam().chosen);
}

// The standard names are matched by name. A device with other names gets its rates by position,
// guide the first and centring the second, so 1x and 2x.
const std::vector<std::string> kStandard{"SLEW_MAX", "SLEW_FIND", "SLEW_CENTERING", "SLEW_GUIDE"};
const std::vector<std::string> kNumbered{"1x", "2x", "3x", "4x"};

INSTANTIATE_TEST_SUITE_P(
    Cases, SlewRateChoice,
    ::testing::Values(RateCase{"StandardGuide", kStandard, IndiMotionRate::Guide, "SLEW_GUIDE"},
                      RateCase{"StandardCentring", kStandard, IndiMotionRate::Centring, "SLEW_CENTERING"},
                      RateCase{"NumberedGuide", kNumbered, IndiMotionRate::Guide, "1x"},
                      RateCase{"NumberedCentring", kNumbered, IndiMotionRate::Centring, "2x"},
                      RateCase{"OneRateServesBoth", {"ONLY"}, IndiMotionRate::Centring, "ONLY"},
                      RateCase{"NoRates", {}, IndiMotionRate::Guide, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A device as its properties arrive: each case lists the properties present.
IndiPropertyValue Text(const char* name, const char* element, const char* text)
{
    // A property with one element that carries only its text; the element's other fields are left
    // false and zero.
    return {name, IndiState::Ok, {{element, false, 0, 0, 0, text}}};
}
// Builds a switch property in the given state, one element per name with its on or off.
IndiPropertyValue Switch(const char* name, IndiState state, std::vector<std::pair<const char*, bool>> elements)
{
    IndiPropertyValue value{name, state, {}};
    for (const auto& [element, on] : elements)
        value.elements.push_back({element, on, 0, 0, 0, {}});
    return value;
}
// An Idle property with no elements; in these cases only its presence matters.
IndiPropertyValue Present(const char* name)
{
    return {name, IndiState::Idle, {}};
}

// Keys each property by its name, so a later property with the same name replaces an earlier one.
IndiDeviceView Device(std::vector<IndiPropertyValue> properties)
{
    IndiDeviceView view;
    for (IndiPropertyValue& p : properties)
        view[p.name] = p;
    return view;
}

// Driver interface texts as a device reports them. Only kTelescopeGuider leads the assessment to
// expect the timed-guide properties, as the pulse cases below show.
const IndiPropertyValue kTelescopeGuider = Text(kDriverInfo, "DRIVER_INTERFACE", "5");
const IndiPropertyValue kTelescopeOnly = Text(kDriverInfo, "DRIVER_INTERFACE", "1");
const IndiPropertyValue kFocuser = Text(kDriverInfo, "DRIVER_INTERFACE", "8");
const IndiPropertyValue kConnected = Switch(kConnection, IndiState::Ok, {{"CONNECT", true}, {"DISCONNECT", false}});
const IndiPropertyValue kDisconnected = Switch(kConnection, IndiState::Idle, {{"CONNECT", false}, {"DISCONNECT", true}});
// Busy with CONNECT off reads as Waiting, while the same switches in Idle read as NeedsConnecting.
const IndiPropertyValue kConnecting = Switch(kConnection, IndiState::Busy, {{"CONNECT", false}, {"DISCONNECT", true}});

// waitedOut says the wait for more properties has run out. timedGuide is checked only when the
// case is Ready.
struct ReadinessCase {
    const char* name;
    IndiDeviceView device;
    bool waitedOut;
    IndiReadiness readiness;
    bool timedGuide;
};

class DeviceReadiness : public ::testing::TestWithParam<ReadinessCase> {};

TEST_P(DeviceReadiness, FromItsProperties)
{
    const IndiAssessment assessment = AssessDevice(GetParam().device, GetParam().waitedOut);
    EXPECT_EQ(assessment.readiness, GetParam().readiness);
    // timedGuide is compared only for Ready; for other readiness values the cases' false is not
    // checked.
    if (assessment.readiness == IndiReadiness::Ready) {
        EXPECT_EQ(assessment.timedGuide, GetParam().timedGuide);
    }
}

const IndiPropertyValue kWe = Present(kMotionWe);
const IndiPropertyValue kNs = Present(kMotionNs);
const IndiPropertyValue kAbort = Present(kAbortMotion);
const IndiPropertyValue kGuideWe = Present(kTimedGuideWe);
const IndiPropertyValue kGuideNs = Present(kTimedGuideNs);

// A device announced as a guider stays Waiting without its pulse properties until the wait runs
// out, then becomes Ready without timed guiding. Timed guiding comes only with both pulse axes
// present. A missing abort waits, then gives NoMotion once waited out. A device with no driver
// info is still Ready once waited out.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceReadiness,
    ::testing::Values(
        ReadinessCase{"NothingYet", Device({}), false, IndiReadiness::Waiting, false},
        ReadinessCase{"Focuser", Device({kFocuser, kConnected}), false, IndiReadiness::NotATelescope, false},
        ReadinessCase{"NotConnected", Device({kTelescopeGuider, kDisconnected}), false, IndiReadiness::NeedsConnecting, false},
        ReadinessCase{"Connecting", Device({kTelescopeGuider, kConnecting}), false, IndiReadiness::Waiting, false},
        ReadinessCase{"MotionWithoutTheAnnouncedPulses", Device({kTelescopeGuider, kConnected, kWe, kNs, kAbort}), false,
                      IndiReadiness::Waiting, false},
        ReadinessCase{"AnnouncedPulsesNeverCame", Device({kTelescopeGuider, kConnected, kWe, kNs, kAbort}), true,
                      IndiReadiness::Ready, false},
        ReadinessCase{"Guider", Device({kTelescopeGuider, kConnected, kWe, kNs, kAbort, kGuideWe, kGuideNs}), false,
                      IndiReadiness::Ready, true},
        ReadinessCase{"OnePulseAxisOnly", Device({kTelescopeGuider, kConnected, kWe, kNs, kAbort, kGuideWe}), true,
                      IndiReadiness::Ready, false},
        ReadinessCase{"MotionOnlyMount", Device({kTelescopeOnly, kConnected, kWe, kNs, kAbort}), false,
                      IndiReadiness::Ready, false},
        ReadinessCase{"NoAbort", Device({kTelescopeOnly, kConnected, kWe, kNs}), false, IndiReadiness::Waiting, false},
        ReadinessCase{"NoAbortInTime", Device({kTelescopeOnly, kConnected, kWe, kNs}), true, IndiReadiness::NoMotion,
                      false},
        ReadinessCase{"DriverNeverSaidWhatItIs", Device({kConnected, kWe, kNs, kAbort}), true, IndiReadiness::Ready,
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
