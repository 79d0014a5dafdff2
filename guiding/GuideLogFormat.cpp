/*
 * Builds the guide log's pieces of text from settings, samples and calibration results, each as
 * complete lines formatted with snprintf. GuidingBeginsText and CalibrationSectionText share the
 * equipment lines and the Mount line. FrameRowText turns one sample and its command's duration
 * into a row in the order of kColumns.
 */
#include "guiding/GuideLogFormat.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr char kColumns[] =
    "Frame,Time,mount,dx,dy,RARawDistance,DECRawDistance,RAGuideDistance,DECGuideDistance,"
    "RADuration,RADirection,DECDuration,DECDirection,XStep,YStep,StarMass,SNR,ErrorCode\n";
constexpr char kProfileLine[] = "Equipment Profile = Veskora\n";

// One row's duration and direction columns; the axis not driven keeps 0 and an empty direction.
struct AxisPulse {
    long raMs = 0;
    const char* raDirection = "";
    long decMs = 0;
    const char* decDirection = "";
};

AxisPulse PulseOf(MotionCommand command, double seconds)
{
    // Rounded to the nearest millisecond: 0.0664 s gives 66.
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
    // STOP leaves both axes at 0 with empty directions.
    case MotionCommand::Stop:
        break;
    }
    return pulse;
}

// Formats into a 256-byte buffer; snprintf cuts off any text longer than 255 characters.
std::string Printed(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Degrees counter-clockwise from the columns: 1 column and 1 row gives atan2(1, 1) = 45.
double AngleOf(const PictureMotion& motion)
{
    return std::atan2(motion.rows, motion.columns) * 180.0 / std::numbers::pi;
}

std::string PixelScaleLine(const GuideLogSettings& settings)
{
    // A scale of zero, a negative scale or NaN leaves the whole line out.
    if (!(settings.imageScale > 0.0))
        return {};
    return Printed("Pixel scale = %.2f arc-sec/px, Binning = 1, Focal length = n/a\n",
                   settings.imageScale);
}

std::string MountLine(const GuideLogSettings& settings)
{
    std::string line = "Mount = " + settings.mount + ", connected, guiding enabled, ";
    // Without a calibration every figure reads n/a; parity stays ?/? either way.
    if (!settings.calibration)
        return line + "xAngle = n/a, xRate = n/a, yAngle = n/a, yRate = n/a, parity = ?/?,\n";
    const MountCalibration& c = *settings.calibration;
    return line + Printed("xAngle = %.1f, xRate = %.3f, yAngle = %.1f, yRate = %.3f, parity = ?/?,\n",
                          c.xAngle, c.xRate, c.yAngle, c.yRate);
}

// The camera and mount lines both sections open with.
std::string EquipmentText(const GuideLogSettings& settings)
{
    // The search region and the exposure print as whole numbers through to_string.
    return PixelScaleLine(settings) +
           "Search region = " + std::to_string(settings.searchRegion) + " px\n" +
           "Camera = " + settings.camera + "\n" +
           "Exposure = " + std::to_string(settings.exposureMs) + " ms\n";
}

// A length in pixels, and in arc-seconds when the scale is known.
std::string Length(double pixels, double imageScale)
{
    if (!(imageScale > 0.0))
        return Printed("%.2f px", pixels);
    return Printed("%.2f px (%.2f arc-sec)", pixels, pixels * imageScale);
}

const char* LegName(CalibrationLeg leg)
{
    switch (leg) {
    case CalibrationLeg::East: return "East";
    case CalibrationLeg::West: return "West";
    case CalibrationLeg::North: return "North";
    case CalibrationLeg::South: return "South";
    }
    return "";
}

}  // namespace

MountCalibration MountCalibrationOf(const CalibrationResult& result)
{
    // xAngle is the direction that West moves the picture, so the RA+ motion is negated: RA+
    // moving it by (3, 4) gives West (-3, -4), an angle of about -126.9.
    const PictureMotion west{-result.raPlus.columns, -result.raPlus.rows};
    return {AngleOf(west), result.raRate, AngleOf(result.decPlus), result.decRate};
}

std::string LogOpenedText(const GuideLogSettings& settings, const std::string& wallTime)
{
    return settings.program + ", Log version 2.5. Log enabled at " + wallTime + "\n\n";
}

std::string GuidingBeginsText(const GuideLogSettings& settings, const std::string& wallTime)
{
    std::string text = "Guiding Begins at " + wallTime + "\n" + kProfileLine + EquipmentText(settings) +
                       MountLine(settings);
    // Guide speeds in arc-seconds per second need both a calibration and a scale: 0.5 px/s at 2.0
    // arc-sec/px prints 1.0.
    if (settings.calibration && settings.imageScale > 0.0)
        text += Printed("RA Guide Speed = %.1f a-s/s, Dec Guide Speed = %.1f a-s/s\n",
                        settings.calibration->xRate * settings.imageScale,
                        settings.calibration->yRate * settings.imageScale);
    // A maximum of zero means each command lasts until the next frame, so this line is left out.
    if (settings.maxDurationMs > 0)
        text += Printed("Max RA duration = %d, Max DEC duration = %d, DEC guide mode = Auto\n",
                        settings.maxDurationMs, settings.maxDurationMs);
    return text + kColumns;
}

std::string SessionRmsText(const SessionRms& rms, double imageScale)
{
    // Each value goes through Length, so arc-seconds appear only with a positive scale.
    return "INFO: RMS about the reference (the position held): RA " + Length(rms.referenceRa, imageScale) +
           ", DEC " + Length(rms.referenceDec, imageScale) + "\n" +
           "INFO: RMS about the mean (the spread): RA " + Length(rms.meanRa, imageScale) + ", DEC " +
           Length(rms.meanDec, imageScale) + "\n";
}

std::string GuidingEndsText(const std::string& wallTime)
{
    return "Guiding Ends at " + wallTime + "\n\n";
}

std::string FrameRowText(int frame, double elapsed, const GuideSample& sample,
                         double commandSeconds)
{
    // The sample's command and how long it stayed in force fill the duration and direction columns
    // of either kind of row.
    const AxisPulse pulse = PulseOf(sample.command, commandSeconds);
    // A lost limb gives a DROP row: the shift columns stay empty and error code 4 takes the place
    // of 0.
    if (sample.lost)
        return Printed("%d,%.3f,\"DROP\",,,,,,,%ld,%s,%ld,%s,,,,,%d,\"Limb lost: the search "
                       "reached its limit\"\n", frame, elapsed, pulse.raMs, pulse.raDirection,
                       pulse.decMs, pulse.decDirection, kLostLimbErrorCode);
    // The shifts fill both dx/dy and the raw distance columns; guide distances, AO steps, mass and
    // SNR stay empty.
    return Printed("%d,%.3f,\"Mount\",%d,%d,%d,%d,,,%ld,%s,%ld,%s,,,,,0\n", frame, elapsed,
                   sample.shiftW, sample.shiftH, sample.shiftW, sample.shiftH, pulse.raMs,
                   pulse.raDirection, pulse.decMs, pulse.decDirection);
}

std::string CalibrationSectionText(const GuideLogSettings& settings, const std::string& wallTime,
                                   const CalibrationResult& result)
{
    // The section shows the state before this calibration: no Mount figures yet, but the scale
    // that the calibration result carries.
    GuideLogSettings before = settings;
    before.calibration.reset();
    before.imageScale = result.imageScale;
    std::string text = "Calibration Begins at " + wallTime + "\n" + kProfileLine + EquipmentText(before) +
                       MountLine(before) + "Direction,Step,dx,dy,x,y,Dist\n";
    // steps is walked once in leg order East, West, North, South, and each leg takes the run of
    // steps that carry it. Steps must come grouped in that order: a step out of order ends its
    // leg's run, and any steps left over after South are never printed.
    std::size_t next = 0;
    for (CalibrationLeg leg : {CalibrationLeg::East, CalibrationLeg::West, CalibrationLeg::North,
                               CalibrationLeg::South}) {
        for (; next < result.steps.size() && result.steps[next].leg == leg; ++next) {
            const CalibrationStep& s = result.steps[next];
            text += Printed("%s,%d,%.3f,%.3f,%.3f,%.3f,%.3f\n", LegName(leg), s.step, s.dx, s.dy, s.x,
                            s.y, std::hypot(s.dx, s.dy));
        }
        // Every leg prints its completion line and angle, even with no steps; legAngles is indexed
        // by the leg's enum value.
        text += Printed("%s calibration complete. Angle = %.1f deg\n", LegName(leg),
                        result.legAngles[static_cast<std::size_t>(leg)]);
    }
    // The speeds need a positive scale: 0.5 px/s at 2.0 arc-sec/px prints 1.0.
    if (result.imageScale > 0.0)
        text += Printed("Calibration guide speeds: RA = %.1f a-s/s, Dec = %.1f a-s/s\n",
                        result.raRate * result.imageScale, result.decRate * result.imageScale);
    return text + "Calibration complete, mount = " + settings.mount + ".\n\n";
}
