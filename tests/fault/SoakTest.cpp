// An hour of tracking on the simulated telescope, stepped frame by frame on its virtual
// clock: every frame is drawn from where the mount points, goes through the frame
// handler, and the corrections go through the real port to the simulated box, which
// moves the mount. The limb stays held and the memory the process holds stays flat.
#include "tests/fault/FaultPanel.h"

#include "sim/SimulatedObservatory.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kFrameSeconds = 0.066;
constexpr int kMinutes = 60;
// The sanitizer build runs everything several times slower: a shorter soak there.
constexpr int kSanitizerMinutes = 4;
constexpr int kSettleMinutes = 1;
constexpr std::size_t kNoiseBytes = 1u << 20;
// Correct guiding keeps the picture within the tracker's search range of where the limbs
// were chosen.
constexpr double kHeldPixels = 15.0;

int SoakMinutes()
{
    if (const char* given = std::getenv("VESKORA_SOAK_MINUTES"))
        return std::max(kSettleMinutes + 1, std::atoi(given));
    return UnderSanitizer() ? kSanitizerMinutes : kMinutes;
}

int FramesIn(int minutes) { return static_cast<int>(std::lround(minutes * 60 / kFrameSeconds)); }

class Soak : public FaultPanel {
protected:
    void SetUp() override
    {
        FaultPanel::SetUp();
        std::string error;
        ASSERT_TRUE(m_observatory.Open(&error)) << error;
        setenv("VESKORA_COM1", m_observatory.SlavePath().c_str(), 1);
    }

    void Step() { m_observatory.Step(kFrameSeconds, DeliverFrame); }

    // The box's record of every byte it received: the simulator's, not the panel's.
    std::size_t BoxRecordBytes()
    {
        return m_observatory.Box().Received().capacity() * sizeof(CControlBox::ReceivedByte);
    }

    CSimulatedObservatory m_observatory;
};

TEST_F(Soak, OneHourTracked)
{
    const int minutes = SoakMinutes();
    RecordProperty("simulated_minutes", minutes);
    StartPanel();
    Connect();
    StartTracking([this] { Step(); });

    const int settleFrames = FramesIn(kSettleMinutes);
    const int frames = FramesIn(minutes);
    std::size_t settledMemory = 0;
    std::size_t settledRecord = 0;
    double farthest = 0.0;
    for (int frame = 0; frame < frames; ++frame) {
        Step();
        QCoreApplication::processEvents();
        const CMount& mount = m_observatory.Mount();
        farthest = std::max({farthest, std::abs(mount.PointingX()), std::abs(mount.PointingY())});
        if (frame + 1 == settleFrames) {
            settledMemory = MemoryInUse();
            settledRecord = BoxRecordBytes();
        }
    }
    const std::size_t memory = MemoryInUse();
    const std::size_t recordGrowth = BoxRecordBytes() - settledRecord;
    RecordProperty("memory_growth_kib",
                   static_cast<int>((static_cast<long long>(memory) - static_cast<long long>(settledMemory)) / 1024));
    RecordProperty("box_record_growth_kib", static_cast<int>(recordGrowth / 1024));
    RecordProperty("farthest_pointing_px", std::to_string(farthest));

    EXPECT_LE(memory, settledMemory + recordGrowth + kNoiseBytes)
        << "from " << settledMemory << " bytes after " << kSettleMinutes << " minute(s) to " << memory;
    EXPECT_EQ(g_trackingStore.trackingPhase, 4);
    EXPECT_LT(farthest, kHeldPixels) << "the limb was lost";
    EXPECT_TRUE(Panel().IsLinkOpen());
}

}  // namespace
