/*
 * Turns motion commands into INDI switch and number sets and judges whether a device is ready to
 * move. MotionSwitches and TimedGuidePulse build what goes out, while AxisOffSwitches and
 * MotionProperty name a command's axis. ChooseSlewRate picks a rate element, IsIndiWarning reads a
 * message's level, and AssessDevice reads the device's properties into a readiness. Nothing here
 * sends or keeps state; the mount calls these with its own copy of the device.
 */
#include "mount/IndiMotionPlan.h"

#include <algorithm>

namespace {

// The driver interface bits of the INDI protocol.
constexpr int kTelescopeInterface = 1 << 0;
// AssessDevice uses this bit to wait for the timed guide properties of a guider.
constexpr int kGuiderInterface = 1 << 2;

IndiSwitchSet We(bool west, bool east)
{
    return {kMotionWe, {{"MOTION_WEST", west}, {"MOTION_EAST", east}}};
}

IndiSwitchSet Ns(bool north, bool south)
{
    return {kMotionNs, {{"MOTION_NORTH", north}, {"MOTION_SOUTH", south}}};
}

// The interface bits come as text in DRIVER_INFO's DRIVER_INTERFACE element, and -1 means absent
// or not a number. stoi reads a leading number, so "5 x" gives 5, while "x" or an out-of-range
// value throws and gives -1.
int DriverInterface(const IndiDeviceView& device)
{
    const auto info = device.find(kDriverInfo);
    if (info == device.end())
        return -1;
    const IndiElement* bits = info->second.Find("DRIVER_INTERFACE");
    if (!bits)
        return -1;
    try {
        return std::stoi(bits->text);
    } catch (const std::exception&) {
        return -1;
    }
}

bool Has(const IndiDeviceView& device, const char* property)
{
    return device.count(property) != 0;
}

}  // namespace

std::vector<IndiSwitchSet> MotionSwitches(MotionCommand command, bool reversesItsAxis)
{
    std::vector<IndiSwitchSet> sets;
    // A reversal first switches its axis off: RA- after RA+ gives WE all off, then WE with west
    // on.
    if (reversesItsAxis && command != MotionCommand::Stop)
        sets.push_back(*AxisOffSwitches(command));
    switch (command) {
    case MotionCommand::RaPlus: sets.push_back(We(false, true)); break;
    case MotionCommand::RaMinus: sets.push_back(We(true, false)); break;
    case MotionCommand::DecPlus: sets.push_back(Ns(true, false)); break;
    case MotionCommand::DecMinus: sets.push_back(Ns(false, true)); break;
    // STOP aborts first and then switches both axes off, with north-south last; AwaitStopAnswer
    // waits for the answer to that last set.
    case MotionCommand::Stop: return {{kAbortMotion, {{"ABORT", true}}}, We(false, false), Ns(false, false)};
    }
    return sets;
}

std::optional<IndiSwitchSet> AxisOffSwitches(MotionCommand command)
{
    switch (command) {
    case MotionCommand::RaPlus:
    case MotionCommand::RaMinus: return We(false, false);
    case MotionCommand::DecPlus:
    case MotionCommand::DecMinus: return Ns(false, false);
    case MotionCommand::Stop: break;
    }
    return std::nullopt;
}

std::optional<std::string> MotionProperty(MotionCommand command)
{
    switch (command) {
    case MotionCommand::RaPlus:
    case MotionCommand::RaMinus: return kMotionWe;
    case MotionCommand::DecPlus:
    case MotionCommand::DecMinus: return kMotionNs;
    case MotionCommand::Stop: break;
    }
    return std::nullopt;
}

IndiNumberSet TimedGuidePulse(MotionCommand command, std::chrono::milliseconds duration)
{
    // The pulse length goes to the element of the command's direction and zero to the other: RA+
    // for 300 ms sends W 0 and E 300.
    const double ms = static_cast<double>(duration.count());
    switch (command) {
    case MotionCommand::RaPlus: return {kTimedGuideWe, {{"TIMED_GUIDE_W", 0.0}, {"TIMED_GUIDE_E", ms}}};
    case MotionCommand::RaMinus: return {kTimedGuideWe, {{"TIMED_GUIDE_W", ms}, {"TIMED_GUIDE_E", 0.0}}};
    case MotionCommand::DecPlus: return {kTimedGuideNs, {{"TIMED_GUIDE_N", ms}, {"TIMED_GUIDE_S", 0.0}}};
    case MotionCommand::DecMinus: return {kTimedGuideNs, {{"TIMED_GUIDE_N", 0.0}, {"TIMED_GUIDE_S", ms}}};
    case MotionCommand::Stop: break;
    }
    // STOP has no pulse: the set returned has an empty property name and no elements.
    return {};
}

std::optional<std::string> ChooseSlewRate(const std::vector<std::string>& elements, IndiMotionRate rate)
{
    if (elements.empty())
        return std::nullopt;
    // The standard name wins wherever it stands in the list.
    const char* standard = rate == IndiMotionRate::Guide ? "SLEW_GUIDE" : "SLEW_CENTERING";
    if (std::find(elements.begin(), elements.end(), standard) != elements.end())
        return std::string(standard);
    // Failing that, Guide takes the first element and Centring the second, or the last when only
    // one exists: with "1x", "2x" and "4x", Guide gives "1x" and Centring "2x".
    const std::size_t position = rate == IndiMotionRate::Guide ? 0 : 1;
    return elements[std::min(position, elements.size() - 1)];
}

bool IsIndiWarning(const std::string& message)
{
    // The level comes first, or after the time stamp some versions put before it
    // ("2024-01-01T00:00:00: [ERROR] ...").
    std::size_t start = 0;
    // A ": [" within the first 32 bytes is taken as the end of a time stamp, and start then points
    // at the '['. With a 19-byte stamp, the match is at 19 and start is 21.
    if (const std::size_t stamp = message.find(": ["); stamp != std::string::npos && stamp < 32)
        start = stamp + 2;
    return message.compare(start, 9, "[WARNING]") == 0 || message.compare(start, 7, "[ERROR]") == 0;
}

IndiAssessment AssessDevice(const IndiDeviceView& device, bool waitedOut)
{
    IndiAssessment result;
    result.driverInterface = DriverInterface(device);
    // Bits that lack the telescope bit rule the device out at once; bits not yet come (-1) do not.
    if (result.driverInterface >= 0 && (result.driverInterface & kTelescopeInterface) == 0) {
        result.readiness = IndiReadiness::NotATelescope;
        return result;
    }
    const auto connection = device.find(kConnection);
    if (connection != device.end()) {
        const IndiElement* connect = connection->second.Find("CONNECT");
        // CONNECT off means the driver is not on its hardware, and Busy means it is connecting now
        // and is waited for. With no CONNECTION property yet, the checks go on.
        if (!connect || !connect->on) {
            result.readiness = connection->second.state == IndiState::Busy ? IndiReadiness::Waiting
                                                                            : IndiReadiness::NeedsConnecting;
            return result;
        }
    }
    const bool motion = Has(device, kMotionWe) && Has(device, kMotionNs) && Has(device, kAbortMotion);
    result.timedGuide = Has(device, kTimedGuideWe) && Has(device, kTimedGuideNs);
    // A guider's timed pulses come a moment after its motion properties: wait for them.
    const bool guideAnnounced = result.driverInterface >= 0 && (result.driverInterface & kGuiderInterface) != 0;
    // Ready needs all three motion properties and the interface bits; a guider must also show both
    // timed guide properties until the wait runs out.
    if (motion && result.driverInterface >= 0 && (result.timedGuide || !guideAnnounced || waitedOut))
        result.readiness = IndiReadiness::Ready;
    else if (waitedOut)
        result.readiness = motion ? IndiReadiness::Ready : IndiReadiness::NoMotion;
    return result;
}
