/*
 * Tests CSimulatedObservatory, which joins a control box on a pseudo-terminal, a CMount and a sun
 * renderer. Step(seconds, callback) hands the frame for the current time to the callback and then
 * advances the clock by the given time. Bytes written to the terminal during a callback are read
 * by the box at that frame's time. Advance moves the clock while reading the box, and
 * commandLatency delays each command's effect on the mount after the read. Real-time mode instead
 * reads the box from Qt's event loop and serves frames through RealTimeFrameSource.
 */
#include "sim/SimulatedObservatory.h"
#include "tests/sim/PtyEnd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Options with noise off, so that pointings and frames can be compared exactly.
ObservatoryOptions Quiet()
{
    ObservatoryOptions options;
    options.noise = false;
    return options;
}

TEST(ObservatoryStepped, CommandsWrittenDuringAFrameMoveTheMountFromThatFrameOn)
{
    CSimulatedObservatory sky(Quiet());
    ASSERT_TRUE(sky.Open());
    PtyEnd port(sky.SlavePath());
    ASSERT_TRUE(port.IsOpen());

    // Frame 1: the program answers with RA+; frame 2: STOP; frame 3: nothing.
    const std::vector<std::string> answers = {"R", "S", ""};
    std::vector<double> frameTimes;
    for (const std::string& answer : answers) {
        // The callback runs once for each frame at the frame's own time, 0, 1 and 2, before the
        // step moves the clock one second on.
        sky.Step(1.0, [&](std::uint8_t* data, std::size_t size) {
            ASSERT_EQ(size, CSunRenderer::kFrameBytes);
            ASSERT_NE(data, nullptr);
            frameTimes.push_back(sky.Time());
            if (!answer.empty()) {
                ASSERT_TRUE(port.Write(answer));
            }
        });
    }
    EXPECT_EQ(frameTimes, (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_DOUBLE_EQ(sky.Time(), 3.0);
    // 3 s of drift, 1 s of RA+ at 10 px/s.
    EXPECT_NEAR(sky.Mount().OffsetX(), 3 * 0.6 - 10.0, 1e-12);
    EXPECT_NEAR(sky.Mount().OffsetY(), 3 * 0.3, 1e-12);

    const auto& received = sky.Box().Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].value, 'R');
    // The box stamps each byte with the time of the frame during which it was written.
    EXPECT_EQ(received[0].time, 0.0);
    EXPECT_EQ(received[1].value, 'S');
    EXPECT_EQ(received[1].time, 1.0);
    EXPECT_EQ(port.ReadAtLeast(10), "OK R\rOK S\r");
}

// A latency case: the command latency, the bytes written on each one-second frame, and the
// PointingX expected at each frame.
struct LatencyCase {
    const char* name;
    double latency;  // seconds
    std::vector<std::string> answers;  // what the program writes on each 1 s frame
    std::vector<double> x;  // the pointing along the columns on each frame
};

class ObservatoryLatency : public ::testing::TestWithParam<LatencyCase> {};

// The box answers at once but the mount acts on each command the latency after the box
// read it, inside a frame interval or beyond it. Drift 0.6 px/s, RA+ -10 px/s.
TEST_P(ObservatoryLatency, MountActsOnEachCommandTheLatencyAfterItWasRead)
{
    // Worked example for CommandAndStopEachLate. R is read at 0 and acts from 0.25, so by 1 s it
    // has moved -7.5. S is read at 1 and acts from 1.25, so the motion totals -10. In
    // ReversalInsideAFrame, R runs from 0.5 to 1.5 s for -10 and D adds +5 by 2 s, which gives -5
    // there.
    const LatencyCase& c = GetParam();
    ObservatoryOptions options = Quiet();
    options.commandLatency = c.latency;
    CSimulatedObservatory sky(options);
    ASSERT_TRUE(sky.Open());
    PtyEnd port(sky.SlavePath());
    ASSERT_TRUE(port.IsOpen());

    std::vector<double> x;
    for (std::size_t frame = 0; frame < c.x.size(); ++frame) {
        sky.Step(1.0, [&](std::uint8_t*, std::size_t) {
            x.push_back(sky.Mount().PointingX());
            if (frame < c.answers.size() && !c.answers[frame].empty()) {
                ASSERT_TRUE(port.Write(c.answers[frame]));
            }
        });
    }
    ASSERT_EQ(x.size(), c.x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], c.x[i], 1e-9) << "frame " << i;

    std::string replies;
    for (const std::string& answer : c.answers) {
        if (!answer.empty())
            replies += "OK " + answer + "\r";
    }
    EXPECT_EQ(port.ReadAtLeast(replies.size()), replies);
    // Once every command's latency has passed, the mount's RA direction agrees with the box's.
    EXPECT_EQ(sky.Box().RaDirection(), sky.Mount().RaDirection());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ObservatoryLatency,
    ::testing::Values(
        LatencyCase{"NoneActsAtOnce", 0.0, {"R", "S"}, {0.0, 0.6 - 10.0, 1.2 - 10.0, 1.8 - 10.0}},
        LatencyCase{"CommandAndStopEachLate", 0.25, {"R", "S"}, {0.0, 0.6 - 7.5, 1.2 - 10.0, 1.8 - 10.0}},
        LatencyCase{"LongerThanAFrame", 1.5, {"R", "S"}, {0.0, 0.6, 1.2 - 5.0, 1.8 - 10.0, 2.4 - 10.0}},
        LatencyCase{"ReversalInsideAFrame", 0.5, {"R", "D"}, {0.0, 0.6 - 5.0, 1.2 - 5.0, 1.8 + 5.0}},
        LatencyCase{"RepeatedCommandKeepsTheMotion", 0.5, {"R", "R", "S"},
                    {0.0, 0.6 - 5.0, 1.2 - 15.0, 1.8 - 20.0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
    const char* name;
    double latency;
    double backlash;
    std::vector<double> pieces;  // the frame interval advanced in these steps
};

class ObservatoryAdvance : public ::testing::TestWithParam<SplitCase> {};

// A command read at the frame and one written halfway: advancing the interval in pieces
// ends where one step ends, the second command read at the end of the piece it was
// written in.
TEST_P(ObservatoryAdvance, PiecesOfAnIntervalEndWhereTheWholeEnds)
{
    const SplitCase& c = GetParam();
    // Runs a fresh observatory over one second in the given pieces. D is written before the first
    // piece, and RU is written after the first piece that reaches 0.5 s. The run returns the time
    // and the pointing for comparison.
    auto run = [&](const std::vector<double>& pieces) {
        ObservatoryOptions options = Quiet();
        options.commandLatency = c.latency;
        options.mount.backlash = c.backlash;
        CSimulatedObservatory sky(options);
        EXPECT_TRUE(sky.Open());
        PtyEnd port(sky.SlavePath());
        EXPECT_TRUE(port.Write("D"));
        bool written = false;
        for (double piece : pieces) {
            sky.Advance(piece);
            if (!written && sky.Time() > 0.5 - 1e-9)
                written = port.Write("RU");
        }
        EXPECT_TRUE(written);
        return std::vector<double>{sky.Time(), sky.Mount().PointingX(), sky.Mount().PointingY()};
    };
    // Two halves are the reference; in every case the split pieces also reach 0.5 s exactly, so RU
    // is written at the same moment.
    const std::vector<double> whole = run({0.5, 0.5});
    const std::vector<double> pieces = run(c.pieces);
    ASSERT_EQ(pieces.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_NEAR(pieces[i], whole[i], 1e-12) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Splits, ObservatoryAdvance,
    ::testing::Values(SplitCase{"Tenths", 0.0, 0.0, std::vector<double>(10, 0.1)},
                      SplitCase{"TenthsWithLatency", 0.33, 0.0, std::vector<double>(10, 0.1)},
                      SplitCase{"UnevenWithLatencyAndPlay", 0.33, 2.0, {0.05, 0.3, 0.15, 0.01, 0.49}}),
    [](const auto& info) { return std::string(info.param.name); });

// Step(0.5, nullptr) moves to 0.5 s, and Step(0.0) gives the frame at 0.5 s. The shake is the gap
// between the offset and the pointing. After U is written, Advance(0.5) reads the box at 0.5 s,
// before any motion, and keeps that same shake. Only the next frame draws a new one.
TEST(ObservatoryStepped, AdvanceReadsTheBoxFirstAndDrawsNoShake)
{
    ObservatoryOptions options = Quiet();
    options.mount.jitterSigma = 1.0;
    options.commandLatency = 0.2;
    CSimulatedObservatory sky(options);
    ASSERT_TRUE(sky.Open());
    PtyEnd port(sky.SlavePath());

    sky.Step(0.5, nullptr);
    sky.Step(0.0, nullptr);  // the frame at 0.5 s, with its shake
    const double shake = sky.Mount().OffsetY() - sky.Mount().PointingY();
    ASSERT_NE(shake, 0.0);
    ASSERT_TRUE(port.Write("U"));
    sky.Advance(0.5);
    ASSERT_EQ(sky.Box().Received().size(), 1u);
    EXPECT_EQ(sky.Box().Received()[0].time, 0.5);
    // DEC+ from 0.7 s: 0.3 s at -10 px/s; drift 0.3 px/s for 1 s.
    EXPECT_NEAR(sky.Mount().PointingY(), 0.3 - 3.0, 1e-12);
    EXPECT_NEAR(sky.Mount().OffsetY() - sky.Mount().PointingY(), shake, 1e-12);

    sky.Step(0.0, [&](std::uint8_t*, std::size_t) {
        EXPECT_GT(std::abs(sky.Mount().OffsetY() - sky.Mount().PointingY() - shake), 1e-6);
    });
}

// With drift at 10 and -20 px/s, the frame at time 1 must match, byte for byte, a separate
// noiseless renderer drawn at offset (10, -20). The observatory is never opened here.
TEST(ObservatoryStepped, FrameShowsTheSunWhereTheMountPoints)
{
    ObservatoryOptions options = Quiet();
    options.mount.driftX = 10.0;
    options.mount.driftY = -20.0;
    CSimulatedObservatory sky(options);
    CSunRenderer reference;
    reference.SetNoise(false);
    std::vector<std::uint8_t> expected(CSunRenderer::kFrameBytes);

    sky.Step(1.0, nullptr);
    sky.Step(1.0, [&](std::uint8_t* data, std::size_t size) {
        ASSERT_TRUE(reference.Render(10.0, -20.0, expected));
        EXPECT_TRUE(std::equal(data, data + size, expected.begin()));
    });
}

// Waits for the box's read by running Qt events, blocking up to 50 ms at a time, until a byte
// arrives or 5 s pass.
TEST(ObservatoryRealTime, AnswersAsSoonAsTheProgramWrites)
{
    CSimulatedObservatory sky(Quiet());
    ASSERT_TRUE(sky.Open());
    sky.StartRealTime();
    PtyEnd port(sky.SlavePath());
    ASSERT_TRUE(port.Write("U"));

    QDeadlineTimer deadline(5000);
    while (sky.Box().Received().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(sky.Box().Received().size(), 1u);
    EXPECT_EQ(sky.Box().DecDirection(), +1);
    EXPECT_EQ(port.ReadAtLeast(5), "OK U\r");
}

// The latency holds in real time too: the box answers at once, the mount moves from the
// moment the latency after the read.
TEST(ObservatoryRealTime, MountActsTheLatencyAfterTheRead)
{
    ObservatoryOptions options = Quiet();
    options.commandLatency = 0.3;
    CSimulatedObservatory sky(options);
    ASSERT_TRUE(sky.Open());
    sky.StartRealTime();
    auto source = sky.RealTimeFrameSource();
    std::vector<std::uint8_t> frame(CSunRenderer::kFrameBytes);
    PtyEnd port(sky.SlavePath());
    ASSERT_TRUE(port.Write("U"));

    QDeadlineTimer deadline(10000);
    while (sky.Box().Received().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(sky.Box().Received().size(), 1u);
    EXPECT_EQ(sky.Box().DecDirection(), +1);
    EXPECT_EQ(port.ReadAtLeast(5), "OK U\r");
    const double due = sky.Box().Received()[0].time + 0.3;
    while (sky.Time() < due + 0.2 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        source(frame.data(), frame.size());
    }
    ASSERT_GE(sky.Time(), due + 0.2);
    EXPECT_EQ(sky.Mount().DecDirection(), +1);
    EXPECT_NEAR(sky.Mount().PointingY(), 0.3 * sky.Time() - 10.0 * (sky.Time() - due), 1e-9);
}

// The first buffer is one whole frame; the byte checked is the third byte of pixel (160, 120) in
// rows 320 pixels wide, at 3 bytes per pixel. A buffer of half a frame must come back with its
// 0x55 fill untouched.
TEST(ObservatoryRealTime, FrameSourceFillsOnlyWholeFrames)
{
    CSimulatedObservatory sky(Quiet());
    sky.StartRealTime();
    auto source = sky.RealTimeFrameSource();

    std::vector<std::uint8_t> frame(CSunRenderer::kFrameBytes, 0);
    source(frame.data(), frame.size());
    const std::size_t centre = (120 * 320 + 160) * 3;
    EXPECT_GT(frame[centre + 2], 200);  // the disc, wherever the drift has taken it

    std::vector<std::uint8_t> other(CSunRenderer::kFrameBytes / 2, 0x55);
    source(other.data(), other.size());
    EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](auto b) { return b == 0x55; }));
}

// After PointPortsAtBox, each VESKORA_COM name shown holds the terminal's slave path.
TEST(Observatory, PointsEveryPortNameAtTheBox)
{
    CSimulatedObservatory sky;
    ASSERT_TRUE(sky.Open());
    sky.PointPortsAtBox();
    for (const char* name : {"VESKORA_COM1", "VESKORA_COM4", "VESKORA_COM9"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(value, sky.SlavePath()) << name;
    }
}

}  // namespace
