// The panel's guiding around the tracker, through the real panel and a pseudo-terminal
// box: the guiding directions turn tracking's corrections (never the buttons), the runaway
// guard stops a correction that pushes the limb away, and the frame watchdog stops one the
// camera stopped watching. The guiding clock is the test's.
#include "tests/support/PanelFixture.h"

#include "guiding/GuidingTexts.h"
#include "platform/capture/CameraCatalogue.h"
#include "tests/capture/ScriptedDriver.h"
#include "tracking/Tracker.h"

#include <QFile>
#include <QSettings>

#include <string>

namespace {

class GuidingPanelTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        StartPanel();
        Panel().SetGuidingClock([this] { return m_now; });
        Connect();
        WireBytes();
        g_trackingStore.trackingPhase = 4;
        g_trackingStore.trackingEnabled = 1;
    }

    // One tracked frame at time t, as the tracker hands it over.
    void Frame(double t, int shiftW, int shiftH, MotionCommand chosen)
    {
        m_now = t;
        Panel().SendCorrection(shiftW, shiftH, chosen);
    }
    void Tick(double t)
    {
        m_now = t;
        Panel().OnGuidingTick();
    }
    static QString Line(std::string_view text)
    {
        return QStringLiteral("\r\n") + QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    double m_now = 0.0;
};

struct MappingCase {
    const char* name;
    DirectionsPreset preset;
    MotionCommand chosen;
    std::string wire;
};

class DirectionsTest : public GuidingPanelTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(DirectionsTest, TrackingCorrectionGoesOutTurned_ButtonsNever)
{
    const MappingCase& c = GetParam();
    Panel().SetDirections(PresetDirections(c.preset));
    Frame(0.0, 0, 0, c.chosen);
    EXPECT_EQ(WireBytes(), c.wire);

    g_trackingStore.trackingEnabled = 0;
    PressKeyOn(IDC_MOUSE);
    Press(IDC_RA_PLUS);
    Release(IDC_RA_PLUS);
    EXPECT_EQ(WireBytes(), "RS");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectionsTest,
    ::testing::Values(MappingCase{"DefaultRaPlus", DirectionsPreset::Default, MotionCommand::RaPlus, "R"},
                      MappingCase{"DefaultDecMinus", DirectionsPreset::Default, MotionCommand::DecMinus, "L"},
                      MappingCase{"RaReversed", DirectionsPreset::RaReversed, MotionCommand::RaPlus, "D"},
                      MappingCase{"RaReversedKeepsDec", DirectionsPreset::RaReversed, MotionCommand::DecPlus, "U"},
                      MappingCase{"DecReversed", DirectionsPreset::DecReversed, MotionCommand::DecPlus, "L"},
                      MappingCase{"Swapped", DirectionsPreset::Swapped, MotionCommand::RaPlus, "U"},
                      MappingCase{"StopStaysStop", DirectionsPreset::Swapped, MotionCommand::Stop, "S"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuidingPanelTest, Directions_KeptInTheSideFileNotInTheSettingsFile)
{
    Panel().SetDirections(PresetDirections(DirectionsPreset::DecReversed));
    QSettings side(QStringLiteral("veskora.ini"), QSettings::IniFormat);
    EXPECT_EQ(side.value(QStringLiteral("guiding/directions")).toString(), "RA+,DEC-");
    EXPECT_EQ(ReadSettingsFile(), EncodeSettings(DefaultSettings()));  // untouched
}

// The side file as the panel finds it at start.
class SideFileTest : public PanelFixture {
protected:
    void StartWith(const QByteArray& text)
    {
        QFile side(QStringLiteral("veskora.ini"));
        ASSERT_TRUE(side.open(QIODevice::WriteOnly));
        side.write(text);
        side.close();
        StartPanel();
    }
    const QString m_damaged = QStringLiteral("\r\n") + QString::fromUtf8(kDamagedDirectionsText.data());
};

TEST_F(SideFileTest, KeptDirections_ReadAtStart)
{
    StartWith("[guiding]\ndirections=\"RA-,DEC+\"\n");
    EXPECT_EQ(Panel().Directions(), PresetDirections(DirectionsPreset::RaReversed));
    EXPECT_FALSE(StatusText().contains(m_damaged));
}

TEST_F(SideFileTest, DirectionsWrittenByHandWithoutQuotes_Read)
{
    StartWith("[guiding]\ndirections=DEC-, RA+\n");
    EXPECT_EQ(Panel().Directions(), (GuidingDirections{MotionCommand::DecMinus, MotionCommand::RaPlus}));
    EXPECT_FALSE(StatusText().contains(m_damaged));
}

TEST_F(SideFileTest, DamagedDirections_DefaultWithOneLine)
{
    StartWith("[guiding]\ndirections=RA+,RA-\n");
    EXPECT_EQ(Panel().Directions(), GuidingDirections{});
    EXPECT_EQ(StatusText().count(m_damaged), 1);
}

TEST_F(SideFileTest, NoSideFile_DefaultSilently)
{
    StartPanel();
    EXPECT_EQ(Panel().Directions(), GuidingDirections{});
    EXPECT_FALSE(StatusText().contains(m_damaged));
}

// RA+ is sent and the limb runs further away: STOP once, processing off, the limb points
// reset for the operator to choose again, and a box that stays when the status log line
// is replaced by the next reply.
TEST_F(GuidingPanelTest, RunawayGuard_StopsOnceEndsProcessingAndSaysWhy)
{
    double t = 0.0;
    for (int shift = 4; shift <= 12 && g_trackingStore.trackingEnabled != 0; ++shift, t += 0.2)
        Frame(t, shift, 0, MotionCommand::RaPlus);
    EXPECT_EQ(g_trackingStore.trackingEnabled, 0);
    const std::string wire = WireBytes();
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.back(), 'S');
    EXPECT_EQ(wire.find('S'), wire.size() - 1);
    EXPECT_TRUE(StatusText().endsWith(Line(kRunawayLogText) + Line(kChooseLimbsAgainText)));
    EXPECT_EQ(g_trackingStore.trackingPhase, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_boxes.Boxes().empty(); }, kWaitMs));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{std::string(kRunawayBoxText)});
}

// The operator's own "추적시작" off and on resumes on the same limb points, with one STOP
// for the correction in force; only guiding that ends itself resets them.
TEST_F(GuidingPanelTest, OperatorsOwnSwitch_ResumesOnTheSameLimbPoints)
{
    g_trackingStore.limbPoint1 = LimbPoint{70, 120};
    g_trackingStore.limbPoint2 = LimbPoint{160, 30};
    Frame(0.0, 5, 0, MotionCommand::RaPlus);
    PressKeyOn(IDC_TRACK_TOGGLE);
    EXPECT_EQ(g_trackingStore.trackingEnabled, 0);
    PressKeyOn(IDC_TRACK_TOGGLE);
    EXPECT_EQ(g_trackingStore.trackingEnabled, 1);
    EXPECT_EQ(g_trackingStore.trackingPhase, 4);
    EXPECT_EQ(g_trackingStore.limbPoint1.x, 70);
    EXPECT_EQ(g_trackingStore.limbPoint2.x, 160);
    EXPECT_EQ(WireBytes(), "RS");
    EXPECT_FALSE(StatusText().contains(Line(kChooseLimbsAgainText)));
}

TEST_F(GuidingPanelTest, RunawayGuard_QuietWhileTheCorrectionBringsTheLimbBack)
{
    double t = 0.0;
    for (int shift : {6, 6, 5, 5, 4, 4, 3, 2, 1, 0, 0})
        Frame(t += 0.066, shift, 0, shift >= 4 ? MotionCommand::RaPlus : MotionCommand::Stop);
    EXPECT_EQ(g_trackingStore.trackingEnabled, 1);
    EXPECT_EQ(WireBytes(), "RRRRRRSSSSS");
}

// The camera stops in the middle of RA+: exactly one STOP, however long it stays away;
// tracking goes on when frames return.
TEST_F(GuidingPanelTest, FrameWatchdog_OneStopWhenFramesStopMidCorrection)
{
    Frame(0.0, 6, 0, MotionCommand::RaPlus);
    Frame(0.066, 6, 0, MotionCommand::RaPlus);
    EXPECT_EQ(WireBytes(), "RR");
    Tick(0.9);
    EXPECT_EQ(WireBytes(), "");
    for (double t = 1.1; t < 5.0; t += 0.1)
        Tick(t);
    EXPECT_EQ(WireBytes(), "S");
    EXPECT_TRUE(StatusText().endsWith(Line(kWatchdogStopText)));

    Frame(5.0, 5, 0, MotionCommand::RaPlus);
    EXPECT_EQ(WireBytes(), "R");
    EXPECT_TRUE(StatusText().endsWith(Line(kWatchdogResumeText)));
}

TEST_F(GuidingPanelTest, FrameWatchdog_SilentWhileStoppedOrNotTracking)
{
    Frame(0.0, 0, 0, MotionCommand::Stop);
    for (double t = 0.1; t < 3.0; t += 0.1)
        Tick(t);
    Frame(3.0, 6, 0, MotionCommand::RaPlus);
    g_trackingStore.trackingEnabled = 0;
    for (double t = 3.1; t < 6.0; t += 0.1)
        Tick(t);
    EXPECT_EQ(WireBytes(), "SR");
}

// ---- the camera vanishes while the view runs ----

class CameraLossTest : public GuidingPanelTest {
protected:
    void SetUp() override
    {
        m_captureFactory = [this](int index) -> std::unique_ptr<CCaptureDriver> {
            return index == 0 ? std::make_unique<ScriptedDriver>(m_script) : nullptr;
        };
        GuidingPanelTest::SetUp();
        ASSERT_TRUE(m_script->presence);
    }
    std::shared_ptr<DriverScript> m_script = std::make_shared<DriverScript>();
};

TEST_F(CameraLossTest, MidCorrection_OneStopAtOnce_TrackingGoesOnWhenItReturns)
{
    Frame(0.0, 6, 0, MotionCommand::RaPlus);
    EXPECT_EQ(WireBytes(), "R");

    ASSERT_TRUE(m_script->SetPresent(false));
    EXPECT_EQ(WireBytes(), "S");
    EXPECT_TRUE(StatusText().endsWith(Line(kCameraLostText) + Line(kCameraLostStopText))) << StatusText().toStdString();
    // However long it stays away, the watchdog sends nothing more.
    for (double t = 0.1; t < 5.0; t += 0.1)
        Tick(t);
    EXPECT_EQ(WireBytes(), "");

    ASSERT_TRUE(m_script->SetPresent(true));
    EXPECT_TRUE(StatusText().endsWith(Line(kCameraBackText)));
    Frame(5.0, 5, 0, MotionCommand::RaPlus);
    EXPECT_EQ(WireBytes(), "R");
    EXPECT_TRUE(StatusText().endsWith(Line(kWatchdogResumeText)));
    EXPECT_EQ(g_trackingStore.trackingEnabled, 1);
}

TEST_F(CameraLossTest, NoCorrectionInForce_NoStop)
{
    Frame(0.0, 0, 0, MotionCommand::Stop);
    EXPECT_EQ(WireBytes(), "S");
    ASSERT_TRUE(m_script->SetPresent(false));
    for (double t = 0.1; t < 3.0; t += 0.1)
        Tick(t);
    EXPECT_EQ(WireBytes(), "");
    EXPECT_TRUE(StatusText().endsWith(Line(kCameraLostText)));
}

// A replayed file that gives no frame: one status line, and the panel knows it from then.
TEST_F(CameraLossTest, FileWithoutFrames_OneLineAndTheStateKept)
{
    EXPECT_FALSE(Panel().NoFramesToPlay());
    ASSERT_TRUE(m_script->TellNoFrames());
    EXPECT_TRUE(Panel().NoFramesToPlay());
    EXPECT_TRUE(StatusText().endsWith(QStringLiteral("\r\n재생할 프레임이 없습니다. 재생하는 파일을 확인하십시오.")))
        << StatusText().toStdString();
}

// The camera remembered in veskora.ini is not plugged in: the first one, and a line.
TEST_F(SideFileTest, RememberedCameraMissing_FirstCameraAndOneLine)
{
    const CameraLister previous = SetCameraLister(
        [] { return std::vector<CameraInfo>{{"cam-desk", "Desk Cam", {}}, {"cam-other", "Other Cam", {}}}; });
    QSettings(QStringLiteral("veskora.ini"), QSettings::IniFormat).setValue("camera/id", "cam-scope");
    StartPanel();
    EXPECT_TRUE(StatusText().endsWith(
        QStringLiteral("\r\n기억된 카메라(cam-scope)가 없어 첫 카메라 \"Desk Cam\"를 씁니다.")))
        << StatusText().toStdString();
    EXPECT_EQ(SelectedCameraIndex(ListCameras()), 0);
    SetCameraLister(previous);
    SelectCamera({});
}

TEST_F(SideFileTest, RememberedCameraPresent_ChosenSilently)
{
    const CameraLister previous = SetCameraLister(
        [] { return std::vector<CameraInfo>{{"cam-desk", "Desk Cam", {}}, {"cam-scope", "Scope Cam", {}}}; });
    QSettings(QStringLiteral("veskora.ini"), QSettings::IniFormat).setValue("camera/id", "cam-scope");
    StartPanel();
    EXPECT_EQ(StatusText(), QStringLiteral("통신상태창입니다."));
    EXPECT_EQ(SelectedCameraIndex(ListCameras()), 1);
    SetCameraLister(previous);
    SelectCamera({});
}

}  // namespace
