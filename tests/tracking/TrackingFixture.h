#pragma once
// Shared pieces of the tracker tests: a panel that records what tracking shows and sends,
// the store in its start-up state, and frames and patches to feed it.
#include "platform/dialog/VideoTypes.h"
#include "settings/MotionCommand.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tracking/TrackingPanel.h"
#include "tracking/Tracker.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CFakeTrackingPanel : public CTrackingPanel {
public:
    void ShowTrackShift(const std::string& text) override { texts.push_back(text); }
    bool SendMotionCommand(MotionCommand command) override
    {
        commands.push_back(command);
        return true;
    }

    std::vector<std::string> texts;
    std::vector<MotionCommand> commands;
};

// The process-wide tracker as the program starts it.
void ResetTrackingStore();

// A 320 x 240 x 24-bit frame as the capture service hands it over.
class CTestFrame {
public:
    explicit CTestFrame(std::uint8_t fill = 0);

    void SetPixel(int x, int y, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);
    void SetGrey(int x, int y, std::uint8_t value) { SetPixel(x, y, value, value, value); }
    std::array<std::uint8_t, 3> Pixel(int x, int y) const;
    // The header as the callback gets it, pointing at this frame's bytes.
    VIDEOHDR* Header();
    std::vector<std::uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    VIDEOHDR m_header{};
};

// A 60 x 60 patch whose element (column c, row r) is value(c, r).
using Patch = std::array<std::uint8_t, kPatchElements>;
Patch MakePatch(const std::function<int(int column, int row)>& value);
// Patches whose side test gives the letter: bright first columns 'L', last columns
// 'R', first rows 'U', last rows 'D'; 'o' is uniform and decides nothing.
Patch SidePatch(char side);

class TrackingTest : public ::testing::Test {
protected:
    TrackingTest();
    ~TrackingTest() override;

    CFakeTrackingPanel m_panel;
    MessageBoxRecorder m_boxes;
};
