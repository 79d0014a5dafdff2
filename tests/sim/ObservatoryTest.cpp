#include "sim/SimulatedObservatory.h"
#include "tests/sim/PtyEnd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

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
    EXPECT_EQ(received[0].time, 0.0);
    EXPECT_EQ(received[1].value, 'S');
    EXPECT_EQ(received[1].time, 1.0);
    EXPECT_EQ(port.ReadAtLeast(10), "OK R\rOK S\r");
}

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
