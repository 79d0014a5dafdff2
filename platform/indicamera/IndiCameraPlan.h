#pragma once
// What an INDI camera's standard properties mean to the capture loop, as plain functions
// over the copies of them the client hands over: whether the device is a camera that can
// take exposures, and whether a value the operator asks for is within what it offers.
#include "indi/IndiProperty.h"
#include "platform/cameraframes/CameraFrameTypes.h"

#include <optional>
#include <string>

inline constexpr const char* kCcdExposure = "CCD_EXPOSURE";
inline constexpr const char* kCcdExposureValue = "CCD_EXPOSURE_VALUE";
inline constexpr const char* kCcdGain = "CCD_GAIN";
inline constexpr const char* kCcdGainValue = "GAIN";
inline constexpr const char* kCcdUploadMode = "UPLOAD_MODE";
inline constexpr const char* kCcdVideoStream = "CCD_VIDEO_STREAM";
inline constexpr const char* kStreamingExposure = "STREAMING_EXPOSURE";
inline constexpr const char* kStreamingExposureValue = "STREAMING_EXPOSURE_VALUE";
inline constexpr const char* kCcdStreamFrame = "CCD_STREAM_FRAME";
inline constexpr const char* kCcdFrame = "CCD_FRAME";
inline constexpr const char* kStreamLimits = "LIMITS";
inline constexpr const char* kStreamRateLimit = "LIMITS_PREVIEW_FPS";
inline constexpr const char* kCcdBinning = "CCD_BINNING";
inline constexpr const char* kCcdBinningX = "HOR_BIN";
inline constexpr const char* kCcdBinningY = "VER_BIN";
inline constexpr const char* kCcdCfa = "CCD_CFA";
inline constexpr const char* kCcdCaptureFormat = "CCD_CAPTURE_FORMAT";

// The fewest frames a second the stream's exposure leaves room for.
inline constexpr double kFewestStreamFrames = 12.0;

// How far a device is from taking exposures.
enum class IndiCameraReadiness {
    Waiting,          // its properties are still coming
    NeedsConnecting,  // the driver is not connected to its camera
    NoExposure,       // connected, and still no exposure property: not a camera
    Ready,
};
IndiCameraReadiness AssessCamera(const IndiDeviceView& device, bool waitedOut);

// Whether the device offers a video stream.
bool OffersStream(const IndiDeviceView& device);
// The raw frames of the stream: the stream's region, which the driver counts in binned
// pixels, or else the whole frame over the binning, and the Bayer pattern of a colour camera that sends its mosaic. The
// depth is left for each frame's size to tell.
RawFrameShape StreamShape(const IndiDeviceView& device);

// A number the device offers for one element: its value and limits.
struct IndiNumberLimits {
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
};
std::optional<IndiNumberLimits> NumberOf(const IndiDeviceView& device, const std::string& property,
                                         const std::string& element);

// Empty when value may be sent for the element; else the line that refuses it, the old
// value kept. what names the setting for the operator ("노출", "게인").
std::string CheckCameraValue(const IndiDeviceView& device, const std::string& property, const std::string& element,
                             double value, const std::string& what);

// A stream frame's exposure: the one asked for, shortened so the stream keeps 12 frames a
// second, or the rate asked for where that is higher (0: the camera's own).
double StreamExposure(double exposure, double rate);

// A region of the sensor frames are taken from, in the device's pixels: binned for the
// stream's own region, unbinned for the exposures'.
struct IndiRegion {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const IndiRegion&) const = default;
};
// The property the region goes to: the stream's own region while the camera streams and
// has one, else the exposures'.
const char* RegionProperty(const IndiDeviceView& device, bool streaming);
// The region as the device last told it; none where it offers none.
std::optional<IndiRegion> RegionOf(const IndiDeviceView& device, bool streaming);
// Empty when the region may be sent; else the line that refuses it: a side out of the
// device's range, or a region reaching past the sensor's edge.
std::string CheckRegion(const IndiDeviceView& device, bool streaming, const IndiRegion& region);
IndiNumberSet RegionNumbers(const char* property, const IndiRegion& region);

// Numbers sent to the device and not answered yet, with the values they replace.
struct IndiSentNumbers {
    IndiNumberSet sent;
    IndiNumberSet previous;
    std::string what;  // the setting, for the operator
};
enum class IndiAnswer {
    Waiting,  // the device is still busy with them, or has not read them yet
    Taken,
    Refused,  // it said Alert, and kept its values
    Changed,  // it took other values than the ones sent (clamped, rounded to its steps)
};
// What the device's update of the property says of the numbers sent to it.
IndiAnswer JudgeAnswer(const IndiSentNumbers& sent, const IndiPropertyValue& update);
// The values of the elements sent, as the device holds them; empty where it lacks one.
IndiNumberSet CurrentNumbers(const IndiDeviceView& device, const IndiNumberSet& sent);
