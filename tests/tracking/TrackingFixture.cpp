/*
 * Gives each tracker test the start-up tracker in both global objects and a recording panel
 * installed for the test's lifetime. It also builds frames whose header points at their own bytes
 * and column-major 60x60 patches.
 */
#include "tests/tracking/TrackingFixture.h"

#include "tracking/FrameHandler.h"
#include "tracking/LimbTracking.h"


void ResetTrackingStore()
{
    ResetTrackingStore(g_trackingStore);
    ResetTrackerState(g_trackerState);
}

CTestFrame::CTestFrame(std::uint8_t fill) : m_bytes(kFrameBytes, fill) {}

VIDEOHDR* CTestFrame::Header()
{
    // The header is refreshed on every call, so it follows the vector's current buffer and size.
    m_header.lpData = m_bytes.data();
    m_header.dwBufferLength = static_cast<DWORD>(m_bytes.size());
    m_header.dwBytesUsed = static_cast<DWORD>(m_bytes.size());
    return &m_header;
}

void CTestFrame::SetPixel(int x, int y, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2)
{
    // Pixels are row-major at (kFrameWidth*y+x)*3; x and y must lie inside the frame.
    std::uint8_t* p = m_bytes.data() + (kFrameWidth * y + x) * 3;
    p[0] = b0;
    p[1] = b1;
    p[2] = b2;
}

std::array<std::uint8_t, 3> CTestFrame::Pixel(int x, int y) const
{
    const std::uint8_t* p = m_bytes.data() + (kFrameWidth * y + x) * 3;
    return {p[0], p[1], p[2]};
}

Patch MakePatch(const std::function<int(int column, int row)>& value)
{
    Patch patch{};
    for (int c = 0; c < kPatchSize; ++c)
        for (int r = 0; r < kPatchSize; ++r)
            patch[c * kPatchSize + r] = static_cast<std::uint8_t>(value(c, r));
    return patch;
}

Patch SidePatch(char side)
{
    switch (side) {
    case 'L': return MakePatch([](int c, int) { return c < 30 ? 200 : 50; });
    case 'R': return MakePatch([](int c, int) { return c < 30 ? 50 : 200; });
    case 'U': return MakePatch([](int, int r) { return r < 30 ? 200 : 50; });
    case 'D': return MakePatch([](int, int r) { return r < 30 ? 50 : 200; });
    default: return MakePatch([](int, int) { return 120; });
    }
}

TrackingTest::TrackingTest()
{
    ResetTrackingStore();
    g_pTrackingPanel = &m_panel;
}

// The global panel pointer is cleared so it never outlives m_panel.
TrackingTest::~TrackingTest() { g_pTrackingPanel = nullptr; }
