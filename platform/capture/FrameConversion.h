#pragma once
// A camera picture turned into a frame of the capture format: scaled to the format's
// width and height, rows bottom-up and padded to 4 bytes, each pixel blue, green, red
// (24 bits) or a little-endian 5-5-5 word (16 bits).
#include "platform/dialog/VideoTypes.h"

#include <span>

class QImage;
class QVideoFrame;

// False, with out untouched, for an empty picture, a format no driver delivers, or an
// out shorter than one frame of the format.
bool ConvertImageToFrame(const QImage& image, const BITMAPINFOHEADER& format, std::span<BYTE> out);
bool ConvertVideoFrame(const QVideoFrame& frame, const BITMAPINFOHEADER& format, std::span<BYTE> out);
