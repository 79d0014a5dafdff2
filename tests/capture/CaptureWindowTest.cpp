/*
 * Tests the capture window made by capCreateCaptureWindowA as a child widget of a host, driven
 * through the cap* calls against a scripted driver installed as driver 0 for each fixture test.
 * Frames the script pushes reach RecordFrame, which logs them through g_log into the running
 * test's CallbackLog and then runs that test's action. StartPreview registers the callback,
 * connects and starts the preview in that order. The tests cover the format exchange, preview
 * throttling and buffering, row order, nested loops, destroying the window in a callback, the
 * format dialog, the simulated driver and the system camera list.
 */
#include "platform/capture/Capture.h"
#include "platform/capture/CaptureDrivers.h"
#include "platform/capture/CaptureWindow.h"
#include "platform/capture/SimulatedCaptureDriver.h"
#include "platform/dialog/QtHandles.h"
#include "tests/capture/FormatDialogAnswer.h"
#include "tests/capture/ScriptedDriver.h"

#include <QApplication>
#include <QEventLoop>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// What the frame callback saw, for the test that registered it.
struct CallbackLog {
    // Copies of each header. Their lpData points into the window's buffer, so tests compare those
    // pointers but read bytes only through firstBytes.
    std::vector<VIDEOHDR> frames;
    // Read inside the callback, while the buffer still holds that frame.
    std::vector<BYTE> firstBytes;
    // Optional per-test step, run after the frame is logged.
    std::function<void(HWND, VIDEOHDR*)> action;
};
// Null outside a test. RecordFrame dereferences it unchecked, so frames may arrive only between
// SetUp and TearDown.
CallbackLog* g_log = nullptr;

LRESULT RecordFrame(HWND hwnd, VIDEOHDR* frame)
{
    g_log->frames.push_back(*frame);
    g_log->firstBytes.push_back(frame->lpData[0]);
    if (g_log->action)
        g_log->action(hwnd, frame);
    return 1;
}

class CaptureWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &m_log;
        m_host = std::make_unique<QWidget>();
        m_host->resize(400, 300);
        m_hwnd = capCreateCaptureWindowA("WEBCAMWINDOW", WS_CHILD | WS_VISIBLE, 0, 0, 320, 240,
                                         HandleFromWidget(m_host.get()), 10024);
        ASSERT_NE(m_hwnd, nullptr);
    }
    void TearDown() override { g_log = nullptr; }

    // Connects driver 0 (the script) with the callback and starts the preview.
    void StartPreview()
    {
        ASSERT_TRUE(capSetCallbackOnFrame(m_hwnd, RecordFrame));
        ASSERT_TRUE(capDriverConnect(m_hwnd, 0));
        // A 66 ms interval between previews, which the throttling test depends on.
        capPreviewRate(m_hwnd, 66);
        capPreview(m_hwnd, TRUE);
        ASSERT_TRUE(m_script->sink);
    }
    bool WaitForFrames(std::size_t count)
    {
        // Processes events while waiting. True once at least count frames are logged, false after
        // 5 s.
        return QTest::qWaitFor([&] { return m_log.frames.size() >= count; }, 5000);
    }
    QImage Shown() const { return WidgetFromHandle(m_hwnd)->grab().toImage(); }

    std::shared_ptr<DriverScript> m_script = std::make_shared<DriverScript>();
    // Declared after m_script, so it is built with the script already made, and driver 0 is
    // scripted for the fixture's whole life.
    ScriptedDriverInstalled m_installed{m_script};
    CallbackLog m_log;
    std::unique_ptr<QWidget> m_host;
    HWND m_hwnd = nullptr;
};

TEST_F(CaptureWindowTest, IsAVisibleChildPictureOfThePlacedSize)
{
    QWidget* window = WidgetFromHandle(m_hwnd);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(m_hwnd));
    EXPECT_EQ(window->parentWidget(), m_host.get());
    EXPECT_EQ(window->objectName(), "WEBCAMWINDOW");
    EXPECT_EQ(window->geometry(), QRect(0, 0, 320, 240));
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(qobject_cast<CCaptureWindow*>(window)->ControlId(), 10024);
}

TEST(CaptureWindowCreation, FailsWithoutALiveParent)
{
    // Both a null parent and a parent already destroyed are refused.
    EXPECT_EQ(capCreateCaptureWindowA("WEBCAMWINDOW", WS_CHILD | WS_VISIBLE, 0, 0, 320, 240, nullptr, 1), nullptr);
    HWND gone;
    {
        QWidget parent;
        // The handle is taken while the parent lives. The block's end destroys the parent, leaving
        // a stale handle.
        gone = HandleFromWidget(&parent);
    }
    EXPECT_EQ(capCreateCaptureWindowA("WEBCAMWINDOW", WS_CHILD, 0, 0, 320, 240, gone, 1), nullptr);
}

TEST_F(CaptureWindowTest, FormatIsExchangedAsOne44ByteBlock)
{
    m_script->format = MakeFrameFormat({176, 144, 16});
    ASSERT_TRUE(capDriverConnect(m_hwnd, 0));

    BITMAPINFO format;
    // Filling with 0xEE shows that the window itself writes every byte it reports, including the
    // zero rgbReserved.
    std::memset(&format, 0xEE, sizeof format);
    // 44 = the 40-byte header plus one 4-byte colour entry. The same size is reported for a null
    // buffer.
    EXPECT_EQ(capGetVideoFormat(m_hwnd, &format, sizeof format), 44u);
    EXPECT_EQ(format.bmiHeader.biSize, 40u);
    EXPECT_EQ(format.bmiHeader.biWidth, 176);
    EXPECT_EQ(format.bmiHeader.biHeight, 144);
    EXPECT_EQ(format.bmiHeader.biBitCount, 16);
    EXPECT_EQ(format.bmiColors[0].rgbReserved, 0);
    EXPECT_EQ(capGetVideoFormat(m_hwnd, nullptr, 0), 44u);

    format.bmiHeader.biBitCount = 24;
    EXPECT_TRUE(capSetVideoFormat(m_hwnd, &format, sizeof format));
    ASSERT_EQ(m_script->sent.size(), 1u);
    // The driver received exactly the header that was passed.
    EXPECT_EQ(std::memcmp(&m_script->sent[0], &format.bmiHeader, sizeof(BITMAPINFOHEADER)), 0);
    // A block shorter than the header is not sent at all.
    EXPECT_FALSE(capSetVideoFormat(m_hwnd, &format, 39));
    // A null block is refused as well.
    EXPECT_FALSE(capSetVideoFormat(m_hwnd, nullptr, 44));
    EXPECT_EQ(m_script->sent.size(), 1u);
    // A format the driver refuses leaves it as it was.
    format.bmiHeader.biBitCount = 8;
    EXPECT_FALSE(capSetVideoFormat(m_hwnd, &format, sizeof format));
    capGetVideoFormat(m_hwnd, &format, sizeof format);
    EXPECT_EQ(format.bmiHeader.biBitCount, 24);
}

TEST_F(CaptureWindowTest, WithoutADriverConnectAndFormatAnswerZero)
{
    // An empty script pointer installs no driver for this test's scope.
    const std::shared_ptr<DriverScript> none;
    ScriptedDriverInstalled noDriver(none);
    BITMAPINFO format{};
    EXPECT_FALSE(capDriverConnect(m_hwnd, 0));
    EXPECT_EQ(capGetVideoFormat(m_hwnd, &format, sizeof format), 0u);
    EXPECT_FALSE(capSetVideoFormat(m_hwnd, &format, sizeof format));
    EXPECT_FALSE(capDlgVideoFormat(m_hwnd));
    EXPECT_FALSE(capDriverDisconnect(m_hwnd));
    // Preview of nothing: nothing to show, nothing fails.
    EXPECT_TRUE(capSetCallbackOnFrame(m_hwnd, RecordFrame));
    // The callback can be registered, but there is no preview without a driver.
    EXPECT_FALSE(capPreview(m_hwnd, TRUE));
}

TEST_F(CaptureWindowTest, FramesCloserThanThePreviewIntervalAreNotAllHandedOver)
{
    StartPreview();
    const BITMAPINFOHEADER format = m_script->format;
    // All five are pushed before the first preview tick can hand one over.
    for (BYTE n = 1; n <= 5; ++n)
        ASSERT_TRUE(m_script->Push(SolidFrame(format, n, 0, 0)));
    ASSERT_TRUE(WaitForFrames(1));
    ASSERT_TRUE(m_script->Push(SolidFrame(format, 6, 0, 0)));
    ASSERT_TRUE(WaitForFrames(2));

    // Only the newest of the five, then the sixth.
    EXPECT_EQ(m_log.firstBytes, (std::vector<BYTE>{5, 6}));
    for (const VIDEOHDR& frame : m_log.frames) {
        // Always the same preallocated buffer.
        EXPECT_EQ(frame.lpData, m_log.frames[0].lpData);
        // 230400 = 320 x 240 x 3 bytes for the default 24-bit format.
        EXPECT_EQ(frame.dwBufferLength, 230400u);
        EXPECT_EQ(frame.dwBytesUsed, 230400u);
    }
    // Capture times never go backwards.
    EXPECT_LE(m_log.frames[0].dwTimeCaptured, m_log.frames[1].dwTimeCaptured);
}

TEST_F(CaptureWindowTest, FramesOfAnotherSizeAreDropped)
{
    StartPreview();
    // 1000 bytes matches no frame of the current format.
    const std::vector<BYTE> wrong(1000, 7);
    ASSERT_TRUE(m_script->Push(wrong));
    ASSERT_TRUE(m_script->Push(SolidFrame(m_script->format, 9, 0, 0)));
    ASSERT_TRUE(WaitForFrames(1));
    EXPECT_EQ(m_log.firstBytes, (std::vector<BYTE>{9}));
}

TEST_F(CaptureWindowTest, PictureShowsWhatTheCallbackDrewRightSideUp)
{
    // The callback marks the first 10 rows of the data, which are the bottom lines.
    m_log.action = [](HWND, VIDEOHDR* frame) {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // Data row 0 is the bottom line of the picture, and a row is 320 x 3 bytes. Bytes
                // 0, 0, 255 are blue, green, red, so they show as red.
                BYTE* p = frame->lpData + (y * 320 + x) * 3;
                p[0] = 0;
                p[1] = 0;
                p[2] = 255;
            }
    };
    StartPreview();
    ASSERT_TRUE(m_script->Push(SolidFrame(m_script->format, 0, 200, 0)));
    ASSERT_TRUE(WaitForFrames(1));

    const QImage shown = Shown();
    // Data rows 0 to 9 appear as shown rows 230 to 239.
    EXPECT_EQ(shown.pixelColor(5, 235), QColor(255, 0, 0));    // bottom left: the mark
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(0, 200, 0));      // top left: the frame
    EXPECT_EQ(shown.pixelColor(315, 235), QColor(0, 200, 0));
}

TEST_F(CaptureWindowTest, SixteenBitFramesAreShownToo)
{
    // 2 bytes per pixel, so the frame is 153600 bytes.
    m_script->format = MakeFrameFormat({320, 240, 16});
    StartPreview();
    std::vector<BYTE> frame(FrameBytes(m_script->format));
    for (std::size_t i = 0; i < frame.size(); i += 2) {
        frame[i] = 0x1F;  // pure blue in 5-5-5, little-endian
        frame[i + 1] = 0x00;
    }
    ASSERT_TRUE(m_script->Push(frame));
    ASSERT_TRUE(WaitForFrames(1));
    const QColor shown = Shown().pixelColor(100, 100);
    EXPECT_EQ(shown.red(), 0);
    EXPECT_EQ(shown.green(), 0);
    // Five bits of blue widened to eight may fall short of 255, hence only a lower bound.
    EXPECT_GT(shown.blue(), 240);
}

TEST_F(CaptureWindowTest, ACallbackInAModalLoopIsNotEnteredAgain)
{
    // depth counts callbacks running at once, and deepest is the most seen.
    int depth = 0, deepest = 0, pushed = 0;
    m_log.action = [&](HWND hwnd, VIDEOHDR*) {
        ++depth;
        deepest = std::max(deepest, depth);
        // Only the first frame opens the nested loop.
        if (m_log.frames.size() == 1) {
            // As a message box would: a nested loop while the driver keeps delivering,
            // long enough for several preview ticks, with the preview restarted on the
            // way, so that a fresh timer is running too.
            capPreview(hwnd, FALSE);
            capPreview(hwnd, TRUE);
            QEventLoop loop;
            QTimer feeder;
            QObject::connect(&feeder, &QTimer::timeout, [&] {
                // Pushes values 101 to 130 at 10 ms apart, then leaves the loop after the
                // thirtieth.
                m_script->Push(SolidFrame(m_script->format, static_cast<BYTE>(100 + ++pushed), 0, 0));
                if (pushed == 30)
                    loop.quit();
            });
            feeder.start(10);
            loop.exec();
        }
        --depth;
    };
    StartPreview();
    ASSERT_TRUE(m_script->Push(SolidFrame(m_script->format, 1, 0, 0)));
    ASSERT_TRUE(WaitForFrames(2));
    // No callback was entered while the first one ran its loop.
    EXPECT_EQ(deepest, 1);
    // The frame that waited during the loop is the newest one.
    EXPECT_EQ(m_log.firstBytes[1], 130);
}

TEST_F(CaptureWindowTest, WindowDestroyedInsideTheCallbackIsSafe)
{
    m_log.action = [&](HWND, VIDEOHDR* frame) {
        // Destroying the host destroys the capture window inside its own frame callback.
        m_host.reset();
        frame->lpData[frame->dwBytesUsed - 1] = 1;  // the buffer outlives the window
    };
    StartPreview();
    ASSERT_TRUE(m_script->Push(SolidFrame(m_script->format, 1, 0, 0)));
    ASSERT_TRUE(WaitForFrames(1));
    EXPECT_FALSE(IsWindow(m_hwnd));
    // The driver was released with the window.
    EXPECT_EQ(m_script->alive, 0);
}

TEST_F(CaptureWindowTest, PreviewOffStopsFramesAndDisconnectReleasesTheDriver)
{
    StartPreview();
    // Turning overlay off succeeds; turning it on is refused.
    EXPECT_TRUE(capOverlay(m_hwnd, FALSE));  // changes nothing
    EXPECT_FALSE(capOverlay(m_hwnd, TRUE));
    ASSERT_TRUE(m_script->Push(SolidFrame(m_script->format, 1, 0, 0)));
    ASSERT_TRUE(WaitForFrames(1));

    capPreview(m_hwnd, FALSE);
    // Preview off stops the driver once, and it refuses frames after that.
    EXPECT_EQ(m_script->stops, 1);
    EXPECT_FALSE(m_script->Push(SolidFrame(m_script->format, 2, 0, 0)));

    EXPECT_TRUE(capDriverDisconnect(m_hwnd));
    EXPECT_EQ(m_script->alive, 0);
    // Nothing is left to disconnect.
    EXPECT_FALSE(capDriverDisconnect(m_hwnd));
}

// Set by RecordNoFrames to the handle it was called for.
HWND g_toldNoFrames = nullptr;

void RecordNoFrames(HWND hwnd)
{
    g_toldNoFrames = hwnd;
}

// A replayed file without a frame: the window says so where the picture would be, in
// yellow on the empty view, and tells whoever registered for it.
TEST_F(CaptureWindowTest, FileWithoutFramesIsSaidInTheView)
{
    g_toldNoFrames = nullptr;
    ASSERT_TRUE(capSetCallbackOnNoFrames(m_hwnd, RecordNoFrames));
    StartPreview();
    auto* window = qobject_cast<CCaptureWindow*>(WidgetFromHandle(m_hwnd));
    ASSERT_NE(window, nullptr);
    // Counts pixels that are bright in red and green and low in blue, which is the notice's
    // yellow.
    const auto yellowPixels = [this] {
        const QImage shown = Shown();
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                count += c.red() > 180 && c.green() > 180 && c.blue() < 100;
            }
        }
        return count;
    };
    EXPECT_EQ(yellowPixels(), 0);

    ASSERT_TRUE(m_script->TellNoFrames());
    EXPECT_TRUE(window->NoFramesToPlay());
    EXPECT_EQ(g_toldNoFrames, m_hwnd);
    // More than 50 such pixels means the notice text was drawn.
    EXPECT_GT(yellowPixels(), 50) << "no text on the view";
}

TEST_F(CaptureWindowTest, OperationsOnADestroyedWindowAnswerZero)
{
    StartPreview();
    // Destroying the host destroys the window and its driver.
    m_host.reset();
    EXPECT_EQ(m_script->alive, 0);  // the driver went with the window

    BITMAPINFO format{};
    format.bmiHeader = MakeFrameFormat({320, 240, 24});
    // Each call on the dead handle must return 0. The name labels a failure.
    const std::vector<std::pair<const char*, std::function<long()>>> operations = {
        {"callback", [&] { return long(capSetCallbackOnFrame(m_hwnd, RecordFrame)); }},
        {"connect", [&] { return long(capDriverConnect(m_hwnd, 0)); }},
        {"disconnect", [&] { return long(capDriverDisconnect(m_hwnd)); }},
        {"get format", [&] { return long(capGetVideoFormat(m_hwnd, &format, sizeof format)); }},
        {"set format", [&] { return long(capSetVideoFormat(m_hwnd, &format, sizeof format)); }},
        {"preview rate", [&] { return long(capPreviewRate(m_hwnd, 66)); }},
        {"overlay", [&] { return long(capOverlay(m_hwnd, FALSE)); }},
        {"preview", [&] { return long(capPreview(m_hwnd, TRUE)); }},
        {"format dialog", [&] { return long(capDlgVideoFormat(m_hwnd)); }},
    };
    for (const auto& [name, operation] : operations)
        EXPECT_EQ(operation(), 0) << name;
    // The connect on the dead handle created no driver.
    EXPECT_EQ(m_script->alive, 0);  // no driver was connected on the dead handle
    EXPECT_TRUE(m_script->sent.empty());
}

TEST_F(CaptureWindowTest, FormatDialogListsTheDriversSizesAndOkSetsTheChosenOne)
{
    // The sizes the script offers, which the dialog lists in this order.
    m_script->sizes = {{160, 120, 24}, {320, 240, 24}, {320, 240, 16}};
    StartPreview();

    bool seen = false;
    QStringList items;
    // Answers with row 2 and OK, as the 320 x 240, 16-bit format sent below confirms.
    AnswerFormatDialog(2, true, &seen, &items);
    EXPECT_TRUE(capDlgVideoFormat(m_hwnd));
    EXPECT_TRUE(seen);
    EXPECT_EQ(items, (QStringList{"160 x 120, 24 bits", "320 x 240, 24 bits", "320 x 240, 16 bits"}));
    ASSERT_EQ(m_script->sent.size(), 1u);
    EXPECT_EQ(SizeOf(m_script->sent[0]), (FrameSize{320, 240, 16}));
    EXPECT_EQ(m_script->sent[0].biCompression, BI_RGB);

    // Frames of the new format now reach the callback in a buffer of that size.
    std::vector<BYTE> frame(FrameBytes(m_script->format), 3);
    ASSERT_TRUE(m_script->Push(frame));
    ASSERT_TRUE(WaitForFrames(1));
    // 153600 = 320 x 240 x 2.
    EXPECT_EQ(m_log.frames.back().dwBytesUsed, 153600u);

    // Cancel: shown, nothing set.
    seen = false;
    AnswerFormatDialog(0, false, &seen);
    EXPECT_TRUE(capDlgVideoFormat(m_hwnd));
    EXPECT_TRUE(seen);
    EXPECT_EQ(m_script->sent.size(), 1u);
}

TEST_F(CaptureWindowTest, SimulatedDriverPreviewsWhatItsSourceDraws)
{
    int drawn = 0;
    // Replaces driver 0 with a simulated driver whose source fills the whole buffer with a count
    // that grows on each draw.
    SetCaptureDriverFactory([&](int index) -> std::unique_ptr<CCaptureDriver> {
        if (index != 0)
            return nullptr;
        return std::make_unique<CSimulatedCaptureDriver>([&](BYTE* data, std::size_t size) {
            std::fill(data, data + size, static_cast<BYTE>(++drawn));
        });
    });
    ASSERT_TRUE(capSetCallbackOnFrame(m_hwnd, RecordFrame));
    ASSERT_TRUE(capDriverConnect(m_hwnd, 0));
    BITMAPINFO format{};
    capGetVideoFormat(m_hwnd, &format, sizeof format);
    EXPECT_EQ(SizeOf(format.bmiHeader), (FrameSize{320, 240, 24}));
    // It offers its one size only.
    format.bmiHeader.biWidth = 160;
    // Any other size is refused.
    EXPECT_FALSE(capSetVideoFormat(m_hwnd, &format, sizeof format));

    int partial = 0;
    m_log.action = [&](HWND, VIDEOHDR* frame) {
        // A frame whose last byte differs from its first was handed over while being drawn.
        if (frame->lpData[frame->dwBytesUsed - 1] != frame->lpData[0])
            ++partial;
    };
    capPreview(m_hwnd, TRUE);
    ASSERT_TRUE(WaitForFrames(3));
    EXPECT_EQ(partial, 0);  // whole frames only
    for (BYTE first : m_log.firstBytes) {
        // Every first byte is a count the source actually drew.
        EXPECT_GE(first, 1);
        EXPECT_LE(first, drawn);
    }
}

TEST(CameraDrivers, AreTheCamerasTheSystemLists)
{
    const auto cameras = QMediaDevices::videoInputs();
    // An index below 0 or past the last listed camera yields no driver.
    EXPECT_EQ(CreateCaptureDriver(-1), nullptr);
    EXPECT_EQ(CreateCaptureDriver(static_cast<int>(cameras.size())), nullptr);
    // Without cameras, only the range checks run.
    if (cameras.isEmpty())
        return;
    const std::unique_ptr<CCaptureDriver> first = CreateCaptureDriver(0);
    ASSERT_NE(first, nullptr);
    // The first system camera starts at 320 x 240, 24 bits.
    EXPECT_EQ(SizeOf(first->Format()), (FrameSize{320, 240, 24}));
}

}  // namespace
