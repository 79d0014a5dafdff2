// The closed loop through INDI alone: indiserver runs Debian's telescope simulator and the
// test Sun camera, which shows the Sun where the simulator points, drifting as a badly
// aligned mount lets it. The real panel takes the camera's frames (--indi-camera) and
// moves the simulator (--indi); the left and bottom limbs are clicked and held, in the
// default step and in the precise mode after "방향 보정" through the same loop. Tracking's
// end and the camera's death leave the mount stopped, as a second client (the probe)
// sees it.
//
// VESKORA_INDI_LOOP_SECONDS sets how long each mode holds the limb (60 s unless told).
#include "app/GuideMonitor.h"
#include "guiding/GuidingTexts.h"
#include "indi/IndiTarget.h"
#include "mount/IndiEmergencyAbort.h"
#include "platform/capture/CameraCatalogue.h"
#include "platform/indicamera/IndiCaptureDriver.h"
#include "tests/indi/IndiProbe.h"
#include "tests/indi/IndiTestServer.h"
#include "tests/indiloop/SunScene.h"
#include "tests/indiloop/TestSunCamera.h"
#include "tests/support/PanelFixture.h"
#include "platform/dialog/QtHandles.h"
#include "tracking/TrackingStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using namespace std::chrono_literals;
using Values = std::map<std::string, CIndiProbe::Value>;
using Clock = std::chrono::steady_clock;

// The simulator's 1x motion rate is 15 arc-seconds a second: at 1.5 arc-seconds a pixel it
// moves the picture 10 px/s, as the simulated box's guide rate does; its timed guide
// pulses (0.5x) move it 5 px/s.
constexpr double kScale = 1.5;
// The simulated box's drift, px/s along the columns and the rows.
constexpr double kDriftX = 0.6;
constexpr double kDriftY = 0.3;
// Tracking settles this long before its figures count.
constexpr double kSettleSeconds = 5.0;
constexpr int kReadyMs = 15000;
// The simulator reads its axes every 250 ms.
constexpr auto kTick = 250ms;

// Where the disc's limbs are in the webcam picture (rows from the top) when the picture is
// home: the renderer's disc centre and radius.
constexpr int kLeftLimbX = 160 - 90;
constexpr int kLeftLimbY = 120;
constexpr int kBottomLimbX = 160;
constexpr int kBottomLimbY = 240 - (120 - 90);

double LoopSeconds()
{
    const char* text = std::getenv("VESKORA_INDI_LOOP_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 60.0;
}

// The shifts are the tracker's, whole pixels: the RA limb's along the columns (x), the DEC
// limb's along the rows (y).
struct HoldFigures {
    int frames = 0;
    double rms = 0.0;      // of the larger of each frame's two shifts, px
    double largest = 0.0;  // px
    double rmsX = 0.0, rmsY = 0.0;
    double largestX = 0.0, largestY = 0.0;
    int lost = 0;
};

// The tracked frames the guide record holds from `from` on (the record's clock).
HoldFigures Measure(const CGuideRing& ring, double from)
{
    HoldFigures figures;
    double sum = 0.0, sumX = 0.0, sumY = 0.0;
    std::uint64_t next = 0;
    ring.ReadFrom(next, [&](const GuideSample& sample) {
        if (sample.mark != GuideMark::Frame || sample.time < from)
            return;
        const double x = std::abs(sample.shiftW);
        const double y = std::abs(sample.shiftH);
        const double error = std::max(x, y);
        ++figures.frames;
        sum += error * error;
        sumX += x * x;
        sumY += y * y;
        figures.largest = std::max(figures.largest, error);
        figures.largestX = std::max(figures.largestX, x);
        figures.largestY = std::max(figures.largestY, y);
        figures.lost += sample.lost ? 1 : 0;
    });
    if (figures.frames > 0) {
        figures.rms = std::sqrt(sum / figures.frames);
        figures.rmsX = std::sqrt(sumX / figures.frames);
        figures.rmsY = std::sqrt(sumY / figures.frames);
    }
    return figures;
}

class IndiClosedLoopTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        std::string error;
        ASSERT_TRUE(m_server.Start(0, &error)) << error;
        m_mount = std::make_unique<CIndiProbe>(m_server.Port(), kTestSunTelescope);
        ASSERT_TRUE(m_mount->Connect());
        ASSERT_TRUE(m_mount->PrepareTelescope()) << m_server.Log();
        m_camera = std::make_unique<CIndiProbe>(m_server.Port(), kTestSunCameraDevice);
        ASSERT_TRUE(m_camera->Connect());
        ASSERT_TRUE(m_camera->WaitFor([](const Values& v) { return v.count(kSunSceneProperty) > 0; }))
            << m_server.Log();
        SetScene({kScale, 0.0, 0.0});

        const IndiTarget camera{"127.0.0.1", m_server.Port(), kTestSunCameraDevice};
        AddIndiCamera(camera, StretchLevels{}, [this](const std::string& line) { m_cameraLines += line + "\n"; });
        m_options.cameraAtStart = IndiCameraId(camera);
        m_options.indiTarget = QString::fromStdString(FormatIndiTarget({"127.0.0.1", m_server.Port(), kTestSunTelescope}));
        m_captureFactory = [](int) { return OpenAddedCamera(SelectedCamera()); };
    }
    void TearDown() override
    {
        PanelFixture::TearDown();
        ClearAddedCameras();
        SelectCamera("");
        SetIndiMotionMayBeInForce(false);
    }

    // The scene from the next frame on, its home where the mount points then.
    void SetScene(const SunScene& scene)
    {
        m_scene = scene;
        m_camera->SetNumbers(kSunSceneProperty, {{kSunSceneScale, scene.arcsecPerPixel},
                                                 {kSunSceneDriftX, scene.driftX},
                                                 {kSunSceneDriftY, scene.driftY}});
        ASSERT_TRUE(WhilePanelRuns(*m_camera, [&](const Values& v) {
            const CIndiProbe::Value& kept = v.at(kSunSceneProperty);
            return kept.state == IPS_OK && kept.numbers.at(kSunSceneDriftX) == scene.driftX &&
                   kept.numbers.at(kSunSceneDriftY) == scene.driftY;
        }));
    }

    // The panel started in the mode, connected to the mount, its view showing the camera's
    // Sun and processing frames.
    void StartConnected(GuidingMode mode)
    {
        m_options.guidingModeAtStart = mode;
        StartPanel();
        PressKeyOn(IDC_CONNECT);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Panel().IsLinkOpen(); }, kReadyMs))
            << StatusText().toStdString() << m_server.Log();
        ASSERT_TRUE(WhilePanelRuns(*m_camera, [](const Values& v) {
            return v.count("CCD_VIDEO_STREAM") && v.at("CCD_VIDEO_STREAM").switches.at("STREAM_ON");
        })) << m_cameraLines << m_server.Log();
        PressKeyOn(IDC_TRACK_TOGGLE);
        ASSERT_EQ(g_trackingStore.trackingEnabled, 1);
    }

    void Calibrate()
    {
        Panel().StartCalibration();
        ASSERT_TRUE(Panel().CalibrationRunning()) << StatusText().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Panel().CalibrationRunning(); }, 180000));
        const CalibrationResult& result = Panel().LastCalibration();
        ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message << StatusText().toStdString();
        if (g_trackingStore.trackingEnabled == 0)
            PressKeyOn(IDC_TRACK_TOGGLE);
    }

    // The drift starts and the picture is homed where the mount points; the limbs are
    // clicked where the home puts them, each waited for until its side is found.
    void ClickLimbsAndDrift()
    {
        SetScene({kScale, kDriftX, kDriftY});
        QTest::qWait(300);
        m_home = Pointing();
        m_homeTime = Clock::now();
        ClickInPicture({kLeftLimbX, kLeftLimbY});
        ASSERT_TRUE(QTest::qWaitFor([] { return g_trackingStore.trackingPhase == 2; }, 5000))
            << "phase " << g_trackingStore.trackingPhase << BoxTexts() << "\n" << StatusText().toStdString();
        ClickInPicture({kBottomLimbX, kBottomLimbY});
        ASSERT_TRUE(QTest::qWaitFor([] { return g_trackingStore.trackingPhase == 4; }, 5000))
            << "phase " << g_trackingStore.trackingPhase << BoxTexts() << "\n" << StatusText().toStdString();
        m_trackingFrom = Panel().GuideMonitor()->Now();
    }

    // How many times the status log holds the line.
    int Told(std::string_view line) const
    {
        return static_cast<int>(StatusText().count(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()))));
    }

    // A press in the webcam picture, as the operator clicks a limb.
    static void ClickInPicture(QPoint point)
    {
        QWidget* picture = WidgetFromHandle(g_pWebCam->m_hCapWnd);
        ASSERT_NE(picture, nullptr);
        QTest::mousePress(picture, Qt::LeftButton, {}, point);
        QTest::mouseRelease(picture, Qt::LeftButton, {}, point);
    }

    EquatorialPointing Pointing()
    {
        return {m_mount->Number("EQUATORIAL_EOD_COORD", "RA"), m_mount->Number("EQUATORIAL_EOD_COORD", "DEC")};
    }
    // Where the Sun's picture is now against its home, as the camera draws it.
    PictureOffset SunOffset()
    {
        const double seconds = std::chrono::duration<double>(Clock::now() - m_homeTime).count();
        return SceneOffset(m_scene, m_home, Pointing(), seconds);
    }

    // Whether the probe sees the condition within the time, the panel's loop running
    // meanwhile (it takes the camera's frames and the mount's answers).
    static bool WhilePanelRuns(CIndiProbe& probe, const std::function<bool(const Values&)>& condition,
                               int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return condition(probe.Snapshot()); }, timeoutMs);
    }

    void ExpectMountStopped()
    {
        EXPECT_TRUE(WhilePanelRuns(*m_mount, BothMotionsOff)) << "a motion switch stayed on";
        const EquatorialPointing before = Pointing();
        QTest::qWait(static_cast<int>(std::chrono::milliseconds(3 * kTick).count()));
        const EquatorialPointing after = Pointing();
        EXPECT_NEAR(std::remainder(after.ra - before.ra, 24.0), 0.0, 1e-7);
        EXPECT_NEAR(after.dec, before.dec, 1e-7);
    }

    CIndiTestServer m_server{{"indi_simulator_telescope", VESKORA_TEST_SUN_CAMERA}};
    std::unique_ptr<CIndiProbe> m_mount;
    std::unique_ptr<CIndiProbe> m_camera;
    std::string m_cameraLines;
    SunScene m_scene;
    EquatorialPointing m_home;
    Clock::time_point m_homeTime;
    double m_trackingFrom = 0.0;
};

struct HoldCase {
    const char* name;
    GuidingMode mode;
    bool calibrate;
    // What the simulated box's loop holds in this mode, with room for the real server's
    // 250 ms axis ticks and the stream's timing.
    double rmsLimit;
    double largestLimit;

    friend void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }
};

class IndiHoldTest : public IndiClosedLoopTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(IndiHoldTest, LimbsHeldAgainstTheDriftUntilTrackingEnds)
{
    const HoldCase& c = GetParam();
    StartConnected(c.mode);
    if (c.calibrate)
        Calibrate();
    ClickLimbsAndDrift();
    const double seconds = LoopSeconds();
    QTest::qWait(static_cast<int>(seconds * 1000));
    ASSERT_EQ(g_trackingStore.trackingPhase, 4) << StatusText().toStdString();
    ASSERT_EQ(g_trackingStore.trackingEnabled, 1) << StatusText().toStdString();

    const HoldFigures figures = Measure(Panel().GuideMonitor()->Ring(), m_trackingFrom + kSettleSeconds);
    EXPECT_GT(figures.frames, static_cast<int>((seconds - kSettleSeconds) * 6)) << "frames came slower than 6 a second";
    EXPECT_LE(figures.rms, c.rmsLimit);
    EXPECT_LE(figures.largest, c.largestLimit);
    EXPECT_EQ(figures.lost, 0);
    // The mount, not the picture, took the drift out: the Sun is where it was clicked.
    const PictureOffset offset = SunOffset();
    EXPECT_LE(std::abs(offset.x), c.largestLimit + 1.0) << "drifted " << kDriftX * seconds << " px";
    EXPECT_LE(std::abs(offset.y), c.largestLimit + 1.0) << "drifted " << kDriftY * seconds << " px";
    std::printf("%s: %.0f s, %d frames, RMS %.2f px (x %.2f, y %.2f), largest %.0f px (x %.0f, y %.0f), "
                "lost %d, Sun %.2f %.2f px from home\n",
                c.name, seconds, figures.frames, figures.rms, figures.rmsX, figures.rmsY, figures.largest,
                figures.largestX, figures.largestY, figures.lost, offset.x, offset.y);

    PressKeyOn(IDC_TRACK_TOGGLE);
    ExpectMountStopped();
}

INSTANTIATE_TEST_SUITE_P(Modes, IndiHoldTest,
                         ::testing::Values(HoldCase{"DefaultStep", GuidingMode::Default, false, 4.0, 6.0},
                                           HoldCase{"PreciseAfterCalibration", GuidingMode::Precise, true, 1.5,
                                                    4.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The camera's driver dies while a correction moves the mount: the frames stop, the
// watchdog stops the mount, and the camera's vanishing adds no second STOP. indiserver
// starts the driver again, the camera returns and tracking goes on.
TEST_F(IndiClosedLoopTest, CameraKilledWhileCorrecting_OneStopThenTrackingGoesOnAtItsReturn)
{
    StartConnected(GuidingMode::Default);
    ClickLimbsAndDrift();
    const auto moving = [](const Values& v) { return !BothMotionsOff(v); };
    ASSERT_TRUE(WhilePanelRuns(*m_mount, moving, 20000)) << StatusText().toStdString();
    const int abortsBefore = m_mount->Updates("TELESCOPE_ABORT_MOTION");
    ASSERT_TRUE(m_server.KillDriver(VESKORA_TEST_SUN_CAMERA));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_mount->Updates("TELESCOPE_ABORT_MOTION") > abortsBefore; }, 10000))
        << StatusText().toStdString();
    ExpectMountStopped();

    ASSERT_TRUE(QTest::qWaitFor([&] { return Told(kCameraLostText) == 1; }, 15000)) << StatusText().toStdString();
    EXPECT_EQ(m_mount->Updates("TELESCOPE_ABORT_MOTION"), abortsBefore + 1) << StatusText().toStdString();
    EXPECT_EQ(Told(kWatchdogStopText) + Told(kCameraLostStopText), 1) << StatusText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Told(kCameraBackText) == 1; }, 20000))
        << StatusText().toStdString() << m_cameraLines << m_server.Log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Told(kWatchdogResumeText) == 1; }, 5000)) << StatusText().toStdString();
    EXPECT_EQ(g_trackingStore.trackingEnabled, 1);
}

}  // namespace
