/*
 * Gives the fault tests their shared helpers: a memory reading, frame delivery through the capture
 * callback, and the FaultPanel fixture. SetUp installs a quiet simulated camera, so the only
 * frames are those DeliverFrame passes to OnCaptureFrame. StartTracking drives the panel from
 * phase 0 to 4 with clicks on the picture, and StartAndExit wraps a modal run of the panel.
 */
#include "tests/fault/FaultPanel.h"

#include "platform/capture/SimulatedCaptureDriver.h"
#include "platform/dialog/QtHandles.h"

#include <QTest>

#include <fstream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VESKORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESKORA_ASAN 1
#endif
#endif

#ifdef VESKORA_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

std::size_t MemoryInUse()
{
#ifdef VESKORA_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    // Under AddressSanitizer the live heap is read instead, so this path is only for plain builds.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    // The second statm field counts resident pages, so 5,000 pages with 4,096-byte pages read as
    // 20,480,000 bytes.
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

bool UnderSanitizer()
{
#ifdef VESKORA_ASAN
    return true;
#else
    return false;
#endif
}

void DeliverFrame(std::uint8_t* data, std::size_t size)
{
    // Zeroed, so every field left unset reaches the handler as zero; both lengths give the whole
    // buffer as used.
    VIDEOHDR header{};
    header.lpData = data;
    header.dwBufferLength = static_cast<DWORD>(size);
    header.dwBytesUsed = static_cast<DWORD>(size);
    OnCaptureFrame(nullptr, &header);
}

namespace {

// One day in milliseconds, so the driver's own frame timer never fires during a test.
constexpr int kNeverMs = 24 * 3600 * 1000;

}  // namespace

void FaultPanel::SetUp()
{
    PanelFixture::SetUp();
    m_captureFactory = [](int index) -> std::unique_ptr<CCaptureDriver> {
        // Only device 0 exists; any other index opens nothing.
        if (index != 0)
            return nullptr;
        return std::make_unique<CSimulatedCaptureDriver>([](BYTE*, std::size_t) {}, FrameSize{320, 240, 24},
                                                         kNeverMs);
    };
}

void FaultPanel::ClickInPicture(QPoint point)
{
    QWidget* picture = WidgetFromHandle(g_pWebCam->m_hCapWnd);
    ASSERT_NE(picture, nullptr);
    QTest::mousePress(picture, Qt::LeftButton, {}, point);
    QTest::mouseRelease(picture, Qt::LeftButton, {}, point);
}

void FaultPanel::StartTracking(const std::function<void()>& nextFrame)
{
    Click(IDC_TRACK_TOGGLE);
    ASSERT_EQ(g_trackingStore.trackingEnabled, 1);
    ClickInPicture(kLeftLimb);
    nextFrame();
    // A limb press followed by a frame advances two phases, so the first limb leaves phase 2 and
    // the second leaves phase 4.
    ASSERT_EQ(g_trackingStore.trackingPhase, 2) << BoxTexts();
    ClickInPicture(kBottomLimb);
    nextFrame();
    ASSERT_EQ(g_trackingStore.trackingPhase, 4) << BoxTexts();
}

bool FaultPanel::WaitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, kWaitMs);
}

std::vector<std::string> FaultPanel::StartAndExit(const std::function<void()>& whileRunning)
{
    std::vector<std::string> atStart;
    const INT_PTR result = RunPanelModal([&] {
        // Taken before whileRunning, so it holds only the boxes shown at start-up.
        atStart = m_boxes.Texts();
        whileRunning();
        Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL) << "the panel did not end";
    return atStart;
}

std::vector<MessageBoxRequest> FaultPanel::BoxesSaying(const std::string& text) const
{
    std::vector<MessageBoxRequest> boxes;
    // Matches the whole text exactly, and keeps repeated boxes.
    for (const MessageBoxRequest& box : m_boxes.Boxes()) {
        if (box.text == text)
            boxes.push_back(box);
    }
    return boxes;
}
