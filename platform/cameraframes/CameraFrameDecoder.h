#pragma once
// What a camera sends, turned into the view's frame: a FITS file from an exposure or a
// raw frame of the video stream, made 8-bit between the set black and white levels,
// made colour when it is a Bayer mosaic, and fitted to the frame as a webcam's picture
// is. A frame it refuses never reaches the caller's frame: it gives one line instead.
// The buffers are kept, so a stream of frames of one size allocates nothing of ours.
#include "platform/cameraframes/CameraFrameTypes.h"
#include "platform/cameraframes/FramePicture.h"
#include "platform/cameraframes/ViewFitter.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The formats a camera names its frames by: a FITS file, or a raw frame of its stream.
inline constexpr std::string_view kFitsFrameFormat = ".fits";
inline constexpr std::string_view kStreamFrameFormat = ".stream";

class CCameraFrameDecoder {
public:
    CCameraFrameDecoder();

    // False, with the levels unchanged and the reason in *error, for levels that do not
    // pass CheckStretchLevels.
    bool SetStretch(const StretchLevels& levels, std::string* error);
    const StretchLevels& Stretch() const { return m_levels; }
    // The last decoded frame's size in the camera's pixels, before it was fitted to the view.
    int PictureWidth() const { return m_picture.width; }
    int PictureHeight() const { return m_picture.height; }

    // One frame by the format its sender names it with: kFitsFrameFormat, or
    // kStreamFrameFormat with streamShape telling its size, depth and pattern. False, with
    // frame untouched and the reason in *error, for anything that is not a frame to show.
    bool Decode(std::span<const std::uint8_t> data, std::string_view format, const RawFrameShape& streamShape,
                const ViewFrame& frame, std::string* error);
    bool DecodeFits(std::span<const std::uint8_t> file, const ViewFrame& frame, std::string* error);
    bool DecodeRaw(std::span<const std::uint8_t> buffer, const RawFrameShape& shape, const ViewFrame& frame,
                   std::string* error);

private:
    void Show(const ViewFrame& frame);

    StretchLevels m_levels;
    StretchTable m_table{};
    std::vector<std::uint8_t> m_fitsBlocks;  // a FITS file that does not end on a whole block
    CameraSamples m_samples;
    CameraPicture m_picture;
    CViewFitter m_fitter;
};
