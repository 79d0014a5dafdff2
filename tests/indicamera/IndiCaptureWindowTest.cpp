// The INDI camera chosen among the cameras and shown through the capture window, the path
// a webcam's frames take to the tracker: listed as "INDI: <device> @ host:port", its frames
// come to the frame callback in the view's format, and a killed server is the device
// vanishing (last picture kept) until a new server brings the frames back. Named in the
// chooser through "INDI 카메라..." and found there with "찾기", it is shown the same way.
#include "platform/capture/Capture.h"
#include "platform/capture/CameraCatalogue.h"
#include "platform/dialog/QtHandles.h"
#include "platform/indicamera/IndiCameraDialog.h"
#include "platform/indicamera/IndiCameraPlan.h"
#include "platform/indicamera/IndiCaptureDriver.h"
#include "platform/indicamera/IndiSettingsDialog.h"
#include "tests/indi/IndiProbe.h"
#include "tests/indi/IndiTestServer.h"
#include "tests/indi/PrivateNetwork.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Seen {
    int frames = 0;
    DWORD frameBytes = 0;
    int spread = 0;  // between the darkest and the brightest byte of the last frame
    std::vector<bool> presence;
};
Seen* g_seen = nullptr;

LRESULT OnFrame(HWND, VIDEOHDR* frame)
{
    ++g_seen->frames;
    g_seen->frameBytes = frame->dwBytesUsed;
    const auto [darkest, brightest] = std::minmax_element(frame->lpData, frame->lpData + frame->dwBytesUsed);
    g_seen->spread = *brightest - *darkest;
    return 1;
}

void OnPresence(HWND, BOOL present)
{
    g_seen->presence.push_back(present != FALSE);
}

class IndiCaptureWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = &m_seen;
        std::string error;
        ASSERT_TRUE(m_server.Start(0, &error)) << error;
        // The stream carries 8-bit frames, where the simulator's faint noise is black.
        CIndiProbe probe(m_server.Port(), "CCD Simulator");
        ASSERT_TRUE(probe.Connect());
        ASSERT_TRUE(probe.WaitFor([](const auto& values) { return values.count("SIMULATOR_SETTINGS") > 0; }));
        probe.SetNumbers("SIMULATOR_SETTINGS", {{"SIM_NOISE", 5000}});
        // Left at once, the probe's connection could be reset with the setting unsent.
        ASSERT_TRUE(probe.WaitFor([](const auto& values) {
            return values.at("SIMULATOR_SETTINGS").numbers.at("SIM_NOISE") == 5000;
        }));
        AddIndiCamera(Target(), {0, 30}, [this](const std::string& line) { m_lines.push_back(line); });
        m_host = std::make_unique<QWidget>();
        m_hwnd = capCreateCaptureWindowA("WEBCAMWINDOW", WS_CHILD | WS_VISIBLE, 0, 0, 320, 240,
                                         HandleFromWidget(m_host.get()), 10024);
        ASSERT_NE(m_hwnd, nullptr);
    }
    void TearDown() override
    {
        m_host.reset();
        SetCameraNamer({});
        ClearAddedCameras();
        SelectCamera("");
        g_seen = nullptr;
    }
    IndiTarget Target() const { return {"127.0.0.1", m_server.Port(), "CCD Simulator"}; }
    std::string Lines() const
    {
        std::string text;
        for (const std::string& line : m_lines)
            text += line + "\n";
        return text;
    }

    CIndiTestServer m_server{{"indi_simulator_ccd"}};
    Seen m_seen;
    std::vector<std::string> m_lines;
    std::unique_ptr<QWidget> m_host;
    HWND m_hwnd = nullptr;
};

TEST_F(IndiCaptureWindowTest, ChosenCameraFramesTakeTheWebcamPathAndVanishWithTheServer)
{
    const std::vector<CameraInfo> cameras = ListCameras();
    const std::string description = "INDI: CCD Simulator @ 127.0.0.1:" + std::to_string(m_server.Port());
    const auto listed = std::find_if(cameras.begin(), cameras.end(),
                                     [&](const CameraInfo& camera) { return camera.description == description; });
    ASSERT_NE(listed, cameras.end());
    SelectCamera(listed->id);
    EXPECT_EQ(SelectedCameraIndex(cameras), listed - cameras.begin());

    ASSERT_TRUE(capSetCallbackOnFrame(m_hwnd, OnFrame));
    ASSERT_TRUE(capSetCallbackOnPresence(m_hwnd, OnPresence));
    ASSERT_TRUE(capDriverConnect(m_hwnd, 0));
    capPreviewRate(m_hwnd, 66);
    capPreview(m_hwnd, TRUE);
    // The simulator's noise setting may reach its first exposures late: the picture must
    // come alive within the wait, not in its very first frames.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_seen.frames >= 3 && m_seen.spread > 20; }, 20000))
        << "frames: " << m_seen.frames << ", the last one's spread " << m_seen.spread << "\n"
        << Lines();
    EXPECT_EQ(m_seen.frameBytes, 320u * 240u * 3u);

    const int port = m_server.Port();
    m_server.Kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_seen.presence == std::vector<bool>{false}; }, 10000)) << Lines();
    std::string error;
    ASSERT_TRUE(m_server.Start(port, &error)) << error;
    const int framesBefore = m_seen.frames;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_seen.frames > framesBefore + 1; }, 30000)) << Lines();
    EXPECT_EQ(m_seen.presence, (std::vector<bool>{false, true}));

    capDriverDisconnect(m_hwnd);
}

// With no camera open, "화면설정" opens to name one: "찾기" lists the server's camera, "확인"
// puts it in the chooser selected, and the chooser's OK shows its frames.
TEST_F(IndiCaptureWindowTest, CameraFoundFromTheChooserIsShown)
{
    ClearAddedCameras();
    const std::string server = "127.0.0.1:" + std::to_string(m_server.Port());
    SetCameraNamer({"INDI 카메라...", [&](QWidget* parent) {
                        return AskIndiCamera(parent, server, {0, 30},
                                             [this](const std::string& line) { m_lines.push_back(line); }, {});
                    }});
    ASSERT_TRUE(capSetCallbackOnFrame(m_hwnd, OnFrame));
    capPreviewRate(m_hwnd, 66);
    capPreview(m_hwnd, TRUE);

    QStringList devices;
    QString searchLine;
    QString chosen;
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<CIndiCameraDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            auto* device = window->findChild<QComboBox*>("device");
            window->findChild<QPushButton*>("find")->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return device->count() > 0; }, 10000));
            for (int i = 0; i < device->count(); ++i)
                devices << device->itemText(i);
            searchLine = window->findChild<QLabel*>("line")->text();
            window->accept();
        });
        chooser->findChild<QPushButton*>("nameCamera")->click();
        chosen = chooser->findChild<QComboBox*>("cameras")->currentText();
        chooser->accept();
    });
    ASSERT_TRUE(capDlgVideoFormat(m_hwnd));

    EXPECT_EQ(devices, QStringList{"CCD Simulator"});
    EXPECT_EQ(searchLine.toStdString(), "INDI 서버 " + server + "에서 카메라 1대를 찾았습니다");
    EXPECT_EQ(chosen.toStdString(), "INDI: CCD Simulator @ " + server);
    EXPECT_EQ(SelectedCamera(), "indi:" + server + "/CCD Simulator");
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_seen.frames >= 2; }, 20000)) << Lines();
    capDriverDisconnect(m_hwnd);
}

// The camera's settings dialog: what the camera takes (gain, binning, a region) reaches the
// device, the levels go to be kept, and a value beyond what it offers is told in one line
// with the old one kept. A rate is offered only for the stream.
TEST_F(IndiCaptureWindowTest, SettingsDialogSendsWhatTheCameraTakes)
{
    CIndiCamera camera([this](const std::string& line) { m_lines.push_back(line); }, {}, {});
    camera.SetPreferStream(false);
    camera.Start(Target());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            camera.Pump();
            return camera.Present() && camera.DeviceNumber(kCcdGain, kCcdGainValue).has_value();
        },
        20000))
        << Lines();
    CIndiProbe probe(m_server.Port(), "CCD Simulator");
    ASSERT_TRUE(probe.Connect());

    std::vector<StretchLevels> kept;
    CIndiSettingsDialog dialog(camera, [&](const StretchLevels& levels) { kept.push_back(levels); }, nullptr);
    auto* gain = dialog.findChild<QDoubleSpinBox*>("gain");
    auto* binning = dialog.findChild<QSpinBox*>("binning");
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(binning, nullptr);
    EXPECT_EQ(dialog.findChild<QSpinBox*>("streamRate"), nullptr) << "a rate shown for exposures";
    gain->setValue(55);
    binning->setValue(2);
    dialog.findChild<QSpinBox*>("regionX")->setValue(64);
    dialog.findChild<QSpinBox*>("regionWidth")->setValue(800);
    dialog.findChild<QSpinBox*>("black")->setValue(10);
    dialog.findChild<QSpinBox*>("white")->setValue(2000);
    EXPECT_TRUE(dialog.Apply()) << Lines();
    EXPECT_TRUE(probe.WaitFor([](const auto& values) {
        return values.count(kCcdGain) && values.at(kCcdGain).numbers.at(kCcdGainValue) == 55 &&
               values.count(kCcdBinning) && values.at(kCcdBinning).numbers.at(kCcdBinningX) == 2 &&
               values.count(kCcdFrame) && values.at(kCcdFrame).numbers.at("X") == 64 &&
               values.at(kCcdFrame).numbers.at("WIDTH") == 800;
    })) << Lines();
    EXPECT_EQ(kept, (std::vector<StretchLevels>{{10, 2000}}));

    ASSERT_TRUE(QTest::qWaitFor([&] {
        camera.Pump();
        return camera.DeviceNumber(kCcdGain, kCcdGainValue) == 55.0;
    }));
    const std::size_t before = m_lines.size();
    gain->setValue(99999);
    EXPECT_FALSE(dialog.Apply());
    EXPECT_EQ(m_lines.size(), before + 1) << Lines();
    EXPECT_EQ(probe.Number(kCcdGain, kCcdGainValue), 55);
}

// On a stream the dialog offers the stream's rate, starting at the camera's own, and its
// region is the stream's.
TEST_F(IndiCaptureWindowTest, SettingsDialogOffersTheStreamsRate)
{
    CIndiCamera camera([this](const std::string& line) { m_lines.push_back(line); }, {}, {});
    camera.Start(Target());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            camera.Pump();
            return camera.Present() && camera.Streaming();
        },
        20000))
        << Lines();
    CIndiProbe probe(m_server.Port(), "CCD Simulator");
    ASSERT_TRUE(probe.Connect());

    CIndiSettingsDialog dialog(camera, {}, nullptr);
    auto* rate = dialog.findChild<QSpinBox*>("streamRate");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->value(), 10);
    rate->setValue(5);
    dialog.findChild<QSpinBox*>("regionHeight")->setValue(400);
    EXPECT_TRUE(dialog.Apply()) << Lines();
    EXPECT_TRUE(probe.WaitFor([](const auto& values) {
        return values.count(kStreamLimits) && values.at(kStreamLimits).numbers.at(kStreamRateLimit) == 5 &&
               values.count(kCcdStreamFrame) && values.at(kCcdStreamFrame).numbers.at("HEIGHT") == 400;
    })) << Lines();
}

}  // namespace

// The server's network namespace first, while the process has one thread; then the Qt
// application, on the offscreen platform.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (const std::string error = EnterPrivateNetwork(); !error.empty()) {
        std::fprintf(stderr, "cannot run indiserver apart from the machine's network: %s\n", error.c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
