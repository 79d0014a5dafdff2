#pragma once
// A FITS file received whole in memory, read with cfitsio: 8- or 16-bit images (BITPIX 8
// or 16; BZERO 32768 for unsigned 16-bit), mono, Bayer (BAYERPAT, with XBAYROFF and
// YBAYROFF when present) or three colour planes (NAXIS3 = 3). The first row as stored is
// the picture's top, as the camera read it out.
#include "platform/cameraframes/CameraFrameTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// False, with the reason in *error and samples not to be used, for anything else: not
// FITS, cut short, another header, a size beyond the limits. cfitsio reads whole
// 2880-byte blocks, so a file that does not end on one is first copied into blocks,
// zero-filled at the end. Both buffers are kept and only grow for a larger frame.
bool ReadFitsFrame(std::span<const std::uint8_t> file, CameraSamples& samples, std::vector<std::uint8_t>& blocks,
                   std::string* error);
