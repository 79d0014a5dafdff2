// The camera chooser of the format dialog, over a listed set of cameras whose driver 0 is
// scripted; a camera the operator names there, beside the listed ones; and a camera that
// vanishes and comes back while the preview runs.
#include "platform/capture/CameraCatalogue.h"
#include "platform/capture/Capture.h"
#include "platform/capture/CaptureWindow.h"
#include "platform/dialog/QtHandles.h"
#include "tests/capture/ScriptedDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Points at the running fixture's m_presence from SetUp to TearDown. RecordPresence writes through
// it without a check.
std::vector<BOOL>* g_presence = nullptr;

// The presence callback: it records each report of the camera leaving (FALSE) or returning (TRUE),
// in order.
void RecordPresence(HWND, BOOL present)
{
    g_presence->push_back(present);
}

// The frame callback does nothing but return 1. The preview is registered with a callback, as the
// application does.
LRESULT CountFrame(HWND, VIDEOHDR*)
{
    return 1;
}

// Texts of the list's rows, top to bottom.
QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// SetUp installs a lister of two cameras and a factory whose driver 0 is a ScriptedDriver sharing
// m_script. It then creates the capture window in a host widget, connects driver 0 and starts the
// preview, so each test begins with a camera open. TearDown puts the namer, the added cameras, the
// factory, the lister and the selection back.
class CameraChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_presence = &m_presence;
        // The lister that was in place is kept, so TearDown can restore it.
        m_previousLister = SetCameraLister([] {
            return std::vector<CameraInfo>{{"cam-desk", "Desk Cam", {{640, 480, 0}, {1280, 720, 0}}},
                                           {"cam-scope", "Scope Cam", {{800, 600, 0}}}};
        });
        // No camera is selected, so SetUp's own connect records "". That is the first entry tests
        // expect in m_connected.
        SelectCamera({});
        // Driver 0 stands for the camera chosen, as the system's camera driver does.
        m_previousFactory = SetCaptureDriverFactory([this](int index) -> std::unique_ptr<CCaptureDriver> {
            // Any index but 0 yields no driver, so connecting it fails.
            if (index != 0)
                return nullptr;
            // Each connect records the camera selected at that moment. A test can then tell how
            // many connects happened and to which camera.
            m_connected.push_back(SelectedCamera());
            return std::make_unique<ScriptedDriver>(m_script);
        });
        m_host = std::make_unique<QWidget>();
        m_host->resize(400, 300);
        m_hwnd = capCreateCaptureWindowA("WEBCAMWINDOW", WS_CHILD | WS_VISIBLE, 0, 0, 320, 240,
                                         HandleFromWidget(m_host.get()), 10024);
        // Later steps need a live window handle.
        ASSERT_NE(m_hwnd, nullptr);
        ASSERT_TRUE(capSetCallbackOnFrame(m_hwnd, CountFrame));
        ASSERT_TRUE(capSetCallbackOnPresence(m_hwnd, RecordPresence));
        ASSERT_TRUE(capDriverConnect(m_hwnd, 0));
        capPreview(m_hwnd, TRUE);
        // The script's sink must be set by now, which shows that starting the preview reached the
        // scripted driver.
        ASSERT_TRUE(m_script->sink);
    }
    void TearDown() override
    {
        // The host, and with it the capture window and its driver, goes first, while the test's
        // factory and lister are still installed.
        m_host.reset();
        SetCameraNamer({});
        // Drops cameras a namer added, so ListCameras returns to the lister's two.
        ClearAddedCameras();
        SetCaptureDriverFactory(std::move(m_previousFactory));
        SetCameraLister(std::move(m_previousLister));
        SelectCamera({});
        g_presence = nullptr;
    }
    // Assumes the widget behind the handle is the CCaptureWindow made in SetUp.
    CCaptureWindow& Window() const { return *static_cast<CCaptureWindow*>(WidgetFromHandle(m_hwnd)); }
    // Renders the capture widget as it would appear, so tests read pixels from it.
    QImage Shown() const { return WidgetFromHandle(m_hwnd)->grab().toImage(); }
    // The frame bytes are blue, green, red, while QColor takes red, green, blue. Returns false if
    // the driver refuses the frame or pixel (5, 5) doesn't show it within 5 s.
    bool ShowFrame(BYTE b, BYTE g, BYTE r)
    {
        const QColor wanted(r, g, b);
        return m_script->Push(SolidFrame(m_script->format, b, g, r)) &&
               QTest::qWaitFor([&] { return Shown().pixelColor(5, 5) == wanted; }, 5000);
    }

    // The namer answers this camera, as the operator's window would.
    void InstallNamer(CameraInfo named)
    {
        // "Other camera..." is the label NameInDialog expects on the dialog's button. The callback
        // notes the dialog it was opened from and answers the camera given, with a factory that
        // yields no driver.
        SetCameraNamer({"Other camera...", [this, named](QWidget* parent) -> std::optional<CameraEntry> {
                            m_namerParent = parent;
                            return CameraEntry{named, [] { return std::unique_ptr<CCaptureDriver>(); }};
                        }});
    }
    // Answers the format dialog: names a camera with the namer's button, notes the chooser's
    // cameras, the one selected and the sizes offered, then OK or cancel.
    struct Seen {
        QStringList cameras;
        int selected = -1;
        QStringList sizes;
    };
    void NameInDialog(bool ok, Seen* seen)
    {
        // capDlgVideoFormat runs the dialog modally and does not return until it closes. A zero
        // timer fires once the dialog's loop is running and answers it from there. An ASSERT here
        // leaves only this lambda.
        QTimer::singleShot(0, [this, ok, seen] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* name = dialog->findChild<QPushButton*>("nameCamera");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), "Other camera...");
            // The chooser and format list are read after the click, so Seen records the state
            // after the camera is named.
            name->click();
            auto* chooser = dialog->findChild<QComboBox*>("cameras");
            for (int i = 0; i < chooser->count(); ++i)
                seen->cameras << chooser->itemText(i);
            seen->selected = chooser->currentIndex();
            seen->sizes = Items(dialog->findChild<QListWidget*>("formats"));
            EXPECT_EQ(m_namerParent, dialog);
            // Accept or reject ends the modal call the test is waiting on.
            ok ? dialog->accept() : dialog->reject();
        });
    }

    // Shared with every ScriptedDriver the factory makes, so the tests push frames and read the
    // format through it.
    std::shared_ptr<DriverScript> m_script = std::make_shared<DriverScript>();
    QWidget* m_namerParent = nullptr;
    std::vector<std::string> m_connected;
    std::vector<BOOL> m_presence;
    CameraLister m_previousLister;
    CaptureDriverFactory m_previousFactory;
    std::unique_ptr<QWidget> m_host;
    HWND m_hwnd = nullptr;
};

TEST_F(CameraChoiceTest, ChooserListsCamerasWithTheirOwnSizesAndOkConnectsTheChosenOne)
{
    QStringList cameras;
    QStringList deskSizes;
    QStringList scopeSizes;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* chooser = dialog->findChild<QComboBox*>("cameras");
        auto* list = dialog->findChild<QListWidget*>("formats");
        ASSERT_NE(chooser, nullptr);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < chooser->count(); ++i)
            cameras << chooser->itemText(i);
        // Opens on the camera in use: with nothing selected, that is the first listed.
        EXPECT_EQ(chooser->currentIndex(), 0);
        deskSizes = Items(list);
        EXPECT_EQ(list->currentRow(), 0);  // 320 x 240, 24 bits: the driver's format now
        chooser->setCurrentIndex(1);
        scopeSizes = Items(list);
        EXPECT_EQ(list->currentRow(), 0);
        // If the variable is set, a picture of the dialog is saved to the path it names.
        if (const char* shot = std::getenv("VESKORA_FORMAT_DIALOG_SHOT"))
            dialog->grab().save(QString::fromLocal8Bit(shot));
        dialog->accept();
    });
    // Changing the chooser inside the dialog connects nothing; only OK does, as m_connected shows
    // below.
    ASSERT_TRUE(capDlgVideoFormat(m_hwnd));

    EXPECT_EQ(cameras, (QStringList{"Desk Cam", "Scope Cam"}));
    EXPECT_EQ(deskSizes, (QStringList{"320 x 240, 24 bits", "640 x 480, 24 bits", "1280 x 720, 24 bits",
                                      "640 x 480, 16 bits", "1280 x 720, 16 bits"}));
    // Each camera's list starts with the current 320 x 240, 24-bit format. Then come its own sizes
    // at 24 bits, then at 16 bits.
    EXPECT_EQ(scopeSizes, (QStringList{"320 x 240, 24 bits", "800 x 600, 24 bits", "800 x 600, 16 bits"}));
    EXPECT_EQ(SelectedCamera(), "cam-scope");
    // "" is SetUp's connect and cam-scope is the one OK made.
    EXPECT_EQ(m_connected, (std::vector<std::string>{"", "cam-scope"}));
    // The preview runs on from the new camera, still at the tracker's format.
    EXPECT_TRUE(m_script->sink);
    EXPECT_EQ(SizeOf(m_script->format), (FrameSize{320, 240, 24}));
    EXPECT_TRUE(ShowFrame(0, 0, 200));
}

TEST_F(CameraChoiceTest, SameCameraKept_NoReconnect)
{
    // OK with the chooser unchanged.
    QTimer::singleShot(0, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept(); });
    ASSERT_TRUE(capDlgVideoFormat(m_hwnd));
    // No second connect and no selection made.
    EXPECT_EQ(m_connected, (std::vector<std::string>{""}));
    EXPECT_EQ(SelectedCamera(), "");
}

TEST_F(CameraChoiceTest, NamedCameraJoinsTheChooserSelected_OkListsAndConnectsIt)
{
    // A camera with no sizes of its own, so the dialog offers only the current format for it.
    InstallNamer({"indi:h:7624/Cam", "INDI: Cam @ h:7624", {}});
    Seen seen;
    NameInDialog(true, &seen);
    ASSERT_TRUE(capDlgVideoFormat(m_hwnd));

    EXPECT_EQ(seen.cameras, (QStringList{"Desk Cam", "Scope Cam", "INDI: Cam @ h:7624"}));
    EXPECT_EQ(seen.selected, 2);
    // A named camera without sizes is offered only the current format.
    EXPECT_EQ(seen.sizes, QStringList{"320 x 240, 24 bits"});
    EXPECT_EQ(SelectedCamera(), "indi:h:7624/Cam");
    EXPECT_EQ(m_connected, (std::vector<std::string>{"", "indi:h:7624/Cam"}));
    const std::vector<CameraInfo> listed = ListCameras();
    ASSERT_EQ(listed.size(), 3u);
    // Once accepted, the named camera stays listed after the lister's two.
    EXPECT_EQ(listed.back().id, "indi:h:7624/Cam");
}

TEST_F(CameraChoiceTest, NamedCameraCancelled_NothingChanges)
{
    InstallNamer({"indi:h:7624/Cam", "INDI: Cam @ h:7624", {}});
    Seen seen;
    NameInDialog(false, &seen);
    ASSERT_TRUE(capDlgVideoFormat(m_hwnd));

    // The dialog still showed the named camera selected, but cancel keeps nothing of it.
    EXPECT_EQ(seen.selected, 2);
    EXPECT_EQ(SelectedCamera(), "");
    EXPECT_EQ(m_connected, (std::vector<std::string>{""}));
    EXPECT_EQ(ListCameras().size(), 2u);
}

TEST_F(CameraChoiceTest, CameraNamedAgainIsSelectedWhereListed)
{
    // Names a camera whose id is already listed.
    InstallNamer({"cam-scope", "Scope Cam", {{800, 600, 0}}});
    Seen seen;
    NameInDialog(true, &seen);
    ASSERT_TRUE(capDlgVideoFormat(m_hwnd));

    // An id already listed is not added twice: the existing entry is selected.
    EXPECT_EQ(seen.cameras, (QStringList{"Desk Cam", "Scope Cam"}));
    EXPECT_EQ(seen.selected, 1);
    EXPECT_EQ(SelectedCamera(), "cam-scope");
    EXPECT_EQ(ListCameras().size(), 2u);
}

// With no camera open the dialog opens only where a camera can be named there; the one
// named is then opened.
TEST_F(CameraChoiceTest, NoCameraOpen_DialogOnlyWithANamer)
{
    // Without a connected camera and without a namer, the dialog does not open.
    capDriverDisconnect(m_hwnd);
    EXPECT_FALSE(capDlgVideoFormat(m_hwnd));

    InstallNamer({"indi:h:7624/Cam", "INDI: Cam @ h:7624", {}});
    Seen seen;
    NameInDialog(true, &seen);
    // With a namer it opens, and OK connects the named camera and starts its preview.
    ASSERT_TRUE(capDlgVideoFormat(m_hwnd));
    EXPECT_EQ(seen.selected, 2);
    EXPECT_EQ(m_connected, (std::vector<std::string>{"", "indi:h:7624/Cam"}));
    EXPECT_TRUE(m_script->sink);
    EXPECT_TRUE(ShowFrame(0, 0, 200));
}

TEST_F(CameraChoiceTest, VanishedCameraLeavesLastPictureUnderNotice_ReturnResumesPreview)
{
    // Something is on screen before the camera goes.
    ASSERT_TRUE(ShowFrame(0, 200, 0));

    ASSERT_TRUE(m_script->SetPresent(false));
    EXPECT_TRUE(Window().DeviceLost());
    EXPECT_EQ(m_presence, (std::vector<BOOL>{FALSE}));
    // The notice sits near the bottom middle: waiting for that pixel to change shows it has been
    // drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown().pixelColor(160, 230) != QColor(0, 200, 0); }, 5000));
    EXPECT_EQ(Shown().pixelColor(5, 5), QColor(0, 200, 0));  // the last picture, above the notice
    // A second report of the same absence adds no callback.
    ASSERT_TRUE(m_script->SetPresent(false));               // told twice: said once
    EXPECT_EQ(m_presence.size(), 1u);

    ASSERT_TRUE(m_script->SetPresent(true));
    EXPECT_FALSE(Window().DeviceLost());
    EXPECT_EQ(m_presence, (std::vector<BOOL>{FALSE, TRUE}));
    ASSERT_TRUE(ShowFrame(200, 0, 0));
    // Pixel (160, 230) shows the new frame again.
    EXPECT_EQ(Shown().pixelColor(160, 230), QColor(0, 0, 200));  // the notice is gone
}

}  // namespace
