/*
 * Replays frame arrivals, sent motion commands and periodic ticks into the watchdog and checks
 * each answer it gives. OnTick reports once that a STOP is due when frames have stalled under a
 * running motion; in these cases a gap of 1.0 s after the later of the last frame and the last
 * running command is the first one answered. OnFrame reports the first frame after such a stop. A
 * STOP command, or no command at all, never leads to a STOP being due, and Reset clears both the
 * running motion and the stop.
 */
#include "guiding/FrameWatchdog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enum MotionCommand;

// One thing happening to the watchdog, and what it must answer.
struct Event {
    // Command events give no answer, so the test keeps false for them and their cases must leave
    // answer unset.
    enum Kind { Frame, Command, Tick } kind;
    double time;
    MotionCommand command = Stop;
    bool answer = false;  // STOP due (Tick), frames back after a stop (Frame)
};

struct WatchCase {
    const char* name;
    std::vector<Event> events;
};

class FrameWatchdogSequence : public ::testing::TestWithParam<WatchCase> {};

TEST_P(FrameWatchdogSequence, StopsOnceWhenFramesStallUnderAMotion)
{
    CFrameWatchdog watchdog;
    for (const Event& event : GetParam().events) {
        bool answer = false;
        switch (event.kind) {
        case Event::Frame: answer = watchdog.OnFrame(event.time); break;
        // OnCommandSent returns nothing to check; answer stays false here.
        case Event::Command: watchdog.OnCommandSent(event.time, event.command); break;
        case Event::Tick: answer = watchdog.OnTick(event.time); break;
        }
        EXPECT_EQ(answer, event.answer) << "at " << event.time << " s";
    }
}

// In FramesReturnAndTrackingGoesOn, 4.2 − 3.1 = 1.1 s is due again after the return, while 4.3 is
// not, since the stop is answered only once.
INSTANTIATE_TEST_SUITE_P(
    Stalls, FrameWatchdogSequence,
    ::testing::Values(
        WatchCase{"FramesKeepComing",
                  {{Event::Frame, 0.0}, {Event::Command, 0.0, RaPlus}, {Event::Tick, 0.5},
                   {Event::Frame, 0.9}, {Event::Command, 0.9, RaPlus}, {Event::Tick, 1.8}}},
        WatchCase{"StallUnderRaPlus",
                  {{Event::Frame, 0.0}, {Event::Command, 0.0, RaPlus}, {Event::Tick, 0.99},
                   {Event::Tick, 1.0, Stop, true}, {Event::Tick, 1.5}, {Event::Tick, 9.0}}},
        WatchCase{"StallWithTheMountStopped",
                  {{Event::Frame, 0.0}, {Event::Command, 0.0, Stop}, {Event::Tick, 5.0}}},
        WatchCase{"StallBeforeAnyCommand", {{Event::Frame, 0.0}, {Event::Tick, 5.0}}},
        // The second running correction counts from its own time.
        WatchCase{"LateCommandCountsFromItself",
                  {{Event::Frame, 0.0}, {Event::Command, 0.5, DecMinus}, {Event::Tick, 1.2},
                   {Event::Tick, 1.5, Stop, true}}},
        WatchCase{"FramesReturnAndTrackingGoesOn",
                  {{Event::Frame, 0.0}, {Event::Command, 0.0, DecPlus}, {Event::Tick, 1.1, Stop, true},
                   {Event::Frame, 3.0, Stop, true}, {Event::Command, 3.0, RaMinus}, {Event::Frame, 3.1},
                   {Event::Command, 3.1, RaMinus}, {Event::Tick, 4.2, Stop, true}, {Event::Tick, 4.3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reset after the stop means the frame at 3.0 is not taken as a return, and Reset after the
// command at 3.0 leaves no motion, so a tick 7 s later is not due.
TEST(FrameWatchdog, ResetForgetsTheMotionAndTheStop)
{
    CFrameWatchdog watchdog;
    watchdog.OnFrame(0.0);
    watchdog.OnCommandSent(0.0, RaPlus);
    ASSERT_TRUE(watchdog.OnTick(2.0));
    EXPECT_TRUE(watchdog.Stopped());
    watchdog.Reset();
    EXPECT_FALSE(watchdog.Stopped());
    EXPECT_FALSE(watchdog.OnFrame(3.0));
    watchdog.OnCommandSent(3.0, RaPlus);
    watchdog.Reset();
    EXPECT_FALSE(watchdog.OnTick(10.0));
}

}  // namespace
