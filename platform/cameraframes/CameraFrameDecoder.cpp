/*
 * Picks the reader for each camera frame by its format name; the FITS and raw readers both fill
 * the one kept sample buffer. A frame that was read is then mapped through the stretch table into
 * the kept 8-bit picture and fitted to the view frame. A refused frame returns at its first
 * failing check, before Show, so the view frame is written only after a whole read.
 */
#include "platform/cameraframes/CameraFrameDecoder.h"

#include "platform/cameraframes/FitsFrameReader.h"
#include "platform/cameraframes/RawFrameReader.h"

#include <cctype>

namespace {

// Writes the reason only when the caller gave a place for it, and always returns false so callers
// can write "return Fail(...)".
bool Fail(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

// A format name as the sender gave it, cut short and with only printable ASCII, fit for
// one line of text.
std::string Shown(std::string_view format)
{
    std::string shown;
    // Keeps at most the first 24 characters and turns each unprintable byte, a tab for instance,
    // into '?'. The cast to unsigned char keeps bytes above 127 valid input for isprint.
    for (const char c : format.substr(0, 24))
        shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return shown;
}

}  // namespace

// Builds the table from the default levels, so a frame decoded before any SetStretch still shows.
CCameraFrameDecoder::CCameraFrameDecoder() { FillStretchTable(m_levels, m_table); }

bool CCameraFrameDecoder::SetStretch(const StretchLevels& levels, std::string* error)
{
    // Levels are checked before anything is assigned, so refused levels leave both the levels and
    // the table as they were.
    if (std::string refused = CheckStretchLevels(levels); !refused.empty())
        return Fail(error, std::move(refused));
    // Equal levels skip the rebuild of the table.
    if (levels != m_levels) {
        m_levels = levels;
        FillStretchTable(m_levels, m_table);
    }
    return true;
}

bool CCameraFrameDecoder::Decode(std::span<const std::uint8_t> data, std::string_view format,
                                 const RawFrameShape& streamShape, const ViewFrame& frame, std::string* error)
{
    // Names must match exactly: ".FITS" is refused. streamShape is not passed on for FITS, whose
    // size comes from its header.
    if (format == kFitsFrameFormat)
        return DecodeFits(data, frame, error);
    if (format == kStreamFrameFormat)
        return DecodeRaw(data, streamShape, frame, error);
    return Fail(error, "카메라 프레임이 아닌 자료를 받았습니다 (형식 \"" + Shown(format) + "\")");
}

bool CCameraFrameDecoder::DecodeFits(std::span<const std::uint8_t> file, const ViewFrame& frame, std::string* error)
{
    // Checked before reading, so a view frame that is too small refuses the frame without spending
    // a read.
    if (!HoldsViewFrame(frame))
        return Fail(error, "화면 프레임 버퍼가 프레임 하나보다 작습니다");
    if (!ReadFitsFrame(file, m_samples, m_fitsBlocks, error))
        return false;
    Show(frame);
    return true;
}

bool CCameraFrameDecoder::DecodeRaw(std::span<const std::uint8_t> buffer, const RawFrameShape& shape,
                                    const ViewFrame& frame, std::string* error)
{
    if (!HoldsViewFrame(frame))
        return Fail(error, "화면 프레임 버퍼가 프레임 하나보다 작습니다");
    if (!ReadRawFrame(buffer, shape, m_samples, error))
        return false;
    Show(frame);
    return true;
}

void CCameraFrameDecoder::Show(const ViewFrame& frame)
{
    // m_picture keeps the camera's size, which is what PictureWidth and PictureHeight report
    // afterwards.
    MakePicture(m_samples, m_table, m_picture);
    m_fitter.Fit(m_picture, frame);
}
