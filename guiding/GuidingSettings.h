#pragma once
// How tracking's corrections reach the mount, chosen in "추적 설정" and kept in the side
// settings file: the default step (the tracker's own commands, one frame at a time) or
// the precise mode (sub-pixel errors, corrections timed from the calibrated guide rate).
#include <optional>
#include <string_view>

enum class GuidingMode { Default, Precise };

// How the control box takes axis commands: both axes run at once (an RA command and a DEC
// command each hold until STOP), or one command at a time (a new axis command replaces
// the one running). On the second kind the precise mode corrects one axis at a time.
enum class BoxKind { BothAxes, OneAtATime };

// The most frames the precise mode may average against seeing.
constexpr int kMaxAverageFrames = 30;

struct GuidingSettings {
    GuidingMode mode = GuidingMode::Default;
    // Seeing: the precise mode corrects the mean error of this many frames, 1 to 30.
    int averageFrames = 1;
    BoxKind box = BoxKind::BothAxes;

    bool operator==(const GuidingSettings&) const = default;
};

// The mode as kept in the side settings file: "default" or "precise".
std::string_view ModeToText(GuidingMode mode);
std::optional<GuidingMode> ParseMode(std::string_view text);
// The box kind as kept in the side settings file: "both-axes" or "one-at-a-time".
std::string_view BoxKindToText(BoxKind box);
std::optional<BoxKind> ParseBoxKind(std::string_view text);
// A frame count read from the file: 1 to 30, else nothing.
std::optional<int> ParseAverageFrames(std::string_view text);

// The picture's speed under each mount axis's guide command, from calibration, in pixels
// per second; 0 when not calibrated. Kept in the side settings file.
struct GuideRates {
    double ra = 0.0;
    double dec = 0.0;

    bool Known() const { return ra > 0.0 && dec > 0.0; }
};

// The picture's scale in arc-seconds per pixel, as the Sun's disc measured it in the last
// calibration; kept in the side settings file. A value read from the file: a
// number from 0.01 to 3600, else nothing.
std::optional<double> ParseImageScale(std::string_view text);
// The directions the West (RA-) and North (DEC+) guide commands move the picture, in
// degrees counter-clockwise from the columns, as the guide log's Mount line gives them;
// kept in the side settings file.
struct GuideAngles {
    double west = 0.0;
    double north = 0.0;
};
// An angle read from the file: degrees from -180 to 180, else nothing.
std::optional<double> ParseAngle(std::string_view text);
