#pragma once
// A FITS file received whole in memory, read with cfitsio: 8- or 16-bit images (BITPIX 8
// or 16; BZERO 32768 for unsigned 16-bit), mono, Bayer (BAYERPAT, with XBAYROFF and
// YBAYROFF when present) or three colour planes (NAXIS3 = 3). The first row as stored is
// the picture's top, as the camera read it out.
#include "platform/cameraframes/CameraFrameTypes.h"

#include <cstdint>
#include <span>
#include <string>

// False, with the reason in *error and samples not to be used, for anything else: not
// FITS, cut short, another header, a size beyond the limits. The samples' buffer is kept
// and only grows for a larger frame.
bool ReadFitsFrame(std::span<const std::uint8_t> file, CameraSamples& samples, std::string* error);
