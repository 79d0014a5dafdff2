#pragma once
// A camera frame's samples made into the 8-bit picture: stretched between a fixed black
// and white level, and a Bayer mosaic made colour by bilinear interpolation (each pixel
// keeps its own colour and takes the other two as the mean of its nearest neighbours of
// that colour), at the frame's full size.
#include "platform/cameraframes/CameraFrameTypes.h"

#include <array>
#include <cstdint>
#include <string>

using StretchTable = std::array<std::uint8_t, 65536>;

// Empty for levels that may be used (0 <= black < white <= 65535); otherwise the line that
// refuses them.
std::string CheckStretchLevels(const StretchLevels& levels);
// The 8-bit level of every 16-bit sample, rounded to nearest, for levels that pass the check.
void FillStretchTable(const StretchLevels& levels, StretchTable& table);

// The picture of samples as read by the frame readers. Its buffer is kept and only grows
// for a larger frame.
void MakePicture(const CameraSamples& samples, const StretchTable& table, CameraPicture& picture);
