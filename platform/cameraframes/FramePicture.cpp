/*
 * Turns read samples into the 8-bit picture. CheckStretchLevels approves the levels,
 * FillStretchTable then maps every 16-bit level to 8 bits once, and MakePicture looks every sample
 * up in that table, so the table must be filled before MakePicture. Mono samples give one channel,
 * three planes are interleaved into red, green and blue, and a mosaic goes through Demosaic.
 * Demosaic takes the unchecked InterpolateInside for interior pixels and the bounds-checked
 * InterpolateAnywhere on the border rows and columns.
 */
#include "platform/cameraframes/FramePicture.h"

namespace {

enum Colour { Red = 0, Green = 1, Blue = 2 };

// The colours of a mosaic's 2 x 2 cell, read row by row.
using BayerCell = std::array<Colour, 4>;

// Rggb and None both fall through to the last return, which puts red at the cell's top left.
BayerCell CellOf(BayerPattern pattern)
{
    switch (pattern) {
    case BayerPattern::Bggr: return {Blue, Green, Green, Red};
    case BayerPattern::Grbg: return {Green, Red, Blue, Green};
    case BayerPattern::Gbrg: return {Green, Blue, Red, Green};
    case BayerPattern::Rggb:
    case BayerPattern::None: break;
    }
    return {Red, Green, Green, Blue};
}

// The index is the row's parity times two plus the column's parity; for example x = 3, y = 2 gives
// index 1, the cell's top-right colour.
Colour ColourAt(const BayerCell& cell, int x, int y) { return cell[(y & 1) * 2 + (x & 1)]; }

// Rounds to nearest with halves going up, so Mean(5, 2) is (5 + 1) / 2 = 3. Count must not be
// zero.
int Mean(unsigned sum, unsigned count) { return static_cast<int>((sum + count / 2) / count); }

// Any pixel, at the frame's edge too: the other colours from the neighbours inside the
// frame. Frames are at least 2 x 2, so every colour has one.
void InterpolateAnywhere(const CameraSamples& mosaic, const BayerCell& cell, int x, int y, int rgb[3])
{
    unsigned sums[3] = {0, 0, 0};
    unsigned counts[3] = {0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            // Skips neighbours outside the frame and the pixel itself. The pixel's own colour is
            // set from its own value afterwards anyway.
            if (nx < 0 || ny < 0 || nx >= mosaic.width || ny >= mosaic.height || (dx == 0 && dy == 0))
                continue;
            const Colour colour = ColourAt(cell, nx, ny);
            sums[colour] += mosaic.values[static_cast<std::size_t>(ny) * mosaic.width + nx];
            ++counts[colour];
        }
    for (int c = 0; c < 3; ++c)
        rgb[c] = counts[c] ? Mean(sums[c], counts[c]) : 0;
    // Overwrites whatever mean its own colour got from the neighbours, because the pixel keeps its
    // measured value.
    rgb[ColourAt(cell, x, y)] = mosaic.values[static_cast<std::size_t>(y) * mosaic.width + x];
}

// A pixel with all eight neighbours inside the frame: the same means, without the checks.
void InterpolateInside(const std::uint16_t* at, std::size_t stride, Colour own, Colour across, int rgb[3])
{
    // Widened to unsigned so that the sum of four 16-bit samples, up to 4 x 65535, cannot wrap.
    const unsigned left = at[-1];
    const unsigned right = at[1];
    const unsigned up = at[-static_cast<std::ptrdiff_t>(stride)];
    const unsigned down = at[stride];
    rgb[own] = *at;
    // For a green pixel, across is the colour at x + 1, which is this row's non-green colour. Red
    // + Blue - across picks the other of the two, since Red is 0 and Blue is 2; for example,
    // across = Red gives Blue.
    if (own == Green) {
        // Its row's neighbours are of the colour across the row, its column's of the third.
        rgb[across] = Mean(left + right, 2);
        rgb[Red + Blue - across] = Mean(up + down, 2);
    } else {
        // A red or blue pixel has green at its four sides and the opposite colour at its four
        // diagonal corners.
        const unsigned corners = at[-static_cast<std::ptrdiff_t>(stride) - 1] +
                                 at[-static_cast<std::ptrdiff_t>(stride) + 1] + at[stride - 1] + at[stride + 1];
        rgb[Green] = Mean(left + right + up + down, 4);
        rgb[Red + Blue - own] = Mean(corners, 4);
    }
}

// Writes width x height x 3 bytes in red, green, blue order, each passed through the table, so out
// must have room for all of them.
void Demosaic(const CameraSamples& mosaic, const StretchTable& table, std::uint8_t* out)
{
    const BayerCell cell = CellOf(mosaic.bayer);
    const int width = mosaic.width;
    const int height = mosaic.height;
    const std::size_t stride = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        // The first and last rows and columns lack some neighbours, so they take the checked path.
        const bool edgeRow = y == 0 || y == height - 1;
        const std::uint16_t* row = mosaic.values.data() + y * stride;
        for (int x = 0; x < width; ++x) {
            int rgb[3];
            if (edgeRow || x == 0 || x == width - 1)
                InterpolateAnywhere(mosaic, cell, x, y, rgb);
            else
                InterpolateInside(row + x, stride, ColourAt(cell, x, y), ColourAt(cell, x + 1, y), rgb);
            *out++ = table[rgb[Red]];
            *out++ = table[rgb[Green]];
            *out++ = table[rgb[Blue]];
        }
    }
}

}  // namespace

// An empty answer means the levels are accepted. Otherwise the message names both levels and the
// range they must keep.
std::string CheckStretchLevels(const StretchLevels& levels)
{
    if (levels.black < 0 || levels.white > 65535 || levels.black >= levels.white)
        return "검은점과 흰점이 이상합니다: " + std::to_string(levels.black) + ", " + std::to_string(levels.white) +
               " (0 <= 검은점 < 흰점 <= 65535)";
    return {};
}

// Black and below map to 0, white and above map to 255. Between them, (d * 510 + span) / (2 *
// span) is d * 255 / span rounded to nearest. For black 1000 and white 3000, level 2000 gives
// (510000 + 2000) / 4000 = 128. The span is non-zero only for levels that pass the check.
void FillStretchTable(const StretchLevels& levels, StretchTable& table)
{
    const unsigned span = static_cast<unsigned>(levels.white - levels.black);
    for (int level = 0; level < 65536; ++level) {
        if (level <= levels.black)
            table[level] = 0;
        else if (level >= levels.white)
            table[level] = 255;
        else
            table[level] = static_cast<std::uint8_t>((static_cast<unsigned>(level - levels.black) * 510 + span) /
                                                     (2 * span));
    }
}

// Mono means one plane with no Bayer pattern. Three planes are interleaved. Anything else is
// treated as a mosaic.
void MakePicture(const CameraSamples& samples, const StretchTable& table, CameraPicture& picture)
{
    const std::size_t count = static_cast<std::size_t>(samples.width) * static_cast<std::size_t>(samples.height);
    const bool mono = samples.planes == 1 && samples.bayer == BayerPattern::None;
    picture.width = samples.width;
    picture.height = samples.height;
    picture.channels = mono ? 1 : 3;
    // The picture holds count x channels bytes, with rows unpadded.
    picture.pixels.resize(count * picture.channels);
    std::uint8_t* out = picture.pixels.data();
    const std::uint16_t* values = samples.values.data();
    if (mono) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = table[values[i]];
    } else if (samples.planes == 3) {
        for (std::size_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c)
                out[3 * i + c] = table[values[c * count + i]];
    } else {
        Demosaic(samples, table, out);
    }
}
