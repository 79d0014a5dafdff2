// A camera's BLOB on its way to the view's frame. The first byte chooses the path: even,
// the rest is a FITS file; odd, the next four bytes give a stream frame's width and height
// (1 to 64), depth and Bayer pattern and the rest is its buffer. A frame is either shown
// or refused with a line, and a refused one never touches the view's frame. One decoder
// serves every input, as one serves a camera's whole stream. The view is small: fitting
// works alike at any size, and a small one leaves the run's time to the readers.
#include "platform/cameraframes/CameraFrameDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CCameraFrameDecoder decoder;
    constexpr int kWidth = 32;
    constexpr int kHeight = 24;
    static std::vector<std::uint8_t> view(ViewFrameStride(kWidth) * kHeight);
    if (size < 1)
        return 0;
    std::fill(view.begin(), view.end(), 0xCC);
    const ViewFrame frame{view, kWidth, kHeight};
    std::string error;
    bool shown = false;
    if (data[0] % 2 == 0) {
        shown = decoder.DecodeFits({data + 1, size - 1}, frame, &error);
    } else {
        if (size < 5)
            return 0;
        const RawFrameShape shape{1 + data[1] % 64, 1 + data[2] % 64, data[3] % 2 ? 16 : 8,
                                  static_cast<BayerPattern>(data[4] % 5)};
        shown = decoder.DecodeRaw({data + 5, size - 5}, shape, frame, &error);
    }
    if (!shown) {
        if (error.empty())
            std::abort();
        for (const std::uint8_t byte : view)
            if (byte != 0xCC)
                std::abort();
    }
    return 0;
}
