// The limb tracker's per-frame work against its lower bounds (a frame copy, the in-order
// float sums of the worst search) and against a peer (OpenCV's phaseCorrelate and
// matchTemplate on the same patch pairs), all in one run.
#include "bench/AllocationCounter.h"
#include "guiding/DiscDiameter.h"
#include "guiding/DiscMeasurement.h"
#include "guiding/GuideRecorder.h"
#include "guiding/GuidingSession.h"
#include "guiding/PreciseTracking.h"
#include "bench/LimbFrames.h"
#include "tracking/FrameHandler.h"
#include "tracking/FrameImage.h"
#include "tracking/GreyConversion.h"
#include "tracking/LimbTracking.h"
#include "tracking/TrackingPanel.h"
#include "tracking/TrackingStore.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace {

class CCountingPanel : public CTrackingPanel {
public:
    void ShowTrackShift(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
    bool SendMotionCommand(MotionCommand command) override
    {
        benchmark::DoNotOptimize(command);
        return true;
    }
};

CCountingPanel g_panel;

// The panel in the precise mode: each tracked frame is read to a fraction of a pixel, the
// disc found when the guider asks (once a second of frames while the limbs hold), and the
// guider answers, as the control panel does it; the commands go nowhere.
class CPrecisePanel : public CCountingPanel {
public:
    static constexpr double kFrameInterval = 0.066;

    void Start()
    {
        m_time = 0.0;
        m_tracking.TakeReferences(g_trackingStore);
        m_tracking.Start(m_time, GuidingDirections{}, GuideRates{10.0, 10.0}, 1);
    }

    MotionCommand SendCorrection(int, int, MotionCommand) override
    {
        m_time += kFrameInterval;
        const GuideCommands commands = m_tracking.OnFrame(g_trackingStore, m_time);
        benchmark::DoNotOptimize(commands.count);
        ShowTrackShift(m_tracking.Readout());
        return m_tracking.Guider().InForce();
    }

private:
    CPreciseTracking m_tracking;
    double m_time = 0.0;
};

CPrecisePanel g_precisePanel;

// A sink that takes every command and goes nowhere.
class CNullSink : public MotionSink {
public:
    bool Send(MotionCommand command, std::optional<std::chrono::milliseconds>) override
    {
        benchmark::DoNotOptimize(command);
        return true;
    }
    bool TimesPulses() const override { return false; }
    bool MotionMayBeInForce() const override { return false; }
    bool StopIfMoving() override { return false; }
};

// The panel as the program has it: each tracked frame through the guiding session, which
// sends the correction and writes the guide record.
class CSessionPanel : public CCountingPanel {
public:
    static constexpr double kFrameInterval = 0.066;

    CSessionPanel() : m_recorder(m_ring, [this] { return m_time; }) {}

    MotionCommand SendCorrection(int shiftW, int shiftH, MotionCommand command) override
    {
        m_time += kFrameInterval;
        return m_session.OnTrackedFrame(m_time, g_trackingStore, shiftW, shiftH, command).given;
    }

private:
    double m_time = 0.0;
    CNullSink m_sink;
    CGuideRing m_ring;
    CGuideRecorder m_recorder;
    CGuidingSession m_session{m_sink, m_recorder};
};

// Sun in the view: the left limb serves the columns, the bottom limb the rows.
constexpr double kSunX = 190, kSunY = 140, kSunRadius = 105;
constexpr int kSunLimb1ViewX = 85, kSunLimb1ViewY = 100;
constexpr int kSunLimb2ViewX = 190, kSunLimb2ViewY = 205;

VIDEOHDR Header(FrameBytes& frame)
{
    VIDEOHDR header{};
    header.lpData = frame.data();
    header.dwBufferLength = static_cast<DWORD>(frame.size());
    header.dwBytesUsed = static_cast<DWORD>(frame.size());
    return header;
}

void Process(FrameBytes& frame)
{
    VIDEOHDR header = Header(frame);
    OnCaptureFrame(nullptr, &header);
}

// The store as the program starts it, processing on.
void StartUp()
{
    ResetTrackingStore(g_trackingStore);
    ResetTrackerState(g_trackerState);
    g_pTrackingPanel = &g_panel;
    OnTrackToggle();
}

// Chooses both limbs on `reference` and leaves the tracker in phase 4.
void StartTracking(const FrameBytes& reference, int x1, int y1, int x2, int y2)
{
    StartUp();
    FrameBytes frame = reference;
    SelectLimbPoint(x1, y1);
    Process(frame);
    frame = reference;
    SelectLimbPoint(x2, y2);
    Process(frame);
    if (g_trackingStore.trackingPhase != 4)
        throw std::runtime_error("the benchmark limbs did not start tracking");
}

// Puts back the pixels the crosses changed, as the next camera frame would have them.
void RestoreCrosses(FrameBytes& frame, const FrameBytes& clean)
{
    for (const LimbPoint p : {g_trackingStore.limbPoint1, g_trackingStore.limbPoint2}) {
        const std::size_t row = (static_cast<std::size_t>(p.y) * kFrameWidth + p.x - 15) * 3;
        std::memcpy(frame.data() + row, clean.data() + row, 30 * 3);
        for (int y = p.y - 15; y < p.y + 15; ++y) {
            const std::size_t at = (static_cast<std::size_t>(y) * kFrameWidth + p.x) * 3;
            std::memcpy(frame.data() + at, clean.data() + at, 3);
        }
    }
}

const FrameBytes& Sun()
{
    static const FrameBytes frame = SunFrame(kSunX, kSunY, kSunRadius);
    return frame;
}

void StartSunTracking() { StartTracking(Sun(), kSunLimb1ViewX, kSunLimb1ViewY, kSunLimb2ViewX, kSunLimb2ViewY); }

void BM_FrameCopy(benchmark::State& state)
{
    const FrameBytes& source = Sun();
    FrameBytes target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameCopy);

void BM_GreyConversion(benchmark::State& state)
{
    const FrameBytes& frame = Sun();
    for (auto _ : state) {
        ConvertToGrey(frame.data(), g_trackingStore.greyFrame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GreyConversion);

// Calibration's work on each frame: the disc's centre, and its diameter for the scale.
void BM_CalibrationDiscCentre(benchmark::State& state)
{
    const FrameBytes& frame = Sun();
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasureDiscBgr(frame.data(), frame.size(), kFrameWidth, kFrameHeight));
}
BENCHMARK(BM_CalibrationDiscCentre);

void BM_CalibrationDiscDiameter(benchmark::State& state)
{
    const FrameBytes& frame = Sun();
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasureDiscDiameterBgr(frame.data(), frame.size(), kFrameWidth, kFrameHeight));
}
BENCHMARK(BM_CalibrationDiscDiameter);

void RunFrames(benchmark::State& state, const FrameBytes& clean)
{
    FrameBytes frame = clean;
    const std::size_t allocationsBefore = AllocationCount();
    for (auto _ : state) {
        Process(frame);
        RestoreCrosses(frame, clean);
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(AllocationCount() - allocationsBefore) / static_cast<double>(state.iterations()));
}

void BM_OnCaptureFrame_Phase0(benchmark::State& state)
{
    StartUp();
    RunFrames(state, Sun());
}
BENCHMARK(BM_OnCaptureFrame_Phase0);

void BM_OnCaptureFrame_Phase4(benchmark::State& state)
{
    StartSunTracking();
    RunFrames(state, Sun());
}
BENCHMARK(BM_OnCaptureFrame_Phase4);

// As BM_OnCaptureFrame_Phase4, with the guide record written for every frame as the
// panel writes it.
void BM_OnCaptureFrame_Phase4Recorded(benchmark::State& state)
{
    CGuideRing ring;
    CGuideRecorder recorder(ring);
    StartSunTracking();
    g_trackerState.observer = &recorder;
    RunFrames(state, Sun());
    g_trackerState.observer = nullptr;
}
BENCHMARK(BM_OnCaptureFrame_Phase4Recorded);

// As BM_OnCaptureFrame_Phase4Recorded, through the guiding session as the panel runs it.
void BM_OnCaptureFrame_Phase4Session(benchmark::State& state)
{
    static CSessionPanel panel;
    StartSunTracking();
    g_pTrackingPanel = &panel;
    RunFrames(state, Sun());
    g_pTrackingPanel = &g_panel;
}
BENCHMARK(BM_OnCaptureFrame_Phase4Session);

// As BM_OnCaptureFrame_Phase4, guided in the precise mode.
void BM_OnCaptureFrame_Phase4Precise(benchmark::State& state)
{
    StartSunTracking();
    g_pTrackingPanel = &g_precisePanel;
    g_precisePanel.Start();
    RunFrames(state, Sun());
    g_pTrackingPanel = &g_panel;
}
BENCHMARK(BM_OnCaptureFrame_Phase4Precise);

void BM_OnCaptureFrame_Phase4Worst(benchmark::State& state)
{
    StartTracking(WorstCaseFrame(false), kWorstLimb1ViewX, kWorstLimb1ViewY, kWorstLimb2ViewX, kWorstLimb2ViewY);
    const FrameBytes steep = WorstCaseFrame(true);
    FrameBytes check = steep;
    Process(check);
    if (g_trackingStore.trackingPhase != 4)
        throw std::runtime_error("the worst-case frame stopped tracking");
    RunFrames(state, steep);
}
BENCHMARK(BM_OnCaptureFrame_Phase4Worst);

// The precise mode on the worst-case frames: the limbs are far from where the last frame
// left them, so each reading searches every shift, and the guider, having lost them,
// asks for the disc on every frame.
void BM_OnCaptureFrame_Phase4PreciseWorst(benchmark::State& state)
{
    StartTracking(WorstCaseFrame(false), kWorstLimb1ViewX, kWorstLimb1ViewY, kWorstLimb2ViewX, kWorstLimb2ViewY);
    g_pTrackingPanel = &g_precisePanel;
    g_precisePanel.Start();
    RunFrames(state, WorstCaseFrame(true));
    g_pTrackingPanel = &g_panel;
}
BENCHMARK(BM_OnCaptureFrame_Phase4PreciseWorst);

void BM_TrackLimb(benchmark::State& state)
{
    StartSunTracking();
    for (auto _ : state)
        TrackLimb();
}
BENCHMARK(BM_TrackLimb);

// The in-order float sums of the worst search: 90 scores of 961 terms (31 window columns
// of 31 rows), each score summed term by term in order while the scores interleave,
// four to a vector (two idle lanes round 90 up to whole vectors). The terms of one
// window column are reused for every column, so they stay in the nearest cache as the
// search's maps do.
void BM_SequentialFloatSums(benchmark::State& state)
{
    constexpr int kScores = 92;
    constexpr int kWindow = 31;
    std::vector<float> terms(static_cast<std::size_t>(kScores) * kWindow);
    std::mt19937 rng(1);
    for (float& t : terms)
        t = static_cast<float>(rng() % 65026) / 4.0f / 900.0f;
    for (auto _ : state) {
        float sums[kScores] = {};
        for (int c = 0; c < kWindow; ++c)
            for (int r = 0; r < kWindow; ++r)
                for (int j = 0; j < kScores; ++j)
                    sums[j] = sums[j] + terms[static_cast<std::size_t>(r) * kScores + j];
        benchmark::DoNotOptimize(sums);
    }
}
BENCHMARK(BM_SequentialFloatSums);

cv::Mat PatchAsFloat(const std::uint8_t* patch)
{
    cv::Mat bytes(kPatchSize, kPatchSize, CV_8U, const_cast<std::uint8_t*>(patch));
    cv::Mat floats;
    bytes.convertTo(floats, CV_32F);
    return floats;
}

void BM_PhaseCorrelate(benchmark::State& state)
{
    StartSunTracking();
    const TrackingStore& s = g_trackingStore;
    const cv::Mat ref1 = PatchAsFloat(s.refPatch1), cur1 = PatchAsFloat(s.limbPatch1);
    const cv::Mat ref2 = PatchAsFloat(s.refPatch2), cur2 = PatchAsFloat(s.limbPatch2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cv::phaseCorrelate(ref1, cur1));
        benchmark::DoNotOptimize(cv::phaseCorrelate(ref2, cur2));
    }
}
BENCHMARK(BM_PhaseCorrelate);

// Exhaustive correlation of the 31 x 31 reference window over the same ±15 shifts along
// each limb's own axis, on the same gradient maps. A map's Mat row is a patch column.
void BM_MatchTemplate(benchmark::State& state)
{
    StartSunTracking();
    TrackLimb();
    const TrackingStore& s = g_trackingStore;
    auto map = [](const float* m) { return cv::Mat(kPatchSize, kPatchSize, CV_32F, const_cast<float*>(m)); };
    cv::Mat padded1, padded2;
    cv::copyMakeBorder(map(s.limbGradient1), padded1, 1, 0, 0, 0, cv::BORDER_CONSTANT, 0);
    cv::copyMakeBorder(map(s.limbGradient2), padded2, 0, 0, 1, 0, cv::BORDER_CONSTANT, 0);
    const cv::Range window(14, 45);
    const cv::Mat templ1 = map(s.refGradient1)(window, window);
    const cv::Mat templ2 = map(s.refGradient2)(window, window);
    const cv::Mat image1 = padded1(cv::Range::all(), window);
    const cv::Mat image2 = padded2(window, cv::Range::all());
    cv::Mat result1, result2;
    for (auto _ : state) {
        cv::matchTemplate(image1, templ1, result1, cv::TM_CCORR);
        cv::matchTemplate(image2, templ2, result2, cv::TM_CCORR);
        benchmark::DoNotOptimize(result1.data);
        benchmark::DoNotOptimize(result2.data);
    }
}
BENCHMARK(BM_MatchTemplate);

// Every grey kernel this processor can run, the one the program picks first.
void RegisterGreyKernels()
{
    for (const GreyKernelInfo& kernel : AvailableGreyKernels())
        benchmark::RegisterBenchmark((std::string("BM_GreyKernel/") + kernel.name).c_str(),
                                     [kernel](benchmark::State& state) {
                                         const FrameBytes& frame = Sun();
                                         for (auto _ : state) {
                                             kernel.convert(frame.data(), g_trackingStore.greyFrame);
                                             benchmark::ClobberMemory();
                                         }
                                     });
}

}  // namespace

int main(int argc, char** argv)
{
    RegisterGreyKernels();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
