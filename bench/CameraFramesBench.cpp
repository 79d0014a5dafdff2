// A camera's frame to the view's 320 x 240 frame: a 4096 x 4096 16-bit Bayer FITS file
// (cfitsio's read, the bilinear mosaic, the stretch, the fit), the same as 16-bit mono,
// and raw stream frames of the sizes cameras stream at. Counts our allocations per frame
// (a replaced global operator new) and the heap in use after the run against after the
// first frame (cfitsio's own blocks for each file it opens are taken and given back
// through malloc, which the counter does not see), and the process's peak resident memory.
// Last, the INDI camera's decoder: the same FITS files handed to its thread as BLOBs come,
// one after another, to the frame handed over.
#include "bench/AllocationCounter.h"
#include "platform/cameraframes/CameraFrameDecoder.h"
#include "platform/indicamera/IndiFrameDecoder.h"
#include "tests/cameraframes/FitsBuilder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;

// A limb-darkened Sun filling most of a side x side frame, 16-bit levels, through an RGGB
// mosaic when bayer: red brightest, blue dimmest.
std::vector<std::uint16_t> SunSamples(int side, bool bayer)
{
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(side) * side);
    const double centre = side / 2.0;
    const double radius = side * 0.4;
    const double colour[4] = {1.0, 0.8, 0.8, 0.5};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double r = std::hypot(x - centre, y - centre) / radius;
            const double level = r < 1.0 ? 0.35 + 0.65 * std::sqrt(1.0 - r * r) : 0.03;
            const double tint = bayer ? colour[(y & 1) * 2 + (x & 1)] : 1.0;
            samples[static_cast<std::size_t>(y) * side + x] = static_cast<std::uint16_t>(level * tint * 60000.0);
        }
    return samples;
}

double HeapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1024.0;
}

double PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

template <typename DecodeOne>
void RunFrames(benchmark::State& state, DecodeOne decodeOne)
{
    std::vector<std::uint8_t> view(ViewFrameStride(kViewWidth) * kViewHeight);
    const ViewFrame frame{view, kViewWidth, kViewHeight};
    std::string error;
    if (!decodeOne(frame, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double heapBefore = HeapInUseKiB();
    const std::size_t allocationsBefore = AllocationCount();
    for (auto _ : state) {
        decodeOne(frame, &error);
        benchmark::DoNotOptimize(view.data());
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(AllocationCount() - allocationsBefore) / static_cast<double>(state.iterations()));
    state.counters["heap_growth_KiB"] = HeapInUseKiB() - heapBefore;
    state.counters["peak_MiB"] = PeakResidentMiB();
}

void BM_FitsToView(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const bool bayer = state.range(1) != 0;
    const std::vector<std::uint8_t> file =
        ImageFits(16, {side, side}, SunSamples(side, bayer),
                  bayer ? std::vector<FitsCard>{{"BAYERPAT", "'RGGB'"}} : std::vector<FitsCard>{});
    CCameraFrameDecoder decoder;
    RunFrames(state, [&](const ViewFrame& frame, std::string* error) { return decoder.DecodeFits(file, frame, error); });
}
BENCHMARK(BM_FitsToView)
    ->ArgNames({"side", "bayer"})
    ->Args({4096, 1})
    ->Args({4096, 0})
    ->Args({1024, 1})
    ->Unit(benchmark::kMillisecond);

void BM_StreamToView(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int bits = static_cast<int>(state.range(2));
    const std::vector<std::uint16_t> sun = SunSamples(std::max(width, height), true);
    std::vector<std::uint8_t> buffer;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint16_t level = sun[static_cast<std::size_t>(y) * std::max(width, height) + x];
            if (bits == 8) {
                buffer.push_back(static_cast<std::uint8_t>(level >> 8));
            } else {
                buffer.push_back(static_cast<std::uint8_t>(level & 0xFF));
                buffer.push_back(static_cast<std::uint8_t>(level >> 8));
            }
        }
    const RawFrameShape shape{width, height, bits, BayerPattern::Rggb};
    CCameraFrameDecoder decoder;
    RunFrames(state,
              [&](const ViewFrame& frame, std::string* error) { return decoder.DecodeRaw(buffer, shape, frame, error); });
}
BENCHMARK(BM_StreamToView)
    ->ArgNames({"width", "height", "bits"})
    ->Args({1920, 1080, 8})
    ->Args({1920, 1080, 16})
    ->Args({640, 480, 8})
    ->Unit(benchmark::kMillisecond);

// A BLOB submitted as the client library's thread does, decoded on the decoder's thread and
// handed over: the copy into the decoder's slot, the decode, the hand-over of the two view
// frames. Wall time, the decoding being on another thread.
void BM_IndiBlobToView(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> file =
        ImageFits(16, {side, side}, SunSamples(side, true), std::vector<FitsCard>{{"BAYERPAT", "'RGGB'"}});
    CIndiFrameDecoder decoder;
    std::vector<std::uint8_t> shown(ViewFrameStride(kIndiViewWidth) * kIndiViewHeight);
    const auto oneFrame = [&] {
        decoder.Submit(file, ".fits");
        while (decoder.Done() < decoder.Submitted())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return decoder.HandOver([&](std::span<const std::uint8_t> frame) {
            std::copy(frame.begin(), frame.end(), shown.begin());
        });
    };
    // Two frames first: the slot and the decoder's own BLOB buffer change places each frame,
    // and each is sized once.
    if (!oneFrame() || !oneFrame()) {
        state.SkipWithError("the FITS file gave no frame");
        return;
    }
    const double heapBefore = HeapInUseKiB();
    const std::size_t allocationsBefore = AllocationCount();
    for (auto _ : state) {
        oneFrame();
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(AllocationCount() - allocationsBefore) / static_cast<double>(state.iterations()));
    state.counters["heap_growth_KiB"] = HeapInUseKiB() - heapBefore;
    state.counters["peak_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_IndiBlobToView)
    ->ArgNames({"side"})
    ->Arg(4096)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
