// The INDI camera against a real indiserver running Debian's CCD simulator: frames come
// and show a picture, exposure and gain reach the device, a killed server is the camera
// vanishing and a new one its return, and BLOBs that are no frame are refused while the
// frames go on. A second client (the probe) watches the simulator as an observer would.
#include "platform/indicamera/IndiCamera.h"
#include "platform/indicamera/IndiCameraPlan.h"
#include "tests/indi/IndiProbe.h"
#include "tests/indi/IndiTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* kDevice = "CCD Simulator";

class IndiCameraServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_server.Start(0, &error)) << error;
        m_probe = std::make_unique<CIndiProbe>(m_server.Port(), kDevice);
        ASSERT_TRUE(m_probe->Connect());
        // The simulator's picture is faint noise (no star catalogue here): a white point
        // low on the 16-bit scale shows it.
        ASSERT_TRUE(m_camera.SetStretch({0, 30}));
        m_camera.SetPreferStream(PreferStream());
        m_camera.Start(Target());
        ASSERT_TRUE(PumpUntil([&] { return m_frames >= 2; }, 20s)) << Lines() << m_server.Log();
    }

    // Exposures one after another, unless a suite takes the stream.
    virtual bool PreferStream() const { return false; }
    IndiTarget Target() const { return {"127.0.0.1", m_server.Port(), kDevice}; }

    template <class Condition>
    bool PumpUntil(Condition condition, std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            m_camera.Pump();
            if (condition())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    std::size_t LinesWith(const std::string& part) const
    {
        return static_cast<std::size_t>(std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
    }
    std::string Lines() const
    {
        std::string text;
        for (const std::string& line : m_lines)
            text += line + "\n";
        return text;
    }

    CIndiTestServer m_server{{"indi_simulator_ccd"}};
    std::unique_ptr<CIndiProbe> m_probe;
    std::vector<std::string> m_lines;
    std::vector<bool> m_presence;
    std::vector<std::uint8_t> m_lastFrame;
    int m_frames = 0;
    CIndiCamera m_camera{[this](const std::string& line) { m_lines.push_back(line); },
                         [this](std::span<const std::uint8_t> frame) {
                             ++m_frames;
                             m_lastFrame.assign(frame.begin(), frame.end());
                         },
                         [this](bool present) { m_presence.push_back(present); },
                         IndiCameraTimeouts{3000ms, 4000ms, 3000ms, 500ms}};
};

TEST_F(IndiCameraServerTest, FramesComeWithAPicture)
{
    ASSERT_TRUE(PumpUntil([&] { return m_frames >= 5; }, 20s)) << Lines();
    EXPECT_TRUE(m_camera.Present());
    EXPECT_EQ(m_presence, std::vector<bool>{true});
    ASSERT_EQ(m_lastFrame.size(), ViewFrameStride(kIndiViewWidth) * kIndiViewHeight);
    const auto [darkest, brightest] = std::minmax_element(m_lastFrame.begin(), m_lastFrame.end());
    EXPECT_GT(*brightest - *darkest, 20) << "the picture is one flat level at " << int(*darkest);
}

TEST_F(IndiCameraServerTest, ExposureAndGainReachTheCamera)
{
    ASSERT_TRUE(m_probe->WaitFor([](const auto& values) { return values.count(kCcdGain) > 0; }))
        << "the simulator offers no gain";
    ASSERT_TRUE(m_camera.SetGain(42));
    EXPECT_TRUE(m_probe->WaitFor(
        [](const auto& values) { return values.at(kCcdGain).numbers.count(kCcdGainValue) &&
                                        values.at(kCcdGain).numbers.at(kCcdGainValue) == 42; }))
        << Lines();

    ASSERT_TRUE(m_camera.SetExposure(0.7));
    // The next exposure asked for is 0.7 s long.
    bool seen = false;
    ASSERT_TRUE(PumpUntil([&] {
        seen = seen || m_probe->Number(kCcdExposure, kCcdExposureValue) > 0.5;
        return seen;
    })) << Lines();

    // A value the camera does not offer is told and the old one kept.
    const std::size_t before = m_lines.size();
    EXPECT_FALSE(m_camera.SetGain(1e9));
    EXPECT_FALSE(m_camera.SetExposure(-1));
    EXPECT_EQ(m_lines.size(), before + 2) << Lines();
    EXPECT_EQ(m_camera.Exposure(), 0.7);
}

TEST_F(IndiCameraServerTest, KilledServerIsTheCameraVanishingThenItReturns)
{
    const int port = m_server.Port();
    m_server.Kill();
    ASSERT_TRUE(PumpUntil([&] { return !m_camera.Present(); })) << Lines();
    const int framesWhileGone = m_frames;
    PumpUntil([] { return false; }, 1500ms);
    EXPECT_EQ(m_frames, framesWhileGone);
    EXPECT_EQ(LinesWith("연결이 끊겼습니다"), 1u) << Lines();

    std::string error;
    ASSERT_TRUE(m_server.Start(port, &error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return m_camera.Present() && m_frames > framesWhileGone + 1; }, 30s))
        << Lines() << m_server.Log();
    EXPECT_EQ(m_presence, (std::vector<bool>{true, false, true}));
}

TEST_F(IndiCameraServerTest, BadBlobsAreRefusedWhileFramesGoOn)
{
    std::mt19937 random(11);
    std::vector<std::uint8_t> noise(1 << 20);
    std::generate(noise.begin(), noise.end(), [&] { return static_cast<std::uint8_t>(random()); });
    std::vector<std::uint8_t> truncated(noise.begin(), noise.begin() + 2880);
    std::copy_n("SIMPLE  =                    T", 30, truncated.begin());
    for (int i = 0; i < 5; ++i) {
        m_camera.Decoder().Submit(noise, ".fits");
        m_camera.Decoder().Submit(truncated, ".fits");
        m_camera.Decoder().Submit(noise, ".stream");
        std::this_thread::sleep_for(20ms);
        m_camera.Pump();
    }
    const int frames = m_frames;
    ASSERT_TRUE(PumpUntil([&] { return m_frames >= frames + 3; }, 20s)) << Lines();
    EXPECT_TRUE(m_camera.Present());
    EXPECT_GE(LinesWith("프레임을 버립니다"), 1u);
    EXPECT_LE(LinesWith("프레임을 버립니다"), 3u) << "a kind of fault told more than once:\n" << Lines();
}

class IndiCameraStreamTest : public IndiCameraServerTest {
protected:
    bool PreferStream() const override { return true; }

    int FramesWithin(std::chrono::milliseconds span)
    {
        const int frames = m_frames;
        PumpUntil([] { return false; }, span);
        return m_frames - frames;
    }
};

// The stream's own region: the camera takes it, and its frames come at the new size.
TEST_F(IndiCameraStreamTest, RegionTakesEffectOnTheStream)
{
    ASSERT_TRUE(m_camera.SetRegion({0, 0, 640, 480})) << Lines();
    ASSERT_TRUE(PumpUntil([&] { return m_camera.Decoder().FrameOnHandSize() == IndiFrameSize{640, 480}; }, 20s))
        << Lines();
    EXPECT_EQ(m_probe->Number(kCcdStreamFrame, "WIDTH"), 640);
    EXPECT_GE(FramesWithin(2s), 5) << Lines();
    EXPECT_EQ(LinesWith("거부"), 0u) << Lines();
}

// Binned, the stream's region is counted in binned pixels: its frames come at the binned
// size, and a region that fits the unbinned sensor but not the binned one is told once and
// the old one kept, the frames going on.
TEST_F(IndiCameraStreamTest, BinnedStreamCountsItsRegionInBinnedPixels)
{
    ASSERT_TRUE(m_camera.SetBinning(2)) << Lines();
    ASSERT_TRUE(PumpUntil([&] { return m_camera.Region() == IndiRegion{0, 0, 640, 512}; })) << Lines();
    ASSERT_TRUE(PumpUntil([&] { return m_camera.Decoder().FrameOnHandSize() == IndiFrameSize{640, 512}; }, 20s))
        << Lines();

    const std::size_t before = m_lines.size();
    EXPECT_FALSE(m_camera.SetRegion({100, 0, 1100, 480}));
    PumpUntil([] { return false; }, 1s);
    EXPECT_EQ(m_lines.size(), before + 1) << Lines();
    EXPECT_EQ(m_camera.Region(), (IndiRegion{0, 0, 640, 512}));
    EXPECT_EQ(m_probe->Number(kCcdStreamFrame, "WIDTH"), 640);
    const int frames = m_frames;
    ASSERT_TRUE(PumpUntil([&] { return m_frames >= frames + 3; }, 20s)) << Lines();
    EXPECT_EQ(LinesWith("프레임을 버립니다"), 0u) << Lines();
}

// The simulator sends up to 10 stream frames a second until told otherwise: 3 slows the stream,
// a rate beyond what it offers is told once and the old one kept.
TEST_F(IndiCameraStreamTest, RateTakesEffectAndOneTooHighIsRefused)
{
    ASSERT_TRUE(m_camera.SetStreamRate(3)) << Lines();
    ASSERT_TRUE(m_probe->WaitFor([](const auto& values) {
        return values.count(kStreamLimits) && values.at(kStreamLimits).numbers.at(kStreamRateLimit) == 3;
    })) << Lines();
    PumpUntil([] { return false; }, 500ms);
    const int slowed = FramesWithin(3s);
    EXPECT_GE(slowed, 2) << Lines();
    EXPECT_LE(slowed, 12) << "the stream did not slow down to 3 frames a second";

    const std::size_t before = m_lines.size();
    EXPECT_FALSE(m_camera.SetStreamRate(500));
    PumpUntil([] { return false; }, 1s);
    EXPECT_EQ(m_lines.size(), before + 1) << Lines();
    EXPECT_EQ(m_probe->Number(kStreamLimits, kStreamRateLimit), 3);
}

// The simulator's stream: raw frames of the stream region, at 12 a second at least (a
// generous floor here, the machine being shared).
TEST_F(IndiCameraStreamTest, StreamFramesComeWithAPicture)
{
    EXPECT_TRUE(m_camera.Streaming());
    // The stream carries 8-bit frames, where the faint noise is black: louder noise shows.
    m_probe->SetNumbers("SIMULATOR_SETTINGS", {{"SIM_NOISE", 5000}});
    const int frames = m_frames;
    PumpUntil([] { return false; }, 3s);
    EXPECT_GE(m_frames - frames, 9) << Lines();
    EXPECT_EQ(LinesWith("프레임을 버립니다"), 0u) << Lines();
    EXPECT_NEAR(m_probe->Number(kStreamingExposure, kStreamingExposureValue), 0.01, 1e-9);
    ASSERT_EQ(m_lastFrame.size(), ViewFrameStride(kIndiViewWidth) * kIndiViewHeight);
    const auto [darkest, brightest] = std::minmax_element(m_lastFrame.begin(), m_lastFrame.end());
    EXPECT_GT(*brightest - *darkest, 20) << "the picture is one flat level at " << int(*darkest);

    // Leaving the server ends the stream on the device.
    m_camera.Stop();
    EXPECT_TRUE(m_probe->WaitFor([](const auto& values) {
        return values.count(kCcdVideoStream) && !values.at(kCcdVideoStream).switches.at("STREAM_ON");
    })) << Lines();
}

// A region of the sensor reaches the exposures: the frames come at its size, still fitted to
// the view. One reaching past the sensor's edge is told once and the old one kept.
TEST_F(IndiCameraServerTest, RegionTakesEffectAndOneOffTheSensorIsRefused)
{
    EXPECT_EQ(m_camera.Region(), (IndiRegion{0, 0, 1280, 1024}));
    ASSERT_TRUE(m_camera.SetRegion({100, 50, 640, 480})) << Lines();
    ASSERT_TRUE(PumpUntil([&] { return m_camera.Decoder().FrameOnHandSize() == IndiFrameSize{640, 480}; }, 20s))
        << Lines();
    EXPECT_EQ(m_probe->Number(kCcdFrame, "X"), 100);
    EXPECT_EQ(m_camera.Region(), (IndiRegion{100, 50, 640, 480}));
    const int frames = m_frames;
    ASSERT_TRUE(PumpUntil([&] { return m_frames >= frames + 1; }, 20s)) << Lines();
    EXPECT_EQ(m_lastFrame.size(), ViewFrameStride(kIndiViewWidth) * kIndiViewHeight);

    const std::size_t before = m_lines.size();
    EXPECT_FALSE(m_camera.SetRegion({1000, 0, 640, 480}));
    PumpUntil([] { return false; }, 1s);
    EXPECT_EQ(m_lines.size(), before + 1) << Lines();
    EXPECT_EQ(m_probe->Number(kCcdFrame, "X"), 100);
    EXPECT_EQ(m_camera.Region(), (IndiRegion{100, 50, 640, 480}));
}

// Stopping leaves the server; a camera never reached says so and keeps trying.
TEST_F(IndiCameraServerTest, StopAndUnknownDevice)
{
    m_camera.Stop();
    const int frames = m_frames;
    PumpUntil([] { return false; }, 1s);
    EXPECT_EQ(m_frames, frames);

    m_camera.Start({"127.0.0.1", m_server.Port(), "No Such Camera"});
    ASSERT_TRUE(PumpUntil([&] { return LinesWith("카메라 No Such Camera가 없습니다") == 1; }, 15s)) << Lines();
    // It keeps trying, and says the same reason once.
    PumpUntil([] { return false; }, 6s);
    EXPECT_EQ(LinesWith("카메라 No Such Camera가 없습니다"), 1u) << Lines();
    EXPECT_EQ(m_frames, frames);
}

}  // namespace
