// The frame handler: grey copy, patches, crosses, the phase table and the frames it
// must leave alone.
#include "tests/tracking/TrackingFixture.h"
#include "tracking/FrameHandler.h"
#include "tracking/LimbTracking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

using Bytes = std::array<std::uint8_t, 3>;
// Byte triples in memory order: the blue cross sets the first byte, the red cross the third, and
// background frames are built from 7.
constexpr Bytes kBlue{255, 0, 0};
constexpr Bytes kRed{0, 0, 255};
constexpr Bytes kBackground{7, 7, 7};

class FrameHandlerTest : public TrackingTest {
protected:
    // Sets the switch directly, without going through OnTrackToggle.
    void StartProcessing() { g_trackingStore.trackingEnabled = 1; }
};

// Every pixel's grey value tells its position, so a patch shows where it was cut.
CTestFrame PositionFrame()
{
    CTestFrame frame;
    // (7x + 3y) mod 251 stays below 255 and changes between neighbours, so a patch cut in the
    // wrong place shows; (10, 20) gives 130.
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            frame.SetGrey(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % 251));
    return frame;
}

std::uint8_t PositionGrey(int x, int y)
{
    // Clamped so that positions past the edge expect the nearest frame pixel's value.
    x = std::clamp(x, 0, kFrameWidth - 1);
    y = std::clamp(y, 0, kFrameHeight - 1);
    return static_cast<std::uint8_t>((x * 7 + y * 3) % 251);
}

bool GreyFrameIsBlank()
{
    // A frame the handler rejects must leave the grey copy all zero.
    return std::all_of(std::begin(g_trackingStore.greyFrame), std::end(g_trackingStore.greyFrame),
                       [](std::uint8_t v) { return v == 0; });
}

std::set<std::pair<int, int>> PixelsOf(const CTestFrame& frame, Bytes colour)
{
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            if (frame.Pixel(x, y) == colour)
                pixels.insert({x, y});
    return pixels;
}

// The in-frame pixels of a cross on `point`: column x over rows y-15..y+14, row y over
// columns x-15..x+14.
std::set<std::pair<int, int>> CrossPixels(LimbPoint point)
{
    std::set<std::pair<int, int>> pixels;
    auto add = [&](int x, int y) {
        if (x >= 0 && x < kFrameWidth && y >= 0 && y < kFrameHeight)
            pixels.insert({x, y});
    };
    // d runs from -15 to 14, 30 pixels per line; the set counts the shared centre once, so a cross
    // wholly inside the frame has 59 pixels.
    for (int d = -15; d < 15; ++d) {
        add(point.x, point.y + d);
        add(point.x + d, point.y);
    }
    return pixels;
}

TEST_F(FrameHandlerTest, GreyValue_IsIntegerMeanOfThreeBytes_StoredColumnByColumn)
{
    struct Case {
        int x, y;
        Bytes bytes;
        std::uint8_t grey;
    };
    // The mean truncates: 0, 255, 255 gives 510 / 3 = 170 and 3, 3, 2 gives 8 / 3 = 2.
    const Case cases[] = {
        {0, 0, {10, 20, 31}, 20},      {319, 239, {255, 255, 255}, 255}, {5, 7, {0, 0, 0}, 0},
        {100, 1, {0, 0, 2}, 0},        {1, 100, {1, 1, 1}, 1},           {200, 50, {254, 255, 255}, 254},
        {319, 0, {0, 255, 255}, 170},  {0, 239, {3, 3, 2}, 2},
    };
    CTestFrame frame;
    for (const Case& c : cases)
        frame.SetPixel(c.x, c.y, c.bytes[0], c.bytes[1], c.bytes[2]);
    StartProcessing();
    EXPECT_EQ(OnCaptureFrame(nullptr, frame.Header()), 1);
    // greyFrame holds columns of kFrameHeight values, so pixel (x, y) sits at x * 240 + y.
    for (const Case& c : cases)
        EXPECT_EQ(g_trackingStore.greyFrame[c.x * kFrameHeight + c.y], c.grey) << c.x << "," << c.y;
}

TEST_F(FrameHandlerTest, Patches_AreCutAroundThePoints_NearestFramePixelBeyondTheEdge)
{
    const LimbPoint points[] = {{40, 40},  {80, 40}, {30, 30},  {290, 210}, {5, 100},
                                {319, 1},  {0, 240}, {160, 0},  {2, 238},   {318, 120}};
    CTestFrame frame = PositionFrame();
    StartProcessing();
    for (const LimbPoint point : points) {
        g_trackingStore.limbPoint1 = point;
        // Limb 2 gets the swapped point, so the two patches are checked at different places in
        // each round.
        g_trackingStore.limbPoint2 = {point.y, point.x};
        // Each point runs on a separate frame, because the handler draws its crosses into the
        // frame it is given.
        CTestFrame copy = frame;
        OnCaptureFrame(nullptr, copy.Header());
        for (int c = 0; c < kPatchSize; ++c)
            for (int r = 0; r < kPatchSize; ++r) {
                // Patches are stored column by column with their first corner at point - 30: for
                // (5, 100) column 0 of the patch is frame column -25, which takes frame column 0's
                // values.
                ASSERT_EQ(g_trackingStore.limbPatch1[c * kPatchSize + r],
                          PositionGrey(point.x - 30 + c, point.y - 30 + r))
                    << "point (" << point.x << "," << point.y << ") c=" << c << " r=" << r;
                ASSERT_EQ(g_trackingStore.limbPatch2[c * kPatchSize + r],
                          PositionGrey(point.y - 30 + c, point.x - 30 + r));
            }
    }
}

TEST_F(FrameHandlerTest, Crosses_BlueOnLimb1RedOnLimb2_ClippedToTheFrame)
{
    struct Case {
        LimbPoint limb1, limb2;
    };
    const Case cases[] = {
        {{40, 40}, {80, 40}},    // the defaults after start-up
        {{5, 100}, {319, 50}},   // row lines cut at the left and right edges
        {{100, 240}, {200, 1}},  // top line: only the column line's rows below 240
        {{0, 0}, {319, 239}},
    };
    StartProcessing();
    for (const Case& c : cases) {
        g_trackingStore.limbPoint1 = c.limb1;
        g_trackingStore.limbPoint2 = c.limb2;
        CTestFrame frame(kBackground[0]);
        OnCaptureFrame(nullptr, frame.Header());
        std::set<std::pair<int, int>> blue = CrossPixels(c.limb1);
        for (const auto& red : CrossPixels(c.limb2))
            blue.erase(red);  // the red cross is drawn last
        EXPECT_EQ(PixelsOf(frame, kBlue), blue) << c.limb1.x << "," << c.limb1.y;
        EXPECT_EQ(PixelsOf(frame, kRed), CrossPixels(c.limb2)) << c.limb2.x << "," << c.limb2.y;
        // Every remaining pixel keeps the background, so nothing is drawn beyond the two crosses.
        EXPECT_EQ(PixelsOf(frame, kBackground).size(),
                  static_cast<std::size_t>(kFrameWidth * kFrameHeight) - blue.size() -
                      CrossPixels(c.limb2).size());
    }
    // The cross on (5, 100) covers columns 0 to 19 of its row and all 30 rows of its column.
    EXPECT_EQ(CrossPixels({5, 100}).size(), 20u + 30u - 1u);
}

TEST_F(FrameHandlerTest, Crosses_FollowTheCaptureFormat_NeverBeyondTheDeliveredBytes)
{
    struct Case {
        LONG width, height;
        LimbPoint point;
        std::size_t bluePixels;  // bytes at (y * width + x) * 3 inside the frame
    };
    // A cross pixel lands at byte (y * width + x) * 3 of the delivered buffer and only while that
    // lies inside it. Zero or negative dimensions draw nothing; for 640 by 480 at (40, 119), y *
    // 640 + x stays below 76800 pixels only up to row 119. The last case's products exceed the
    // range of int and must draw nothing.
    const Case cases[] = {
        {0, 240, {40, 40}, 0},
        {320, 0, {40, 40}, 0},
        {-320, 240, {40, 40}, 0},
        {320, -240, {40, 40}, 0},
        {160, 120, {40, 40}, 59},     // a smaller format: the same 59 pixels, placed by its width
        {640, 480, {40, 400}, 0},     // every pixel of this cross lies past the frame's bytes
        {640, 480, {40, 119}, 16 + 30 - 1},  // rows 104..119 of the column line, all of the row line
        {2147483647, 2147483647, {2147483640, 2147483640}, 0},
    };
    StartProcessing();
    for (const Case& c : cases) {
        g_trackingStore.captureFormat.bmiHeader.biWidth = c.width;
        g_trackingStore.captureFormat.bmiHeader.biHeight = c.height;
        g_trackingStore.limbPoint1 = c.point;
        g_trackingStore.limbPoint2 = {-100, -100};  // draws nothing
        CTestFrame frame(kBackground[0]);
        OnCaptureFrame(nullptr, frame.Header());
        EXPECT_EQ(PixelsOf(frame, kBlue).size(), c.bluePixels) << c.width << "x" << c.height;
        EXPECT_TRUE(PixelsOf(frame, kRed).empty());
    }
}

TEST_F(FrameHandlerTest, Press_ChoosesPointsOnlyInPhases0And2)
{
    struct Case {
        int phase;
        int cx, cy;
        int phaseAfter;
        LimbPoint limb1, limb2;
    };
    // Phase 0 takes limb 1 and moves to 1, phase 2 takes limb 2 and moves to 3, other phases
    // ignore presses. The click's y becomes 240 - cy, so (100, 50) gives (100, 190) and cy 0 gives
    // row 240; clicks outside 0..319 by 0..239 change nothing.
    const Case cases[] = {
        {0, 100, 50, 1, {100, 190}, kDefaultLimbPoint2},
        {0, 100, 0, 1, {100, 240}, kDefaultLimbPoint2},
        {0, 319, 239, 1, {319, 1}, kDefaultLimbPoint2},
        {2, 100, 50, 3, kDefaultLimbPoint1, {100, 190}},
        {1, 100, 50, 1, kDefaultLimbPoint1, kDefaultLimbPoint2},
        {3, 100, 50, 3, kDefaultLimbPoint1, kDefaultLimbPoint2},
        {4, 100, 50, 4, kDefaultLimbPoint1, kDefaultLimbPoint2},
        {0, 320, 10, 0, kDefaultLimbPoint1, kDefaultLimbPoint2},  // outside the picture
        {0, -1, 10, 0, kDefaultLimbPoint1, kDefaultLimbPoint2},
        {0, 10, 240, 0, kDefaultLimbPoint1, kDefaultLimbPoint2},
        {2, 10, -1, 2, kDefaultLimbPoint1, kDefaultLimbPoint2},
    };
    for (const Case& c : cases) {
        // Each case starts from the defaults, limb 1 at (40, 40) and limb 2 at (80, 40).
        ResetTrackingStore();
        g_trackingStore.trackingPhase = c.phase;
        SelectLimbPoint(c.cx, c.cy);
        EXPECT_EQ(g_trackingStore.trackingPhase, c.phaseAfter) << c.phase << " " << c.cx << "," << c.cy;
        EXPECT_EQ(g_trackingStore.limbPoint1.x, c.limb1.x);
        EXPECT_EQ(g_trackingStore.limbPoint1.y, c.limb1.y);
        EXPECT_EQ(g_trackingStore.limbPoint2.x, c.limb2.x);
        EXPECT_EQ(g_trackingStore.limbPoint2.y, c.limb2.y);
    }
}

TEST_F(FrameHandlerTest, ProcessingOff_FramePassesUnchanged_PressStillTaken_DetectedAfterSwitchOn)
{
    CTestFrame frame = PositionFrame();
    const std::vector<std::uint8_t> before = frame.Bytes();
    // Processing is off, yet the press still moves phase 0 to 1.
    SelectLimbPoint(100, 50);
    EXPECT_EQ(OnCaptureFrame(nullptr, frame.Header()), 1);
    EXPECT_EQ(frame.Bytes(), before);
    EXPECT_EQ(g_trackingStore.trackingPhase, 1);
    EXPECT_TRUE(GreyFrameIsBlank());

    OnTrackToggle();
    EXPECT_EQ(g_trackingStore.trackingEnabled, 1);
    // The first processed frame runs detection for limb 1, moving phase 1 to 2, and draws the
    // crosses.
    OnCaptureFrame(nullptr, frame.Header());
    EXPECT_EQ(g_trackingStore.trackingPhase, 2);
    EXPECT_NE(frame.Bytes(), before);

    OnTrackToggle();
    EXPECT_EQ(g_trackingStore.trackingEnabled, 0);
}

TEST_F(FrameHandlerTest, FrameOfAnotherSize_PassesUntouched)
{
    struct Case {
        DWORD bytesUsed, bufferLength;
        bool nullData;
    };
    // Bytes used one short, three over, zero, more than the buffer holds, and a null data pointer.
    const Case cases[] = {
        {kFrameBytes - 1, kFrameBytes, false}, {kFrameBytes + 3, kFrameBytes + 3, false},
        {0, kFrameBytes, false},               {kFrameBytes, kFrameBytes - 1, false},
        {kFrameBytes, kFrameBytes, true},
    };
    StartProcessing();
    g_trackingStore.trackingPhase = 1;
    for (const Case& c : cases) {
        CTestFrame frame = PositionFrame();
        // The buffer is sized to the larger count, so its memory covers whatever the header
        // claims.
        frame.Bytes().resize(std::max<std::size_t>(c.bufferLength, c.bytesUsed));
        const std::vector<std::uint8_t> before = frame.Bytes();
        VIDEOHDR header{};
        header.lpData = c.nullData ? nullptr : frame.Bytes().data();
        header.dwBytesUsed = c.bytesUsed;
        header.dwBufferLength = c.bufferLength;
        EXPECT_EQ(OnCaptureFrame(nullptr, &header), 1);
        EXPECT_EQ(frame.Bytes(), before);
        // Phase 1 stays, so no detection ran on the rejected frame.
        EXPECT_EQ(g_trackingStore.trackingPhase, 1);
        EXPECT_TRUE(GreyFrameIsBlank());
    }
    // A null header also returns 1.
    EXPECT_EQ(OnCaptureFrame(nullptr, nullptr), 1);
}

TEST_F(FrameHandlerTest, FrameArrivingWhileADetectionBoxIsOpen_IsDropped)
{
    CTestFrame frame(kBackground[0]);  // decides nothing: limb 2 keeps 'U', the pair is usable
    g_trackingStore.limPosition1 = 'L';
    g_trackingStore.limPosition2 = 'U';
    g_trackingStore.trackingPhase = 3;  // limb 2 chosen: the result box opens
    StartProcessing();

    int nested = 0;
    // The box is shown from inside the outer OnCaptureFrame, so this nested frame arrives while it
    // is open; by then the phase is already 4, and the frame must come back untouched.
    m_boxes.OnShow([&](const MessageBoxRequest&) {
        CTestFrame other(kBackground[0]);
        const std::vector<std::uint8_t> before = other.Bytes();
        EXPECT_EQ(OnCaptureFrame(nullptr, other.Header()), 1);
        EXPECT_EQ(other.Bytes(), before);
        EXPECT_EQ(g_trackingStore.trackingPhase, 4);
        ++nested;
    });
    OnCaptureFrame(nullptr, frame.Header());
    EXPECT_EQ(nested, 1);
    // After the box closes the outer frame continues, drawing its crosses and sending one tracking
    // command.
    EXPECT_FALSE(PixelsOf(frame, kBlue).empty());
    EXPECT_EQ(m_panel.commands.size(), 1u);  // tracking ran on the detecting frame itself

    // The next frame after the box is processed again.
    m_boxes.OnShow(nullptr);
    // With the callback removed, the next frame is processed normally and sends a second command.
    CTestFrame next(kBackground[0]);
    OnCaptureFrame(nullptr, next.Header());
    EXPECT_FALSE(PixelsOf(next, kBlue).empty());
    EXPECT_EQ(m_panel.commands.size(), 2u);
}

// The operator switches processing off while limb 2's result box is open: the frame that
// opened the box sends no correction after tracking ended.
TEST_F(FrameHandlerTest, ProcessingSwitchedOffWhileTheResultBoxIsOpen_SendsNothing)
{
    CTestFrame frame(kBackground[0]);
    g_trackingStore.limPosition1 = 'L';
    g_trackingStore.limPosition2 = 'U';
    g_trackingStore.trackingPhase = 3;
    StartProcessing();

    // Switches processing off from inside the box, before the outer frame reaches tracking.
    m_boxes.OnShow([&](const MessageBoxRequest&) {
        if (g_trackingStore.trackingEnabled != 0)
            OnTrackToggle();
    });
    OnCaptureFrame(nullptr, frame.Header());
    // Phase 4 is kept: switching off does not undo the selection, it only stops the correction and
    // readouts.
    EXPECT_EQ(g_trackingStore.trackingPhase, 4);
    EXPECT_EQ(g_trackingStore.trackingEnabled, 0);
    EXPECT_TRUE(m_panel.commands.empty());
    EXPECT_TRUE(m_panel.texts.empty());
}

TEST_F(FrameHandlerTest, Reset_ReturnsToPhase0AndDefaultPoints_KeepsLettersAndProcessing)
{
    StartProcessing();
    g_trackingStore.trackingPhase = 3;
    g_trackingStore.limbPoint1 = {1, 2};
    g_trackingStore.limbPoint2 = {3, 4};
    g_trackingStore.limPosition1 = 'R';
    g_trackingStore.limPosition2 = 'D';
    // Reset touches only the phase and the points.
    OnTrackPointReset();
    EXPECT_EQ(g_trackingStore.trackingPhase, 0);
    EXPECT_EQ(g_trackingStore.limbPoint1.x, 40);
    EXPECT_EQ(g_trackingStore.limbPoint1.y, 40);
    EXPECT_EQ(g_trackingStore.limbPoint2.x, 80);
    EXPECT_EQ(g_trackingStore.limbPoint2.y, 40);
    EXPECT_EQ(g_trackingStore.limPosition1, 'R');
    EXPECT_EQ(g_trackingStore.limPosition2, 'D');
    EXPECT_EQ(g_trackingStore.trackingEnabled, 1);
    EXPECT_TRUE(m_panel.commands.empty());
}

}  // namespace
