// Reading and fitting one replayed SER frame into the view's 320 x 240, for colour frames
// from 1024 x 1024 to the largest replay takes (8192 x 8192, 192 MiB as stored), from a
// sparse file in the page cache. Reports the time per frame and the process's peak
// resident memory after the run: the frame as stored plus two view frames, with no
// whole-picture copy.
#include "platform/capture/CaptureDriver.h"
#include "platform/capture/SerFrameSource.h"
#include "recording/SerFormat.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

std::string WriteSparseSer(const QTemporaryDir& dir, int side)
{
    SerHeader header;
    header.colourId = kSerBgr;
    header.width = header.height = side;
    header.frameCount = 1;
    const std::string path = dir.filePath(QStringLiteral("bench.ser")).toStdString();
    const auto bytes = EncodeSerHeader(header);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::filesystem::resize_file(path, kSerHeaderBytes + SerFrameBytes(header));
    return path;
}

double PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReplayFrame(benchmark::State& state)
{
    QTemporaryDir dir;
    CSerFrameSource source;
    std::string error;
    if (!source.Open(WriteSparseSer(dir, static_cast<int>(state.range(0))), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const BITMAPINFOHEADER view = MakeFrameFormat({320, 240, 24});
    std::vector<BYTE> frame(FrameBytes(view));
    for (auto _ : state) {
        source.ReadFrame(0, view, frame, &error);
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["peak_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_ReplayFrame)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
