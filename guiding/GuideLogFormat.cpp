#include "guiding/GuideLogFormat.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr char kColumns[] =
    "Frame,Time,mount,dx,dy,RARawDistance,DECRawDistance,RAGuideDistance,DECGuideDistance,"
    "RADuration,RADirection,DECDuration,DECDirection,XStep,YStep,StarMass,SNR,ErrorCode\n";

struct AxisPulse {
    long raMs = 0;
    const char* raDirection = "";
    long decMs = 0;
    const char* decDirection = "";
};

AxisPulse PulseOf(MotionCommand command, double seconds)
{
    const long ms = std::lround(seconds * 1000.0);
    AxisPulse pulse;
    switch (command) {
    case MotionCommand::RaPlus:
        pulse.raMs = ms;
        pulse.raDirection = "E";
        break;
    case MotionCommand::RaMinus:
        pulse.raMs = ms;
        pulse.raDirection = "W";
        break;
    case MotionCommand::DecPlus:
        pulse.decMs = ms;
        pulse.decDirection = "N";
        break;
    case MotionCommand::DecMinus:
        pulse.decMs = ms;
        pulse.decDirection = "S";
        break;
    case MotionCommand::Stop:
        break;
    }
    return pulse;
}

}  // namespace

std::string LogOpenedText(const GuideLogSettings& settings, const std::string& wallTime)
{
    return settings.program + ", Log version 2.5. Log enabled at " + wallTime + "\n\n";
}

std::string GuidingBeginsText(const GuideLogSettings& settings, const std::string& wallTime)
{
    return "Guiding Begins at " + wallTime + "\n" +
           "Equipment Profile = Veskora\n"
           "Search region = " + std::to_string(settings.searchRegion) + " px\n" +
           "Camera = " + settings.camera + "\n" +
           "Mount = " + settings.mount + ", connected, guiding enabled\n" + kColumns;
}

std::string GuidingEndsText(const std::string& wallTime)
{
    return "Guiding Ends at " + wallTime + "\n\n";
}

std::string FrameRowText(int frame, double elapsed, const GuideSample& sample,
                         double commandSeconds)
{
    char row[160];
    if (sample.lost) {
        std::snprintf(row, sizeof row, "%d,%.3f,\"DROP\",,,,,,,,,,,,,,,%d,\"Limb lost: the search "
                      "reached its limit\"\n", frame, elapsed, kLostLimbErrorCode);
        return row;
    }
    const AxisPulse pulse = PulseOf(sample.command, commandSeconds);
    std::snprintf(row, sizeof row, "%d,%.3f,\"Mount\",%d,%d,%d,%d,,,%ld,%s,%ld,%s,,,,,0\n", frame,
                  elapsed, sample.shiftW, sample.shiftH, sample.shiftW, sample.shiftH,
                  pulse.raMs, pulse.raDirection, pulse.decMs, pulse.decDirection);
    return row;
}
