#pragma once
// veskora.ini, the side settings file beside veskora.inf: what a real telescope needs kept
// beyond the 21 bytes. Every key of the file is read and written here alone, through
// QSettings in INI format, so the file keeps the format and keys it has always had; the
// keys of other versions are left as they are. veskora.inf never changes format.
#include "guiding/GuidingDirections.h"
#include "guiding/GuidingSettings.h"

#include <map>
#include <optional>
#include <string>

inline constexpr char kSideSettingsFileName[] = "veskora.ini";

// One group of keys as read: its value, which is the default where the keys are missing
// or damaged, and whether they were damaged.
template <typename T>
struct SideGroup {
    T value{};
    bool damaged = false;
};

// A window's frame position and inside size, as "x,y,width,height".
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowPlace&) const = default;
};

// Where motions go: the control box (the default) or an INDI mount.
enum class MotionTargetKind { Box, Indi };
enum class MountRate { Guide, Centring };
struct MotionTargetSettings {
    MotionTargetKind kind = MotionTargetKind::Box;
    std::string indiTarget;  // "HOST:PORT/DEVICE" as the operator wrote it
    MountRate rate = MountRate::Guide;

    bool operator==(const MotionTargetSettings&) const = default;
};

// The levels of a camera's 16-bit samples that show as black and as white, 0 <= black <
// white <= 65535; the defaults show an 8-bit camera's levels as they are.
struct CameraLevels {
    int black = 0;
    int white = 65535;

    bool operator==(const CameraLevels&) const = default;
};

struct SideSettings {
    // What veskora.ini is when it is there but not a regular file ("a FIFO", "a
    // directory", ...): QSettings would open it and wait on it, so it is passed by, every
    // group reads as unset and nothing is written. Empty when missing or regular.
    std::string obstacle;
    // camera/id: the camera chosen in "화면설정"; empty for the first.
    std::string cameraId;
    // guiding/directions. A file QSettings cannot parse counts as damaged directions,
    // the first thing the panel reads, and leaves every guiding group at its default.
    SideGroup<GuidingDirections> directions;
    // guiding/mode, guiding/average and guiding/box; all three the defaults when one is
    // damaged.
    SideGroup<GuidingSettings> tracking;
    // guiding/raRate and guiding/decRate: both, or unknown.
    SideGroup<GuideRates> rates;
    // guiding/westAngle and guiding/northAngle: both, or none.
    SideGroup<std::optional<GuideAngles>> angles;
    // guiding/imageScale in arc-seconds per pixel; 0 when unknown.
    SideGroup<double> imageScale;
    // motion/target ("box" or "indi"), motion/indi and motion/rate ("guide" or
    // "centring"); all three the defaults when one is damaged.
    SideGroup<MotionTargetSettings> motionTarget;
    // camera/black and camera/white: the levels an astronomy camera's frames are stretched
    // between; both, or the defaults.
    SideGroup<CameraLevels> cameraLevels;
    // ports/COMn: the identity of the device last opened as that name.
    std::map<std::string, std::string> ports;
    // windows/<name>; a damaged place is left out, as if none were kept.
    std::map<std::string, WindowPlace> windows;
};

SideSettings LoadSideSettings();

// One group each; nothing is written when the file is not a regular file.
void SaveCamera(const std::string& id);
void SaveCameraLevels(const CameraLevels& levels);
void SaveDirections(const GuidingDirections& directions);
void SaveTrackingSettings(const GuidingSettings& settings);
void SaveGuideRates(const GuideRates& rates);
void SaveGuideAngles(const GuideAngles& angles);
void SaveImageScale(double arcsecondsPerPixel);
void SaveMotionTarget(const MotionTargetSettings& target);
// Written only when it changes, so that a connect does not rewrite the file each time.
void SavePort(const std::string& name, const std::string& identity);
void SaveWindowPlace(const std::string& name, const WindowPlace& place);
