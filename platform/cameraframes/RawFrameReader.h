#pragma once
// A raw frame of a camera's video stream, whose size, depth and Bayer pattern the device
// tells apart from the buffer: 8-bit samples, or 16-bit little-endian ones.
#include "platform/cameraframes/CameraFrameTypes.h"

#include <cstdint>
#include <span>
#include <string>

// False, with the reason in *error and samples not to be used, for a shape beyond the
// limits or a buffer that is not exactly one frame of that shape.
bool ReadRawFrame(std::span<const std::uint8_t> buffer, const RawFrameShape& shape, CameraSamples& samples,
                  std::string* error);
