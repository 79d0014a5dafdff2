/*
 * Tests the webcam view against a scripted driver installed as driver 0. Each test builds an owner
 * dialog and the view inside it, then checks four things: what the view wrote into the shared
 * tracking store, which formats reached the driver, which message boxes appeared, and what the
 * picture widget shows. The fixture first fills the store with other values, so the view's own
 * reset is visible. The driver script is shared, so its counts of starts, stops and live drivers
 * can still be read after the view has let the driver go.
 */
#include "platform/capture/Capture.h"
#include "platform/capture/CaptureWindow.h"
#include "platform/dialog/QtHandles.h"
#include "tests/capture/FormatDialogAnswer.h"
#include "tests/capture/ScriptedDriver.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tracking/FrameHandler.h"
#include "tracking/TrackingStore.h"
#include "tracking/WebCam.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

DialogTemplate OwnerTemplate()
{
    return {1, "Owner", 200, 200, "MS Sans Serif", 8, kDialogSysMenu, {}};
}

// The block the view must hold after reading the driver's format.
BITMAPINFO BlockOf(const BITMAPINFOHEADER& header)
{
    // The block is zeroed before the header is copied in, so the colour table and padding are
    // zero; SameBlock compares every byte of it.
    BITMAPINFO block{};
    block.bmiHeader = header;
    return block;
}

bool SameBlock(const BITMAPINFO& a, const BITMAPINFO& b)
{
    // The comparison covers the whole BITMAPINFO, colour table included, so both blocks must be
    // fully zeroed apart from their headers.
    return std::memcmp(&a, &b, sizeof(BITMAPINFO)) == 0;
}

class WebCamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whatever an earlier run left in the store.
        g_trackingStore.limbPoint1 = {7, 8};
        g_trackingStore.limbPoint2 = {9, 10};
        g_trackingStore.trackingPhase = 3;
        g_trackingStore.trackingEnabled = 1;
        // Zeroing the block lets the no-driver test see exactly which fields the view fills in
        // itself.
        std::memset(&g_trackingStore.captureFormat, 0, sizeof(BITMAPINFO));
    }
    // Failing window creation is a global switch, so it is cleared here or the following tests
    // would get no capture window.
    void TearDown() override { SetCaptureWindowCreationFails(false); }

    // As the main dialog does: the view is made with the owner as its parent and shown.
    void Start()
    {
        ASSERT_TRUE(m_owner.Create(nullptr));
        m_owner.ShowWindow(SW_SHOW);
        ASSERT_TRUE(m_view.Create(&m_owner));
        m_view.ShowWindow(SW_SHOW);
    }
    // The second factory covers the scripted one and answers null for every index. It is declared
    // before the dialogs, so it is destroyed after them, and its destructor puts the scripted
    // factory back.
    void WithoutDriver() { m_noDriver.emplace(nullptr); }

    QWidget* Picture() const { return WidgetFromHandle(m_view.m_hCapWnd); }
    QColor Shown(int x, int y) const { return Picture()->grab().toImage().pixelColor(x, y); }

    MessageBoxRecorder m_boxes;
    std::shared_ptr<DriverScript> m_script = std::make_shared<DriverScript>();
    // Declared before m_owner and m_view, so the factory is in place when the view is created and
    // is restored only after both are destroyed.
    ScriptedDriverInstalled m_installed{m_script};
    std::optional<ScriptedDriverInstalled> m_noDriver;
    CDialog m_owner{OwnerTemplate()};
    CWebCam m_view;
};

TEST_F(WebCamTest, StartsPreviewOfA24BitDriverWithoutSendingAFormat)
{
    Start();
    EXPECT_TRUE(m_boxes.Texts().empty());
    // The view resets the limb points to (40, 40) and (80, 40) and turns the phase and tracking
    // off, whatever the store held.
    EXPECT_EQ(g_trackingStore.limbPoint1.x, 40);
    EXPECT_EQ(g_trackingStore.limbPoint1.y, 40);
    EXPECT_EQ(g_trackingStore.limbPoint2.x, 80);
    EXPECT_EQ(g_trackingStore.limbPoint2.y, 40);
    EXPECT_EQ(g_trackingStore.trackingPhase, 0);
    EXPECT_EQ(g_trackingStore.trackingEnabled, 0);

    // A 24-bit driver is sent no format at all, and the store keeps the header exactly as it was
    // read.
    EXPECT_TRUE(m_script->sent.empty());
    EXPECT_TRUE(SameBlock(g_trackingStore.captureFormat, BlockOf(m_script->format)));
    EXPECT_EQ(m_script->starts, 1);  // preview on

    QWidget* picture = Picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->parentWidget(), m_view.GetWidget());
    EXPECT_EQ(picture->objectName(), "WEBCAMWINDOW");
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 320, 240));
    EXPECT_TRUE(picture->isVisible());
    // The view keeps its template's size.
    EXPECT_EQ(m_view.GetWidget()->size(), m_view.MapDialogRect(0, 0, 183, 160).size());
}

TEST_F(WebCamTest, SixteenBitDriverIsSent24BitsWithItsOwnSize)
{
    m_script->format = MakeFrameFormat({352, 288, 16});
    m_script->format.biXPelsPerMeter = 1234;
    m_script->format.biClrImportant = 5;
    Start();

    ASSERT_EQ(m_script->sent.size(), 1u);
    // The view changes only the bit count, compression and image size; the other fields, such as
    // pels per metre and important colours, go back as read. The image size expected is 230400,
    // that is 320 x 240 x 3, even though the size sent is 352 x 288.
    BITMAPINFOHEADER expected = MakeFrameFormat({352, 288, 16});
    expected.biXPelsPerMeter = 1234;
    expected.biClrImportant = 5;
    expected.biBitCount = 24;
    expected.biCompression = BI_RGB;
    expected.biSizeImage = 230400;
    EXPECT_EQ(std::memcmp(&m_script->sent[0], &expected, sizeof expected), 0);
    EXPECT_TRUE(SameBlock(g_trackingStore.captureFormat, BlockOf(expected)));
}

TEST_F(WebCamTest, WithoutADriverTheViewSaysSoAndStaysEmpty)
{
    WithoutDriver();
    Start();
    ASSERT_EQ(m_boxes.Texts(), (std::vector<std::string>{"웹캠 연결실패"}));
    EXPECT_EQ(m_boxes.Boxes()[0].owner, m_view.GetSafeHwnd());
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_OK);
    // The format could not be read: the zero block gets the 24-bit fields.
    const BITMAPINFOHEADER& format = g_trackingStore.captureFormat.bmiHeader;
    EXPECT_EQ(format.biBitCount, 24);
    EXPECT_EQ(format.biCompression, BI_RGB);
    EXPECT_EQ(format.biSizeImage, 230400u);
    EXPECT_EQ(format.biWidth, 0);
    // The capture window still exists without a driver, but the format dialog then answers false.
    EXPECT_TRUE(IsWindow(m_view.m_hCapWnd));
    EXPECT_FALSE(m_view.ShowFormatDialog());
}

TEST_F(WebCamTest, WithoutACaptureWindowBothFailuresAreShownInOrder)
{
    SetCaptureWindowCreationFails(true);
    Start();
    // Connecting the callback fails first, and connecting the driver is then reported as well; no
    // driver is ever made, so alive stays 0.
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"웹캠콜백함수와연결실패", "웹캠 연결실패"}));
    EXPECT_EQ(m_view.m_hCapWnd, nullptr);
    EXPECT_EQ(m_script->alive, 0);
    EXPECT_EQ(m_script->starts, 0);
    EXPECT_FALSE(m_view.ShowFormatDialog());
    m_owner.DestroyWindow();  // nothing to disconnect, nothing fails
    EXPECT_EQ(m_script->stops, 0);
}

enum class Mouse { LeftPress, LeftRelease, LeftDoubleClick, RightPress };

struct PressCase {
    const char* name;
    Mouse action;
    QPoint at;         // client position in the view
    bool selects;      // reaches the limb selection
    LimbPoint point;   // limb point 1 afterwards when it does
};

class WebCamPressTest : public WebCamTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(WebCamPressTest, OnlyLeftPressesOnThePictureChooseALimbPoint)
{
    const PressCase& c = GetParam();
    Start();
    QWidget* picture = Picture();
    // Qt Test does not hit-test: the event goes to the widget under the point.
    const bool onPicture = QRect(0, 0, 320, 240).contains(c.at);
    QWidget* target = onPicture ? picture : m_view.GetWidget();
    int picturePresses = 0;
    // Counts only the presses that reach the picture widget. It returns false so every event goes
    // on to the widget.
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++*count;
            return false;
        }
    } counter(&picturePresses);
    picture->installEventFilter(&counter);

    switch (c.action) {
    case Mouse::LeftPress: QTest::mousePress(target, Qt::LeftButton, {}, c.at); break;
    case Mouse::LeftRelease: QTest::mouseRelease(target, Qt::LeftButton, {}, c.at); break;
    case Mouse::LeftDoubleClick: QTest::mouseDClick(target, Qt::LeftButton, {}, c.at); break;
    case Mouse::RightPress: QTest::mousePress(target, Qt::RightButton, {}, c.at); break;
    }

    if (c.selects) {
        EXPECT_EQ(g_trackingStore.trackingPhase, 1);
        EXPECT_EQ(g_trackingStore.limbPoint1.x, c.point.x);
        EXPECT_EQ(g_trackingStore.limbPoint1.y, c.point.y);
        EXPECT_EQ(picturePresses, 1);  // the press went on to the capture window
    } else {
        EXPECT_EQ(g_trackingStore.trackingPhase, 0);
        EXPECT_EQ(g_trackingStore.limbPoint1.x, 40);
        EXPECT_EQ(g_trackingStore.limbPoint1.y, 40);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Presses, WebCamPressTest,
    ::testing::Values(PressCase{"BottomLine", Mouse::LeftPress, {10, 239}, true, {10, 1}},
                      // Qt Test takes (0, 0) for the centre of the widget: the top line one pixel in.
                      PressCase{"TopLine", Mouse::LeftPress, {1, 0}, true, {1, 240}},
                      PressCase{"RightColumn", Mouse::LeftPress, {319, 100}, true, {319, 140}},
                      PressCase{"BelowThePicture", Mouse::LeftPress, {10, 240}, false, {}},
                      PressCase{"RightOfThePicture", Mouse::LeftPress, {320, 10}, false, {}},
                      PressCase{"RightButton", Mouse::RightPress, {10, 10}, false, {}},
                      PressCase{"LeftRelease", Mouse::LeftRelease, {10, 10}, false, {}},
                      PressCase{"DoubleClickMessage", Mouse::LeftDoubleClick, {10, 10}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebCamTest, CrossesDrawnByTheFrameHandlerAreShown)
{
    Start();
    // A dark 320 x 240 x 24 frame in the script's format; Shown reads pixels back from a grab of
    // the picture widget.
    const std::vector<BYTE> dark = SolidFrame(m_script->format, 20, 20, 20);
    const QColor darkShown(20, 20, 20);

    // Processing off: the frame is shown as it came.
    ASSERT_TRUE(m_script->Push(dark));
    // The frame shows up only after a repaint, so the test polls until the colour appears instead
    // of reading it once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(200, 50) == darkShown; }));
    EXPECT_EQ(Shown(40, 199), darkShown);

    // With processing on, the frame handler marks limb point 1 at (40, 40) in blue and limb point
    // 2 at (80, 40) in red.
    OnTrackToggle();
    ASSERT_TRUE(m_script->Push(dark));
    // Rows count from the bottom line: frame row 40 is picture line 239 - 40.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(40, 199) == QColor(0, 0, 255); }));
    EXPECT_EQ(Shown(80, 199), QColor(255, 0, 0));
    EXPECT_EQ(Shown(40, 199 - 10), QColor(0, 0, 255));  // the column line, rows above
    EXPECT_EQ(Shown(50, 199), QColor(0, 0, 255));       // the row line, columns right
    EXPECT_EQ(Shown(200, 50), darkShown);
}

TEST_F(WebCamTest, FormatDialogOpensOnEachRequestAndTheStartFormatStays)
{
    Start();
    // Kept so that the format the store held at start can be compared after a new format has gone
    // to the driver.
    const BITMAPINFO started = g_trackingStore.captureFormat;

    bool seen = false;
    // This answer sends nothing to the driver, as the empty sent list confirms, yet the dialog
    // still counts as shown.
    AnswerFormatDialog(0, false, &seen);
    EXPECT_TRUE(m_view.ShowFormatDialog());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(m_script->sent.empty());

    seen = false;
    AnswerFormatDialog(0, true, &seen);  // 160 x 120, 24 bits
    EXPECT_TRUE(m_view.ShowFormatDialog());
    EXPECT_TRUE(seen);
    ASSERT_EQ(m_script->sent.size(), 1u);
    EXPECT_EQ(SizeOf(m_script->sent[0]), (FrameSize{160, 120, 24}));
    // The store keeps the start format even after the dialog has sent 160 x 120 to the driver.
    EXPECT_TRUE(SameBlock(g_trackingStore.captureFormat, started));
}

TEST_F(WebCamTest, EndingWithTheOwnerDisconnectsTheDriverOnce)
{
    Start();
    EXPECT_EQ(m_script->stops, 0);
    // Destroying the owner destroys the view with it: the driver is stopped exactly once, then
    // destroyed, the capture window goes, and no box appears.
    m_owner.DestroyWindow();
    EXPECT_EQ(m_script->stops, 1);
    EXPECT_EQ(m_script->alive, 0);
    EXPECT_FALSE(IsWindow(m_view.m_hCapWnd));
    EXPECT_FALSE(m_view.ShowFormatDialog());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

}  // namespace
