#include "platform/cameraframes/FitsFrameReader.h"

#include <fitsio.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

namespace {

constexpr std::size_t kFitsBlock = 2880;

bool Fail(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

// Closes the file and forgets the messages cfitsio kept about it: a refused frame is said
// in our own line.
struct FitsCloser {
    void operator()(fitsfile* file) const
    {
        int status = 0;
        fits_close_file(file, &status);
        fits_clear_errmsg();
    }
};
using FitsFile = std::unique_ptr<fitsfile, FitsCloser>;

std::string StrangeHeader(const std::string& what) { return "FITS 머리글이 이상합니다: " + what; }

// The pattern a BAYERPAT value names, cfitsio having taken off its quotes; None for a name
// that is none of the four.
BayerPattern PatternNamed(std::string_view name)
{
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (name == "RGGB")
        return BayerPattern::Rggb;
    if (name == "BGGR")
        return BayerPattern::Bggr;
    if (name == "GRBG")
        return BayerPattern::Grbg;
    if (name == "GBRG")
        return BayerPattern::Gbrg;
    return BayerPattern::None;
}

// An offset of the mosaic shifts its pattern by one column or row when it is odd.
BayerPattern Shifted(BayerPattern pattern, long columns, long rows)
{
    const bool byColumn = columns % 2 != 0;
    const bool byRow = rows % 2 != 0;
    switch (pattern) {
    case BayerPattern::Rggb:
        return byColumn ? (byRow ? BayerPattern::Bggr : BayerPattern::Grbg) : (byRow ? BayerPattern::Gbrg : pattern);
    case BayerPattern::Bggr:
        return byColumn ? (byRow ? BayerPattern::Rggb : BayerPattern::Gbrg) : (byRow ? BayerPattern::Grbg : pattern);
    case BayerPattern::Grbg:
        return byColumn ? (byRow ? BayerPattern::Gbrg : BayerPattern::Rggb) : (byRow ? BayerPattern::Bggr : pattern);
    case BayerPattern::Gbrg:
        return byColumn ? (byRow ? BayerPattern::Grbg : BayerPattern::Bggr) : (byRow ? BayerPattern::Rggb : pattern);
    case BayerPattern::None:
        break;
    }
    return pattern;
}

// An integer keyword's value, or 0 when the header does not have it.
long OptionalInteger(fitsfile* file, const char* name, int* status)
{
    long value = 0;
    fits_read_key_lng(file, name, &value, nullptr, status);
    if (*status == KEY_NO_EXIST) {
        *status = 0;
        return 0;
    }
    return value;
}

// The header's Bayer pattern, None when it names none; false with the reason when it
// names one that is not a pattern.
bool ReadBayerPattern(fitsfile* file, BayerPattern* pattern, std::string* error)
{
    int status = 0;
    char value[FLEN_VALUE] = {};
    fits_read_key_str(file, "BAYERPAT", value, nullptr, &status);
    if (status == KEY_NO_EXIST) {
        *pattern = BayerPattern::None;
        return true;
    }
    const BayerPattern named = status == 0 ? PatternNamed(value) : BayerPattern::None;
    if (named == BayerPattern::None) {
        std::string shown;
        for (const char* c = value; *c && shown.size() < 16; ++c)
            shown += std::isprint(static_cast<unsigned char>(*c)) ? *c : '?';
        return Fail(error, StrangeHeader("BAYERPAT = '" + shown + "'"));
    }
    const long columns = OptionalInteger(file, "XBAYROFF", &status);
    const long rows = OptionalInteger(file, "YBAYROFF", &status);
    if (status != 0)
        return Fail(error, StrangeHeader("XBAYROFF 또는 YBAYROFF가 정수가 아닙니다"));
    *pattern = Shifted(named, columns, rows);
    return true;
}

}  // namespace

bool ReadFitsFrame(std::span<const std::uint8_t> file, CameraSamples& samples, std::vector<std::uint8_t>& blocks,
                   std::string* error)
{
    std::span<const std::uint8_t> whole = file;
    if (file.size() % kFitsBlock != 0) {
        blocks.resize((file.size() / kFitsBlock + 1) * kFitsBlock);
        std::copy(file.begin(), file.end(), blocks.begin());
        std::fill(blocks.begin() + static_cast<std::ptrdiff_t>(file.size()), blocks.end(), 0);
        whole = blocks;
    }
    // Opened read-only: cfitsio never writes through the pointer it is handed.
    void* memory = const_cast<std::uint8_t*>(whole.data());
    std::size_t size = whole.size();
    fitsfile* opened = nullptr;
    int status = 0;
    if (fits_open_memfile(&opened, "frame.fits", READONLY, &memory, &size, 0, nullptr, &status) != 0) {
        fits_clear_errmsg();
        return Fail(error, "FITS 파일로 읽을 수 없는 카메라 프레임입니다");
    }
    const FitsFile fits(opened);

    int bitpix = 0;
    int naxis = 0;
    LONGLONG naxes[3] = {0, 0, 0};
    if (fits_get_img_paramll(opened, 3, &bitpix, &naxis, naxes, &status) != 0)
        return Fail(error, StrangeHeader("영상 크기를 읽을 수 없습니다"));
    if (naxis != 2 && naxis != 3)
        return Fail(error, StrangeHeader("NAXIS = " + std::to_string(naxis) + " (2 또는 3이어야 합니다)"));
    if (naxis == 3 && naxes[2] != 3)
        return Fail(error, StrangeHeader("NAXIS3 = " + std::to_string(naxes[2]) + " (컬러는 3이어야 합니다)"));
    if (bitpix != BYTE_IMG && bitpix != SHORT_IMG)
        return Fail(error, StrangeHeader("BITPIX = " + std::to_string(bitpix) + " (8 또는 16이어야 합니다)"));
    const int planes = naxis == 3 ? 3 : 1;
    const int bytesPerSample = bitpix / 8;
    if (std::string refused = CheckFrameSize(naxes[0], naxes[1], planes, bytesPerSample); !refused.empty())
        return Fail(error, std::move(refused));

    BayerPattern bayer = BayerPattern::None;
    if (planes == 1 && !ReadBayerPattern(opened, &bayer, error))
        return false;
    if (bayer != BayerPattern::None && (naxes[0] < 2 || naxes[1] < 2))
        return Fail(error, "베이어 프레임은 2 x 2 픽셀 이상이어야 합니다");

    LONGLONG headerStart = 0;
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    fits_get_hduaddrll(opened, &headerStart, &dataStart, &dataEnd, &status);
    const std::size_t count = static_cast<std::size_t>(naxes[0]) * static_cast<std::size_t>(naxes[1]) * planes;
    const std::size_t needed = static_cast<std::size_t>(dataStart) + count * bytesPerSample;
    if (status != 0 || needed > file.size())
        return Fail(error, "FITS 파일이 잘렸습니다: " + std::to_string(needed) + "바이트 중 " +
                               std::to_string(file.size()) + "바이트만 받았습니다");

    std::vector<std::uint16_t>& values = samples.values;
    values.resize(count);
    LONGLONG first[3] = {1, 1, 1};
    int anyNull = 0;
    fits_read_pixll(opened, TUSHORT, first, static_cast<LONGLONG>(count), nullptr, values.data(), &anyNull, &status);
    // Signed 16-bit frames without BZERO: samples below 0 are taken as 0.
    if (status == NUM_OVERFLOW)
        status = 0;
    if (status != 0)
        return Fail(error, "FITS 파일의 픽셀을 읽을 수 없습니다");
    // An 8-bit frame's levels onto the 16-bit scale; a BSCALE that took them past 255
    // leaves them white.
    if (bitpix == BYTE_IMG)
        for (std::uint16_t& value : values)
            value = static_cast<std::uint16_t>(std::min<unsigned>(value, 255) * 257);
    samples.width = static_cast<int>(naxes[0]);
    samples.height = static_cast<int>(naxes[1]);
    samples.planes = planes;
    samples.bayer = bayer;
    return true;
}
