// The test Sun camera under a real indiserver, as the panel's INDI camera sees it, by
// its stream and by its exposures: the disc sits home until the telescope simulator is
// pointed elsewhere, and then moves the way and the distance the pointing says; a scene
// out of range is refused and changes nothing.
#include "platform/indicamera/IndiCamera.h"
#include "tests/indi/IndiProbe.h"
#include "tests/indi/IndiTestServer.h"
#include "tests/indiloop/SunScene.h"
#include "tests/indiloop/TestSunCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Values = std::map<std::string, CIndiProbe::Value>;

constexpr double kScale = 1.5;  // arc-seconds a pixel
constexpr int kStride = kIndiViewWidth * 3;
constexpr int kBright = 50;  // the disc's limb is above it, the sky far below
constexpr int kRadius = 90;  // the renderer's disc

// Where the disc is in a view frame (rows from the bottom): its left edge along the middle
// row and its bottom edge along the column through its centre; -1 where no pixel is
// bright.
struct DiscEdges {
    int left = -1;
    int bottom = -1;
};

DiscEdges FindEdges(const std::vector<std::uint8_t>& frame)
{
    const auto green = [&](int x, int row) { return frame[static_cast<std::size_t>(row * kStride + x * 3 + 1)]; };
    DiscEdges edges;
    for (int x = 0; x < kIndiViewWidth && edges.left < 0; ++x) {
        if (green(x, kIndiViewHeight / 2) > kBright)
            edges.left = x;
    }
    const int centre = edges.left + kRadius;
    for (int row = 0; row < kIndiViewHeight && edges.bottom < 0 && centre < kIndiViewWidth; ++row) {
        if (green(centre, row) > kBright)
            edges.bottom = row;
    }
    return edges;
}

struct PathCase {
    const char* name;
    bool stream;

    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class TestSunCameraTest : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_server.Start(0, &error)) << error;
        m_mount = std::make_unique<CIndiProbe>(m_server.Port(), kTestSunTelescope);
        ASSERT_TRUE(m_mount->Connect());
        ASSERT_TRUE(m_mount->PrepareTelescope()) << m_server.Log();
        m_scene = std::make_unique<CIndiProbe>(m_server.Port(), kTestSunCameraDevice);
        ASSERT_TRUE(m_scene->Connect());
        ASSERT_TRUE(m_scene->WaitFor([](const Values& v) { return v.count(kSunSceneProperty) > 0; }));
        m_scene->SetNumbers(kSunSceneProperty, {{kSunSceneScale, kScale}, {kSunSceneDriftX, 0.0}, {kSunSceneDriftY, 0.0}});
        ASSERT_TRUE(m_scene->WaitFor([](const Values& v) { return v.at(kSunSceneProperty).state == IPS_OK; }));
        m_camera.SetPreferStream(GetParam().stream);
        m_camera.Start({"127.0.0.1", m_server.Port(), kTestSunCameraDevice});
    }

    // The camera's frames until count more have come.
    bool Frames(int count)
    {
        const int until = m_frames + count;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (m_frames < until && std::chrono::steady_clock::now() < deadline) {
            m_camera.Pump();
            std::this_thread::sleep_for(5ms);
        }
        return m_frames >= until;
    }

    CIndiTestServer m_server{{"indi_simulator_telescope", VESKORA_TEST_SUN_CAMERA}};
    std::unique_ptr<CIndiProbe> m_mount;
    std::unique_ptr<CIndiProbe> m_scene;
    std::string m_lines;
    std::vector<std::uint8_t> m_lastFrame;
    int m_frames = 0;
    CIndiCamera m_camera{[this](const std::string& line) { m_lines += line + "\n"; },
                         [this](std::span<const std::uint8_t> frame) {
                             ++m_frames;
                             m_lastFrame.assign(frame.begin(), frame.end());
                         },
                         [](bool) {}};
};

TEST_P(TestSunCameraTest, DiscHomeThenWhereThePointingMovesIt)
{
    ASSERT_TRUE(Frames(3)) << m_lines << m_server.Log();
    ASSERT_EQ(m_lastFrame.size(), static_cast<std::size_t>(kStride * kIndiViewHeight));
    const DiscEdges home = FindEdges(m_lastFrame);
    EXPECT_NEAR(home.left, 160 - kRadius, 2);
    EXPECT_NEAR(home.bottom, 120 - kRadius, 2);

    // RA+ by 20 pixels and DEC+ by 10: the disc goes 20 columns left and 10 rows down.
    const double ra = m_mount->Number("EQUATORIAL_EOD_COORD", "RA");
    const double dec = m_mount->Number("EQUATORIAL_EOD_COORD", "DEC");
    const double raHours = 20 * kScale / (15.0 * 3600.0 * std::cos(dec * std::numbers::pi / 180.0));
    const double decDegrees = 10 * kScale / 3600.0;
    m_mount->SetSwitches("ON_COORD_SET", {{"TRACK", false}, {"SLEW", false}, {"SYNC", true}});
    m_mount->SetNumbers("EQUATORIAL_EOD_COORD", {{"RA", ra + raHours}, {"DEC", dec + decDegrees}});
    ASSERT_TRUE(m_mount->WaitFor([&](const Values& v) {
        return std::abs(v.at("EQUATORIAL_EOD_COORD").numbers.at("DEC") - (dec + decDegrees)) < 1e-6;
    }));
    // The frames that were on their way when the pointing changed go by first.
    ASSERT_TRUE(Frames(6)) << m_lines;
    // The simulator syncs to what its axes can hold, near what was asked.
    const PictureOffset expected =
        SceneOffset({kScale, 0.0, 0.0}, {ra, dec},
                    {m_mount->Number("EQUATORIAL_EOD_COORD", "RA"), m_mount->Number("EQUATORIAL_EOD_COORD", "DEC")}, 0.0);
    EXPECT_NEAR(expected.x, -20.0, 3.0);
    EXPECT_NEAR(expected.y, -10.0, 3.0);
    const DiscEdges moved = FindEdges(m_lastFrame);
    EXPECT_NEAR(moved.left, home.left + expected.x, 1.0);
    EXPECT_NEAR(moved.bottom, home.bottom + expected.y, 1.0);

    // A scale of 0 would put the Sun at infinity: refused with its drift, and the picture
    // stays (the drift would have carried it 10 px in the frames waited for).
    m_scene->SetNumbers(kSunSceneProperty, {{kSunSceneScale, 0.0}, {kSunSceneDriftX, 20.0}, {kSunSceneDriftY, 0.0}});
    ASSERT_TRUE(m_scene->WaitFor([](const Values& v) { return v.at(kSunSceneProperty).state == IPS_ALERT; }));
    EXPECT_EQ(m_scene->Number(kSunSceneProperty, kSunSceneScale), kScale);
    EXPECT_EQ(m_scene->Number(kSunSceneProperty, kSunSceneDriftX), 0.0);
    ASSERT_TRUE(Frames(6)) << m_lines;
    const DiscEdges kept = FindEdges(m_lastFrame);
    EXPECT_NEAR(kept.left, moved.left, 1);
    EXPECT_NEAR(kept.bottom, moved.bottom, 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, TestSunCameraTest,
                         ::testing::Values(PathCase{"Stream", true}, PathCase{"Exposures", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
