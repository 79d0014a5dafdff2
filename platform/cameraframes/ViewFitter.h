#pragma once
// A camera's picture fitted to the view's frame as a webcam's is: stretched to the
// frame's width and height whatever its shape, rows bottom-up and padded to 4 bytes, each
// pixel blue, green, red. A smaller picture is spread by bilinear interpolation between
// pixel centres, a larger one averaged over the area each frame pixel covers, exactly in
// integers; a picture of the frame's size is copied.
#include "platform/cameraframes/CameraFrameTypes.h"

#include <cstdint>
#include <span>
#include <vector>

// The view's 24-bit frame: width x height pixels, each row padded to a multiple of 4 bytes.
struct ViewFrame {
    std::span<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
};

std::size_t ViewFrameStride(int width);
// True when frame's sides are 1 to kCameraLargestSide and its bytes hold a whole frame.
bool HoldsViewFrame(const ViewFrame& frame);

class CViewFitter {
public:
    // Fits picture into frame, which must hold a view frame. The weights are worked out
    // once per pair of sizes and the buffers kept, so a stream of frames of one size
    // allocates nothing.
    void Fit(const CameraPicture& picture, const ViewFrame& frame);

private:
    // Which source pixels make each frame pixel along one axis, and by how much: frame
    // pixel i takes count[i] source pixels from first[i] with the weights that follow in
    // weights, all weights of an axis summing to total.
    struct AxisWeights {
        int from = 0;
        int to = 0;
        std::uint32_t total = 1;
        std::vector<int> first;
        std::vector<int> count;
        std::vector<std::size_t> start;
        std::vector<std::uint32_t> weights;
    };
    static void Prepare(AxisWeights& axis, int from, int to);
    // One source row summed across into the frame's columns.
    void SumAcross(const CameraPicture& picture, int row, std::uint32_t* sums) const;

    AxisWeights m_columns;
    AxisWeights m_rows;
    // One frame row's worth: a source row summed across, and the weighted total of those
    // summed down. Their size goes with the frame's width only.
    std::vector<std::uint32_t> m_rowSums;
    std::vector<std::uint64_t> m_rowTotals;
};
