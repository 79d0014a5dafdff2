#pragma once
// What an INDI camera's standard properties mean to the capture loop, as plain functions
// over the copies of them the client hands over: whether the device is a camera that can
// take exposures, and whether a value the operator asks for is within what it offers.
#include "indi/IndiProperty.h"

#include <optional>
#include <string>

inline constexpr const char* kCcdExposure = "CCD_EXPOSURE";
inline constexpr const char* kCcdExposureValue = "CCD_EXPOSURE_VALUE";
inline constexpr const char* kCcdGain = "CCD_GAIN";
inline constexpr const char* kCcdGainValue = "GAIN";
inline constexpr const char* kCcdUploadMode = "UPLOAD_MODE";
inline constexpr const char* kCcdImage = "CCD1";

// How far a device is from taking exposures.
enum class IndiCameraReadiness {
    Waiting,          // its properties are still coming
    NeedsConnecting,  // the driver is not connected to its camera
    NoExposure,       // connected, and still no exposure property: not a camera
    Ready,
};
IndiCameraReadiness AssessCamera(const IndiDeviceView& device, bool waitedOut);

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
