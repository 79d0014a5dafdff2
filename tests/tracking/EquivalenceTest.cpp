// The optimised frame handler against the plain reference, event by event: identical
// grey frames, patches, maps, letters, phases, output frames, boxes, readouts and
// commands on thousands of seeded random and synthetic limb frames.
#include "tests/tracking/ReferenceTracker.h"
#include "tests/tracking/TrackingFixture.h"
#include "tracking/FrameHandler.h"
#include "tracking/GreyConversion.h"
#include "tracking/LimbSide.h"
#include "tracking/LimbTracking.h"
#include "tracking/ShiftSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {

template <typename T, std::size_t N>
bool SameBytes(const T (&a)[N], const T (&b)[N])
{
    return std::memcmp(a, b, sizeof a) == 0;
}

// Runs the handler under test on the shared g_trackingStore and the reference tracker on its own
// store. Each helper below sends one event to both, in the same order, so the two states can be
// compared after every step.
class EquivalenceTest : public TrackingTest {
protected:
    // Both sides start from the store the base fixture prepared; without this copy the first
    // comparison would already differ.
    EquivalenceTest() { m_ref->store = g_trackingStore; }

    ::testing::AssertionResult Same() const
    {
        // Checks field groups in a fixed order and names only the first group that differs, so a
        // failure points at the earliest stage where the two went apart.
        const TrackingStore& a = g_trackingStore;
        const TrackingStore& b = m_ref->store;
        const char* field = nullptr;
        if (!SameBytes(a.greyFrame, b.greyFrame))
            field = "greyFrame";
        else if (a.trackingEnabled != b.trackingEnabled || a.trackingPhase != b.trackingPhase)
            field = "processing switch or phase";
        else if (a.limPosition1 != b.limPosition1 || a.limPosition2 != b.limPosition2)
            field = "side letters";
        else if (a.limbPoint1.x != b.limbPoint1.x || a.limbPoint1.y != b.limbPoint1.y ||
                 a.limbPoint2.x != b.limbPoint2.x || a.limbPoint2.y != b.limbPoint2.y)
            field = "limb points";
        else if (!SameBytes(a.limbPatch1, b.limbPatch1) || !SameBytes(a.limbPatch2, b.limbPatch2))
            field = "patches";
        else if (!SameBytes(a.refPatch1, b.refPatch1) || !SameBytes(a.refPatch2, b.refPatch2))
            field = "reference patches";
        else if (!SameBytes(a.limbGradient1, b.limbGradient1) || !SameBytes(a.limbGradient2, b.limbGradient2))
            field = "current gradient maps";
        else if (!SameBytes(a.refGradient1, b.refGradient1) || !SameBytes(a.refGradient2, b.refGradient2))
            field = "reference gradient maps";
        else if (m_panel.texts != m_ref->readouts)
            field = "readouts";
        else if (m_panel.commands != m_ref->commands)
            field = "commands";
        else if (m_boxes.Texts() != m_ref->boxes)
            field = "message boxes";
        if (field)
            return ::testing::AssertionFailure() << field << " differ";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult Frame(CTestFrame& frame)
    {
        // The handler runs on `frame` and the reference on `copy`; comparing their bytes
        // afterwards checks the drawn output before Same checks the stores.
        CTestFrame copy = frame;
        VIDEOHDR* header = frame.Header();
        VIDEOHDR* copyHeader = copy.Header();
        // Both headers get the same byte count, so the short and zero counts chosen in the random
        // test reach both trackers alike.
        header->dwBytesUsed = copyHeader->dwBytesUsed = m_bytesUsed;
        OnCaptureFrame(nullptr, header);
        m_ref->OnCaptureFrame(copyHeader);
        if (frame.Bytes() != copy.Bytes())
            return ::testing::AssertionFailure() << "output frames differ";
        return Same();
    }
    void Press(int cx, int cy)
    {
        SelectLimbPoint(cx, cy);
        m_ref->SelectLimbPoint(cx, cy);
    }
    void Toggle()
    {
        OnTrackToggle();
        m_ref->OnTrackToggle();
    }
    void Reset()
    {
        OnTrackPointReset();
        m_ref->OnTrackPointReset();
    }
    void SetPanel(bool present)
    {
        // With a panel, the handler reports into the fixture's m_panel; without one,
        // g_pTrackingPanel is null and the reference's flag is cleared, so both skip readouts and
        // commands alike.
        g_pTrackingPanel = present ? &m_panel : nullptr;
        m_ref->hasPanel = present;
    }
    void SetFormat(LONG width, LONG height)
    {
        // Only width and height change; the whole format is then copied so every other field stays
        // equal on both sides.
        g_trackingStore.captureFormat.bmiHeader.biWidth = width;
        g_trackingStore.captureFormat.bmiHeader.biHeight = height;
        m_ref->store.captureFormat = g_trackingStore.captureFormat;
    }

    std::unique_ptr<CReferenceTracker> m_ref = std::make_unique<CReferenceTracker>();
    // Byte count given to both trackers for each frame: the full frame size unless the random test
    // picks another.
    DWORD m_bytesUsed = kFrameBytes;
};

// A limb-darkened Sun on a dark, noisy sky, centred at (cx, cy) in frame coordinates.
CTestFrame SunFrame(double cx, double cy, double radius, int noise, std::mt19937& rng)
{
    CTestFrame frame;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            // d2 is the squared distance from the centre in units of the radius, below 1.0 inside
            // the disc. Jitter lies in -noise..noise; noise 0 gives rng() % 1, that is no jitter.
            const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
            const int jitter = static_cast<int>(rng() % static_cast<unsigned>(2 * noise + 1)) - noise;
            // Brightness falls from 215 at the centre to 215 - 75 = 140 at the rim, with 18 for
            // the sky, clamped after jitter to 0..255.
            const int level = std::clamp((d2 < 1.0 ? static_cast<int>(215 - 75 * d2) : 18) + jitter, 0, 255);
            // The three bytes are 55, 85 and 100 percent of the level; at the centre without
            // jitter, level 215 gives 118, 182 and 215.
            frame.SetPixel(x, y, static_cast<std::uint8_t>(level * 55 / 100), static_cast<std::uint8_t>(level * 85 / 100),
                           static_cast<std::uint8_t>(level));
        }
    return frame;
}

CTestFrame RandomFrame(std::mt19937& rng)
{
    CTestFrame frame;
    std::uniform_int_distribution<int> byte(0, 255);
    // Half the frames are pure byte noise.
    if (rng() % 2 == 0) {
        for (std::uint8_t& b : frame.Bytes())
            b = static_cast<std::uint8_t>(byte(rng));
        return frame;
    }
    // Broad bright and dark regions, so sides are sometimes found.
    const int split = static_cast<int>(rng() % 320);
    // Split 0 makes the whole frame 255 - level; otherwise columns left of the split get level and
    // the rest its complement, so level 40 gives 40 and 215.
    const int level = byte(rng);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            frame.SetGrey(x, y, static_cast<std::uint8_t>(x < split ? level : 255 - level));
    return frame;
}

// 1500 events drawn with weights out of 100: 60 frames, 15 presses, 7 switch toggles, 4 resets, 3
// format changes, 3 byte counts, 3 letter pairs, 2 panel changes and 3 direct phase settings.
TEST_F(EquivalenceTest, RandomFramesPressesAndButtons)
{
    // A fixed seed replays the same event list, so a failing event number can be run again.
    std::mt19937 rng(20240611);
    // Besides the four side letters and 'o', 'x' and the zero byte are letters detection never
    // produces.
    const char letters[] = {'o', 'L', 'R', 'U', 'D', 'x', '\0'};
    for (int event = 0; event < 1500; ++event) {
        const unsigned kind = rng() % 100;
        if (kind < 60) {
            CTestFrame frame = RandomFrame(rng);
            ASSERT_TRUE(Frame(frame)) << "event " << event;
        } else if (kind < 75) {
            // Press coordinates run from -10 to 329 and from -10 to 249, so some fall outside the
            // 320 by 240 picture.
            Press(static_cast<int>(rng() % 340) - 10, static_cast<int>(rng() % 260) - 10);
        } else if (kind < 82) {
            Toggle();
        } else if (kind < 86) {
            Reset();
        } else if (kind < 89) {
            // Zero, negative and oversized dimensions reach the cross drawing of both trackers.
            const LONG sizes[] = {320, 240, 160, 0, -5, 640, 1000000};
            SetFormat(sizes[rng() % 7], sizes[rng() % 7]);
        } else if (kind < 92) {
            // The full size appears twice, so it is picked half the time; one byte short and zero
            // share the rest.
            const DWORD counts[] = {kFrameBytes, kFrameBytes, kFrameBytes - 1, 0};
            m_bytesUsed = counts[rng() % 4];
        } else if (kind < 95) {
            g_trackingStore.limPosition1 = m_ref->store.limPosition1 = letters[rng() % 7];
            g_trackingStore.limPosition2 = m_ref->store.limPosition2 = letters[rng() % 7];
        } else if (kind < 97) {
            SetPanel(rng() % 2 == 0);
        } else {
            // Any phase from 0 to 4, set directly on both stores.
            g_trackingStore.trackingPhase = m_ref->store.trackingPhase = static_cast<std::int32_t>(rng() % 5);
        }
        // Checked after every event, not only frames, so presses, toggles and resets must also
        // change both stores alike.
        ASSERT_TRUE(Same()) << "event " << event;
    }
}

TEST_F(EquivalenceTest, SyntheticLimbSequences)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> drift(0.0, 0.8);
    // Processing starts switched off, so this one toggle turns it on for the sequences.
    Toggle();
    for (int sequence = 0; sequence < 12; ++sequence) {
        double cx = 170 + static_cast<int>(rng() % 40);
        double cy = 130 + static_cast<int>(rng() % 20);
        const double radius = 100 + static_cast<int>(rng() % 20);
        const int noise = static_cast<int>(rng() % 12);
        // Each sequence restarts at phase 0, so the two presses below choose limb 1 and then limb
        // 2.
        Reset();
        CTestFrame first = SunFrame(cx, cy, radius, noise, rng);
        ASSERT_TRUE(Frame(first));
        // One limb across the columns (left edge), one across the rows (bottom edge); now
        // and then the second click lands where the limb runs diagonally.
        const int jitterX = static_cast<int>(rng() % 7) - 3;
        const int jitterY = static_cast<int>(rng() % 7) - 3;
        // The press turns its y into kFrameHeight - y, so kFrameHeight - cy lands on frame row cy;
        // with cx 180 and radius 110 the first click is at x 70 before jitter.
        Press(static_cast<int>(cx - radius) + jitterX, kFrameHeight - static_cast<int>(cy) + jitterY);
        CTestFrame second = SunFrame(cx, cy, radius, noise, rng);
        // This frame lets detection settle limb 1's side before limb 2 is chosen.
        ASSERT_TRUE(Frame(second));
        // 1.5708 is about a quarter turn, putting the second click at column cx and row cy -
        // radius; one time in four, 0.8 puts it on a slanted stretch of the rim.
        const double angle = rng() % 4 == 0 ? 0.8 : 1.5708;
        Press(static_cast<int>(cx - radius * std::cos(angle)) + jitterX,
              kFrameHeight - static_cast<int>(cy - radius * std::sin(angle)) + jitterY);
        for (int f = 0; f < 160; ++f) {
            // Each frame the centre drifts by a normal step with sigma 0.8 per axis; one frame in
            // 40 jumps one axis by up to 20, and one in 150 toggles processing.
            cx += drift(rng);
            cy += drift(rng);
            if (rng() % 40 == 0)
                (rng() % 2 ? cx : cy) += static_cast<int>(rng() % 41) - 20;
            if (rng() % 150 == 0)
                Toggle();
            CTestFrame frame = SunFrame(cx, cy, radius, noise, rng);
            ASSERT_TRUE(Frame(frame)) << "sequence " << sequence << " frame " << f;
        }
        // Processing is left on, so the next sequence's detection runs.
        if (g_trackingStore.trackingEnabled == 0)
            Toggle();
    }
    // 12 sequences of 160 frames make 1920 frames; more than 1000 commands means most of them sent
    // a correction.
    EXPECT_GT(m_panel.commands.size(), 1000u);  // most frames were tracked
}

// A broad random limb profile across `columns` (or rows), moved by `shift`.
Patch ProfilePatch(const std::vector<int>& profile, bool columns, int shift, int noise, std::mt19937& rng)
{
    std::uniform_int_distribution<int> jitter(-noise, noise);
    return MakePatch([&](int c, int r) {
        // Position along the profile axis, moved by shift and clamped, so the end values repeat
        // where the shift runs off: with shift 5, columns 0 to 5 all take profile[0].
        const int along = std::clamp((columns ? c : r) - shift, 0, kPatchSize - 1);
        return std::clamp(profile[static_cast<std::size_t>(along)] + jitter(rng), 0, 255);
    });
}

std::vector<int> RandomProfile(std::mt19937& rng)
{
    std::vector<int> profile(kPatchSize);
    int level = static_cast<int>(rng() % 256);
    for (int& v : profile) {
        // A random walk with steps of -15 to 15, clamped to 0..255, gives broad slopes rather than
        // pure noise.
        level = std::clamp(level + static_cast<int>(rng() % 31) - 15, 0, 255);
        v = level;
    }
    return profile;
}

TEST_F(EquivalenceTest, TrackingOnRandomProfilesAndShifts)
{
    std::mt19937 rng(99);
    const char sides[] = {'L', 'R', 'U', 'D', 'o'};
    for (int trial = 0; trial < 1500; ++trial) {
        TrackingStore& store = g_trackingStore;
        const int noise = static_cast<int>(rng() % 6);
        // columns1 makes profile 1 vary across columns and profile 2 across rows, the pairing a
        // usable selection has.
        const bool columns1 = rng() % 2 == 0;
        // Mostly letters that fit the profiles; sometimes any letters at all.
        if (rng() % 5 != 0) {
            // L or R for the profile that varies across columns, U or D for the one that varies
            // across rows.
            store.limPosition1 = columns1 ? sides[rng() % 2] : sides[2 + rng() % 2];
            store.limPosition2 = columns1 ? sides[2 + rng() % 2] : sides[rng() % 2];
        } else {
            store.limPosition1 = sides[rng() % 5];
            store.limPosition2 = sides[rng() % 5];
        }
        const std::vector<int> profile1 = RandomProfile(rng);
        const std::vector<int> profile2 = RandomProfile(rng);
        // References stay unshifted; the current patches move by -20 to 20 along their profile
        // axis.
        const Patch ref1 = ProfilePatch(profile1, columns1, 0, noise, rng);
        const Patch ref2 = ProfilePatch(profile2, !columns1, 0, noise, rng);
        const Patch cur1 = ProfilePatch(profile1, columns1, static_cast<int>(rng() % 41) - 20, noise, rng);
        const Patch cur2 = ProfilePatch(profile2, !columns1, static_cast<int>(rng() % 41) - 20, noise, rng);
        std::copy(cur1.begin(), cur1.end(), store.limbPatch1);
        std::copy(cur2.begin(), cur2.end(), store.limbPatch2);
        // The reference maps as detection builds them; borders keep earlier trials' values.
        ComputeGradientMap(ref1.data(), store.limPosition1, store.refGradient1);
        ComputeGradientMap(ref2.data(), store.limPosition2, store.refGradient2);
        // The reference receives the store only after all setup, so both trackers start each trial
        // from identical bytes.
        m_ref->store = store;
        TrackLimb();
        m_ref->TrackLimb();
        ASSERT_TRUE(Same()) << "trial " << trial;
        // Besides the stored results, every match score on both axes for shifts -20..20 must agree
        // bit for bit.
        for (char axis : {'W', 'H'})
            for (int shift = -20; shift <= 20; ++shift) {
                const float a = MatchScore(axis, shift);
                const float b = m_ref->MatchScore(axis, shift);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "trial " << trial << " " << axis << shift;
            }
    }
}

// Every grey kernel this processor can run, not only the one the frame handler chose.
TEST(GreyKernels, EachAgreesWithThePlainMeanOnRandomAndExtremeFrames)
{
    // Two constant frames, then 40 more: even ones with every byte 250 to 255, where three-byte
    // sums approach 765, odd ones with random bytes.
    std::mt19937 rng(5);
    std::vector<std::vector<std::uint8_t>> frames;
    frames.emplace_back(kFrameBytes, 0);
    frames.emplace_back(kFrameBytes, 255);
    for (int i = 0; i < 40; ++i) {
        std::vector<std::uint8_t> frame(kFrameBytes);
        for (std::uint8_t& b : frame)
            b = static_cast<std::uint8_t>(i % 2 ? rng() : 250 + rng() % 6);
        frames.push_back(std::move(frame));
    }
    // A non-empty list keeps the inner loop from passing without checking anything.
    ASSERT_FALSE(AvailableGreyKernels().empty());
    for (const std::vector<std::uint8_t>& frame : frames) {
        std::vector<std::uint8_t> expected(kFrameWidth * kFrameHeight);
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                // Source pixels are 3 bytes in rows of 320; the grey value goes to index x * 240 +
                // y as the truncated mean, so bytes 10, 20, 31 give 61 / 3 = 20.
                const std::uint8_t* p = frame.data() + (320 * y + x) * 3;
                expected[static_cast<std::size_t>(x * 240 + y)] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
            }
        for (const GreyKernelInfo& kernel : AvailableGreyKernels()) {
            // Pre-filled with 1, so a kernel that leaves a pixel unwritten fails wherever the mean
            // there is not 1.
            std::vector<std::uint8_t> grey(kFrameWidth * kFrameHeight, 1);
            kernel.convert(frame.data(), grey.data());
            ASSERT_EQ(grey, expected) << kernel.name;
        }
    }
}

}  // namespace
