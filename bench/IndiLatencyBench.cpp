// BLOB to mount: from an INDI camera's frame BLOB handed to its decoder, as the client
// library hands each one it receives, to the correction sent on the INDI mount's motion
// property, through the decoding thread, the real panel (`CVeskoraDlg`, offscreen, --indi)
// and its guiding session, against a real indiserver running Debian's telescope simulator;
// and on to the server's echo of that property, seen by a second client. Median and 99th
// percentile over 1,000 tracked frames, for a raw stream frame and for a FITS exposure.
#include "app/VeskoraDlg.h"
#include "bench/LimbFrames.h"
#include "indi/IndiTarget.h"
#include "mount/IndiMotionPlan.h"
#include "platform/dialog/MessageBox.h"
#include "platform/indicamera/IndiFrameDecoder.h"
#include "resources/Resource.h"
#include "tests/cameraframes/FitsBuilder.h"
#include "tests/indi/IndiProbe.h"
#include "tests/indi/IndiTestServer.h"
#include "tracking/FrameHandler.h"
#include "tracking/TrackingStore.h"
#include "tracking/WebCam.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMount = "Telescope Simulator";
// A camera frame twice the view's size each way, so the fit halves it: the Sun lands where
// the webcam row's does, centred at (160, 120) with a radius of 90 view pixels.
constexpr int kCameraWidth = 2 * kIndiViewWidth;
constexpr int kCameraHeight = 2 * kIndiViewHeight;

// The webcam row's limb-darkened Sun as a mono 8-bit camera would see it.
std::vector<std::uint16_t> SunSamples()
{
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(kCameraWidth) * kCameraHeight);
    const double cx = kCameraWidth / 2.0, cy = kCameraHeight / 2.0, radius = 180.0;
    for (int y = 0; y < kCameraHeight; ++y)
        for (int x = 0; x < kCameraWidth; ++x) {
            const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
            samples[static_cast<std::size_t>(y) * kCameraWidth + x] =
                static_cast<std::uint16_t>(d2 < 1.0 ? 215 - 75 * d2 : 18);
        }
    return samples;
}

// Argument 0: a raw 8-bit frame of the video stream; 1: a FITS file from an exposure, its
// samples on the 16-bit scale.
std::vector<std::uint8_t> SunBlob(bool fits)
{
    std::vector<std::uint16_t> samples = SunSamples();
    if (fits) {
        for (std::uint16_t& sample : samples)
            sample = static_cast<std::uint16_t>(sample * 257);
        return ImageFits(16, {kCameraWidth, kCameraHeight}, samples);
    }
    return {samples.begin(), samples.end()};
}

// The decoded view frame, copied out as the capture window copies a driver's frame.
bool TakeViewFrame(CIndiFrameDecoder& decoder, FrameBytes& frame, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        if (decoder.HandOver([&](std::span<const std::uint8_t> view) {
                std::memcpy(frame.data(), view.data(), std::min(frame.size(), view.size()));
            }))
            return true;
        std::this_thread::yield();
    }
    return false;
}

VIDEOHDR Header(FrameBytes& frame)
{
    VIDEOHDR header{};
    header.lpData = frame.data();
    header.dwBufferLength = header.dwBytesUsed = static_cast<DWORD>(frame.size());
    return header;
}

bool RunEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        QCoreApplication::processEvents();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The server's updates of the property the panel's last switch of a STOP goes to.
int MotionEchoes(const std::map<std::string, CIndiProbe::Value>& values)
{
    const auto motion = values.find(kMotionNs);
    return motion == values.end() ? 0 : motion->second.updates;
}

void BM_BlobToMountLatency(benchmark::State& state)
{
    const bool fits = state.range(0) == 1;
    QTemporaryDir workDir;
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(workDir.path());
    CIndiTestServer server;
    std::string error;
    if (!server.Start(0, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    CIndiProbe probe(server.Port(), kMount);
    if (!probe.Connect() || !probe.PrepareTelescope()) {
        state.SkipWithError("the telescope simulator did not get ready");
        return;
    }
    const MessageBoxFunction previousBoxes = SetMessageBoxFunction([](const MessageBoxRequest&) { return IDOK; });
    CIndiFrameDecoder decoder;
    decoder.SetStreamShape({kCameraWidth, kCameraHeight, 8, BayerPattern::None});
    const std::vector<std::uint8_t> blob = SunBlob(fits);
    const std::string format(fits ? kFitsFrameFormat : kStreamFrameFormat);
    FrameBytes frame(ViewFrameStride(kIndiViewWidth) * kIndiViewHeight);
    const auto decodeOne = [&] {
        decoder.Submit(blob, format);
        return TakeViewFrame(decoder, frame, Clock::now() + std::chrono::seconds(5));
    };

    {
        PanelOptions options;
        options.logFolder = workDir.path();
        options.indiTarget = QString::fromStdString(FormatIndiTarget({"127.0.0.1", server.Port(), kMount}));
        CVeskoraDlg panel(options);
        panel.Create(nullptr);
        qobject_cast<QAbstractButton*>(panel.GetDlgItem(IDC_CONNECT)->GetWidget())->click();
        if (!RunEventsUntil([&] { return panel.IsLinkOpen(); }, std::chrono::seconds(15))) {
            state.SkipWithError("the panel did not reach the INDI mount");
        } else if (!decodeOne()) {
            state.SkipWithError("the Sun's BLOB was not decoded");
        } else {
            // Both limbs chosen on the decoded Sun as the operator would: left, then bottom.
            const FrameBytes sun = frame;
            VIDEOHDR header = Header(frame);
            g_trackingStore.captureFormat.bmiHeader.biWidth = kIndiViewWidth;
            g_trackingStore.captureFormat.bmiHeader.biHeight = kIndiViewHeight;
            OnTrackToggle();
            SelectLimbPoint(70, 120);
            OnCaptureFrame(nullptr, &header);
            SelectLimbPoint(160, 210);
            for (int i = 0; i < 2; ++i) {
                frame = sun;
                header = Header(frame);
                OnCaptureFrame(nullptr, &header);
            }
            if (g_trackingStore.trackingPhase != 4) {
                state.SkipWithError("tracking did not start on the decoded Sun");
            } else {
                std::vector<double> decodes, sends, echoes;
                decodes.reserve(1000);
                sends.reserve(1000);
                echoes.reserve(1000);
                for (auto _ : state) {
                    const int echoesBefore = MotionEchoes(probe.Snapshot());
                    const auto start = Clock::now();
                    if (!decodeOne()) {
                        state.SkipWithError("a BLOB was not decoded");
                        break;
                    }
                    const std::chrono::duration<double> decoded = Clock::now() - start;
                    header = Header(frame);
                    OnCaptureFrame(nullptr, &header);
                    const std::chrono::duration<double> sent = Clock::now() - start;
                    const bool echoed =
                        probe.WaitFor([&](const auto& values) { return MotionEchoes(values) > echoesBefore; },
                                      std::chrono::seconds(1));
                    const std::chrono::duration<double> echo = Clock::now() - start;
                    if (!echoed) {
                        state.SkipWithError("the server did not echo the motion property");
                        break;
                    }
                    state.SetIterationTime(sent.count());
                    decodes.push_back(decoded.count() * 1e6);
                    sends.push_back(sent.count() * 1e6);
                    echoes.push_back(echo.count() * 1e6);
                    QCoreApplication::processEvents();
                }
                const auto put = [&](std::vector<double>& values, const char* median, const char* p99) {
                    if (values.empty())
                        return;
                    std::sort(values.begin(), values.end());
                    state.counters[median] = values[values.size() / 2];
                    state.counters[p99] = values[values.size() * 99 / 100];
                };
                put(decodes, "decoded_median_us", "decoded_p99_us");
                put(sends, "median_us", "p99_us");
                put(echoes, "echo_median_us", "echo_p99_us");
            }
            OnTrackToggle();
        }
    }
    delete g_pWebCam;
    g_pWebCam = nullptr;
    SetMessageBoxFunction(previousBoxes);
    QDir::setCurrent(previousDir);
}
BENCHMARK(BM_BlobToMountLatency)->Arg(0)->Arg(1)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
