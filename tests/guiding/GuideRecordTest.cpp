// The guide record: the ring keeps the newest samples and tells a slow reader what it
// missed; the recorder marks each session's start and end around its frames.
#include "guiding/GuideRecorder.h"
#include "guiding/GuideRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the time and shiftW are set; every other field keeps its default.
GuideSample FrameAt(double time, int shiftW = 0)
{
    GuideSample sample;
    sample.time = time;
    sample.shiftW = static_cast<std::int16_t>(shiftW);
    return sample;
}

// next carries the reader's position from call to call, so the second read in the first test
// starts at 3 rather than 0.
std::vector<double> ReadTimes(const CGuideRing& ring, std::uint64_t& next, std::uint64_t* skipped)
{
    std::vector<double> times;
    *skipped = ring.ReadFrom(next, [&](const GuideSample& s) { times.push_back(s.time); });
    return times;
}

}  // namespace

TEST(GuideRing, ReaderGetsEachSampleOnceInOrderAcrossTheWrap)
{
    // A capacity of 4 with 3 then 4 pushes makes the second batch wrap past the end of the ring.
    CGuideRing ring(4);
    std::uint64_t next = 0;
    std::uint64_t skipped = 0;
    for (int i = 0; i < 3; ++i)
        ring.Push(FrameAt(i));
    EXPECT_EQ(ReadTimes(ring, next, &skipped), (std::vector<double>{0, 1, 2}));
    for (int i = 3; i < 7; ++i)
        ring.Push(FrameAt(i));
    EXPECT_EQ(ReadTimes(ring, next, &skipped), (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(skipped, 0u);
    EXPECT_TRUE(ReadTimes(ring, next, &skipped).empty());
}

TEST(GuideRing, SlowReaderIsToldHowManyWereOverwritten)
{
    CGuideRing ring(4);
    std::uint64_t next = 0;
    std::uint64_t skipped = 0;
    for (int i = 0; i < 10; ++i)
        ring.Push(FrameAt(i));
    // Ten pushes into 4 slots leave only 6 through 9, so the 6 overwritten samples are reported
    // and the oldest kept index is 6.
    EXPECT_EQ(ReadTimes(ring, next, &skipped), (std::vector<double>{6, 7, 8, 9}));
    EXPECT_EQ(skipped, 6u);
    EXPECT_EQ(ring.Oldest(), 6u);
}

TEST(GuideRing, NoRoomIsRefused)
{
    EXPECT_THROW(CGuideRing(0), std::invalid_argument);
}

TEST(GuideRecorder, MarksStartBeforeTheFirstFrameAndEndOnce)
{
    CGuideRing ring(64);
    double now = 10.0;
    // The clock is a lambda reading now, so each sample's time is set by the test.
    CGuideRecorder recorder(ring, [&now] { return now; });
    EXPECT_FALSE(recorder.EndSession());  // nothing tracked yet: no session to end
    recorder.OnTrackedFrame(2, -1, MotionCommand::Stop);
    now = 10.066;
    // A shift of 15 makes this frame a lost limb, as samples[2] shows.
    recorder.OnTrackedFrame(15, 0, MotionCommand::Stop);
    now = 10.132;
    recorder.OnTrackedFrame(-4, 0, MotionCommand::RaMinus);
    now = 11.0;
    EXPECT_TRUE(recorder.EndSession());
    // A second EndSession finds no open session and returns false without adding a mark.
    EXPECT_FALSE(recorder.EndSession());
    // A frame after the end opens a new session with its own Start mark, giving 7 samples in all.
    recorder.OnTrackedFrame(0, -15, MotionCommand::Stop);

    std::vector<GuideSample> samples;
    std::uint64_t next = 0;
    ring.ReadFrom(next, [&](const GuideSample& s) { samples.push_back(s); });
    ASSERT_EQ(samples.size(), 7u);
    const GuideMark marks[] = {GuideMark::Start, GuideMark::Frame, GuideMark::Frame,
                               GuideMark::Frame, GuideMark::End,   GuideMark::Start,
                               GuideMark::Frame};
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(samples[i].mark, marks[i]) << i;
    EXPECT_DOUBLE_EQ(samples[0].time, 10.0);
    EXPECT_FALSE(samples[1].lost);
    EXPECT_TRUE(samples[2].lost);
    EXPECT_EQ(samples[3].shiftW, -4);
    EXPECT_EQ(samples[3].command, MotionCommand::RaMinus);
    EXPECT_DOUBLE_EQ(samples[4].time, 11.0);
    EXPECT_TRUE(samples[6].lost);
}
