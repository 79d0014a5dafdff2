// Frame to wire: from a frame handed to the frame callback to the command bytes readable
// at the simulated control box's end of the pseudo-terminal, through the real panel and
// the real port object. Median and 99th percentile over 1,000 tracked frames. With the
// tests' INDI fixture built, the INDI camera and mount's row too (IndiLatencyBench.cpp).
#include "app/GuideMonitor.h"
#include "app/VeskoraDlg.h"
#include "bench/LimbFrames.h"
#include "platform/dialog/MessageBox.h"
#include "resources/Resource.h"
#include "sim/ControlBox.h"
#include "tracking/FrameHandler.h"
#include "tracking/TrackingStore.h"
#include "tracking/WebCam.h"
#ifdef VESKORA_INDI_LATENCY
#include "tests/indi/PrivateNetwork.h"
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

VIDEOHDR Header(FrameBytes& frame)
{
    VIDEOHDR header{};
    header.lpData = frame.data();
    header.dwBufferLength = header.dwBytesUsed = static_cast<DWORD>(frame.size());
    return header;
}

// Waits until the box's end has bytes and takes them; false after a second of nothing.
bool TakeBytesAtBox(int masterFd)
{
    pollfd ready{masterFd, POLLIN, 0};
    if (poll(&ready, 1, 1000) != 1)
        return false;
    char bytes[64];
    return read(masterFd, bytes, sizeof bytes) > 0;
}

void BM_FrameToWireLatency(benchmark::State& state)
{
    QTemporaryDir workDir;
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(workDir.path());
    CControlBox box;
    std::string error;
    if (!box.Open(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    qputenv("VESKORA_COM1", QByteArray::fromStdString(box.SlavePath()));
    // No camera here: the webcam view reports it to the answered box and stays dark.
    const MessageBoxFunction previousBoxes =
        SetMessageBoxFunction([](const MessageBoxRequest&) { return IDOK; });

    {
        PanelOptions options;
        options.logFolder = workDir.path();
        CVeskoraDlg panel(options);
        panel.Create(nullptr);
        // Argument 1: with "추적 그래프" open, redrawing on its timer between frames.
        if (state.range(0) == 1)
            panel.ShowGuideGraph();
        qobject_cast<QAbstractButton*>(panel.GetDlgItem(IDC_CONNECT)->GetWidget())->click();

        // Both limbs chosen on the Sun as the operator would: left limb, then bottom limb.
        FrameBytes frame = SunFrame(160, 120, 90);
        VIDEOHDR header = Header(frame);
        g_trackingStore.captureFormat.bmiHeader.biWidth = kFrameWidth;
        g_trackingStore.captureFormat.bmiHeader.biHeight = kFrameHeight;
        OnTrackToggle();
        SelectLimbPoint(70, 120);
        OnCaptureFrame(nullptr, &header);
        SelectLimbPoint(160, 210);
        for (int i = 0; i < 2; ++i) {
            FrameBytes copy = SunFrame(160, 120, 90);
            VIDEOHDR h = Header(copy);
            OnCaptureFrame(nullptr, &h);
        }
        if (g_trackingStore.trackingPhase != 4 || !TakeBytesAtBox(box.MasterFd())) {
            state.SkipWithError("tracking did not start on the simulated Sun");
        } else {
            std::vector<double> latencies;
            latencies.reserve(1000);
            const FrameBytes sun = SunFrame(160, 120, 90);
            for (auto _ : state) {
                frame = sun;
                header = Header(frame);
                const auto start = std::chrono::steady_clock::now();
                OnCaptureFrame(nullptr, &header);
                const bool arrived = TakeBytesAtBox(box.MasterFd());
                const std::chrono::duration<double> elapsed =
                    std::chrono::steady_clock::now() - start;
                if (!arrived) {
                    state.SkipWithError("no command reached the box");
                    break;
                }
                state.SetIterationTime(elapsed.count());
                latencies.push_back(elapsed.count() * 1e6);
                QCoreApplication::processEvents();
            }
            if (!latencies.empty()) {
                std::sort(latencies.begin(), latencies.end());
                state.counters["median_us"] = latencies[latencies.size() / 2];
                state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
            }
        }
        OnTrackToggle();
    }
    delete g_pWebCam;
    g_pWebCam = nullptr;
    SetMessageBoxFunction(previousBoxes);
    qunsetenv("VESKORA_COM1");
    QDir::setCurrent(previousDir);
}
BENCHMARK(BM_FrameToWireLatency)->Arg(0)->Arg(1)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
#ifdef VESKORA_INDI_LATENCY
    // The INDI row's indiserver listens on every address: the process keeps to a network of
    // its own, entered before any thread starts.
    if (const std::string error = EnterPrivateNetwork(); !error.empty()) {
        std::fprintf(stderr, "cannot run indiserver apart from the machine's network: %s\n", error.c_str());
        return 1;
    }
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
