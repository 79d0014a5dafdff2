/*
 * Fit has Prepare build one weight table per axis, rebuilt only when that axis's sizes change. For
 * each frame row, SumAcross sums every source row it uses across into frame columns, and those
 * sums are accumulated with the row weights. Each total is divided, with rounding, by the product
 * of both axes' totals. Rows are written bottom-up in blue, green, red order, with their padding
 * zeroed. SumAcross reads m_columns, so Prepare must run on it first.
 */
#include "platform/cameraframes/ViewFitter.h"

#include <algorithm>
#include <cstring>

// Three bytes a pixel, rounded up to a multiple of 4; for example, width 5 gives 15 bytes, padded
// to 16.
std::size_t ViewFrameStride(int width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3}; }

bool HoldsViewFrame(const ViewFrame& frame)
{
    auto sideFits = [](int side) { return side >= 1 && side <= kCameraLargestSide; };
    return sideFits(frame.width) && sideFits(frame.height) &&
           frame.bytes.size() >= ViewFrameStride(frame.width) * static_cast<std::size_t>(frame.height);
}

void CViewFitter::Prepare(AxisWeights& axis, int from, int to)
{
    // The tables are kept while both sizes match the last call's.
    if (axis.from == from && axis.to == to)
        return;
    axis.from = from;
    axis.to = to;
    axis.first.assign(to, 0);
    axis.count.assign(to, 0);
    axis.start.assign(to, 0);
    axis.weights.clear();
    // The first weight for pixel i records its first source and where its weights begin. Later
    // weights for i must be for consecutive sources, because SumAcross reads them as first[i] + k.
    // Looping over i outermost keeps each pixel's weights contiguous.
    auto add = [&axis](int i, int source, std::uint32_t weight) {
        if (axis.count[i] == 0) {
            axis.first[i] = source;
            axis.start[i] = axis.weights.size();
        }
        ++axis.count[i];
        axis.weights.push_back(weight);
    };
    // Equal sizes give each pixel one weight of 1 from the same source, so the division copies
    // exactly.
    if (from == to) {
        axis.total = 1;
        for (int i = 0; i < to; ++i)
            add(i, i, 1);
    } else if (from > to) {
        // Frame pixel i covers [i * from, (i + 1) * from) and source pixel j covers
        // [j * to, (j + 1) * to), both in units of 1 / to of a source pixel.
        axis.total = static_cast<std::uint32_t>(from);
        // Example, from 5 to 2 (total 5): pixel 0 covers [0, 5) and takes sources 0, 1 and 2 with
        // weights 2, 2 and 1. Pixel 1 covers [5, 10) and takes sources 2, 3 and 4 with weights 1,
        // 2 and 2.
        for (int i = 0; i < to; ++i) {
            const long long begin = static_cast<long long>(i) * from;
            const long long end = begin + from;
            for (long long j = begin / to; j * to < end; ++j) {
                const long long overlap = std::min(end, (j + 1) * to) - std::max(begin, j * to);
                add(i, static_cast<int>(j), static_cast<std::uint32_t>(overlap));
            }
        }
    } else {
        // Frame pixel i's centre falls at ((2i + 1) * from - to) / (2 * to) in source
        // pixels; before the first centre and after the last the edge pixel holds.
        axis.total = 2 * static_cast<std::uint32_t>(to);
        for (int i = 0; i < to; ++i) {
            // The position is measured in units of 1 / (2 x to) of a source pixel. Example, from 2
            // to 4 (total 8): pixel 0 is at -2 and takes all of source 0. Pixel 1 is at 2, giving
            // weights 6 and 2 on sources 0 and 1. Pixel 2 is at 6, giving weights 2 and 6. Pixel 3
            // is at 10, where left is 1 = from - 1, so it takes all of source 1.
            const long long position = (2LL * i + 1) * from - to;
            if (position <= 0) {
                add(i, 0, axis.total);
                continue;
            }
            const int left = static_cast<int>(position / (2LL * to));
            const auto right = static_cast<std::uint32_t>(position % (2LL * to));
            // A position at or beyond the last centre clamps, so left + 1 never passes the last
            // source pixel.
            if (left >= from - 1) {
                add(i, from - 1, axis.total);
                continue;
            }
            add(i, left, axis.total - right);
            add(i, left + 1, right);
        }
    }
}

void CViewFitter::SumAcross(const CameraPicture& picture, int row, std::uint32_t* sums) const
{
    const int channels = picture.channels;
    // Picture rows are unpadded, width x channels bytes each.
    const std::uint8_t* source = picture.pixels.data() + static_cast<std::size_t>(row) * picture.width * channels;
    for (int x = 0; x < m_columns.to; ++x) {
        const std::uint32_t* weight = m_columns.weights.data() + m_columns.start[x];
        const std::uint8_t* pixel = source + static_cast<std::size_t>(m_columns.first[x]) * channels;
        for (int c = 0; c < channels; ++c) {
            std::uint32_t sum = 0;
            for (int k = 0; k < m_columns.count[x]; ++k)
                sum += weight[k] * pixel[k * channels + c];
            // Each sum is at most 255 times the columns' total.
            sums[x * channels + c] = sum;
        }
    }
}

void CViewFitter::Fit(const CameraPicture& picture, const ViewFrame& frame)
{
    Prepare(m_columns, picture.width, frame.width);
    Prepare(m_rows, picture.height, frame.height);
    const int channels = picture.channels;
    const std::size_t rowLength = static_cast<std::size_t>(frame.width) * channels;
    m_rowSums.resize(rowLength);
    m_rowTotals.resize(rowLength);

    // Each frame row from the source rows it covers, each summed across into frame
    // columns (at most 255 * the columns' total), then down; written bottom-up.
    const std::uint64_t total = static_cast<std::uint64_t>(m_columns.total) * m_rows.total;
    const std::size_t stride = ViewFrameStride(frame.width);
    for (int y = 0; y < frame.height; ++y) {
        std::fill(m_rowTotals.begin(), m_rowTotals.end(), 0);
        const std::uint32_t* weight = m_rows.weights.data() + m_rows.start[y];
        for (int k = 0; k < m_rows.count[y]; ++k) {
            // A source row is summed across again for every frame row that uses it.
            SumAcross(picture, m_rows.first[y] + k, m_rowSums.data());
            for (std::size_t i = 0; i < rowLength; ++i)
                m_rowTotals[i] += static_cast<std::uint64_t>(weight[k]) * m_rowSums[i];
        }
        // Frame row y goes to buffer row height - 1 - y.
        std::uint8_t* out = frame.bytes.data() + static_cast<std::size_t>(frame.height - 1 - y) * stride;
        for (int x = 0; x < frame.width; ++x) {
            std::uint8_t rgb[3] = {0, 0, 0};
            // Rounds to nearest by adding half the divisor.
            for (int c = 0; c < channels; ++c)
                rgb[c] = static_cast<std::uint8_t>((m_rowTotals[x * channels + c] + total / 2) / total);
            if (channels == 1)
                rgb[1] = rgb[2] = rgb[0];
            out[3 * x] = rgb[2];
            out[3 * x + 1] = rgb[1];
            out[3 * x + 2] = rgb[0];
        }
        // Zeroes the bytes that pad the row to the stride.
        std::memset(out + 3 * static_cast<std::size_t>(frame.width), 0, stride - 3 * static_cast<std::size_t>(frame.width));
    }
}
