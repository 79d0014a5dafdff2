// The guiding session's rules, fed numbers as the panel feeds it: every way a session
// ends stops a motion in force once, closes the guide record's session once, and leaves
// no frame after that end; a halt stops the motion but keeps the session.
#include "guiding/GuidingSession.h"
#include "tests/guiding/support/ModelTelescope.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

constexpr double kFrameInterval = 0.066;

// A sink as the control box is: a command holds until STOP. It can lose its link, and
// then takes nothing while keeping what was last in force.
class CRecordingSink : public MotionSink {
public:
    bool Send(MotionCommand command, std::optional<std::chrono::milliseconds>) override
    {
        if (m_lost)
            return false;
        m_sent.push_back(command);
        m_last = command;
        return true;
    }
    bool TimesPulses() const override { return false; }
    bool MotionMayBeInForce() const override { return m_last != MotionCommand::Stop; }
    bool StopIfMoving() override { return MotionMayBeInForce() && Send(MotionCommand::Stop, std::nullopt); }

    void Lose() { m_lost = true; }
    // STOPs sent from the index on.
    int StopsFrom(std::size_t from) const
    {
        int stops = 0;
        for (std::size_t i = from; i < m_sent.size(); ++i)
            stops += m_sent[i] == MotionCommand::Stop;
        return stops;
    }
    std::size_t Count() const { return m_sent.size(); }

private:
    std::vector<MotionCommand> m_sent;
    MotionCommand m_last = MotionCommand::Stop;
    bool m_lost = false;
};

class GuidingSessionTest : public ::testing::Test {
public:
    GuidingSessionTest() : m_store(std::make_unique<TrackingStore>()), m_recorder(m_ring, [this] { return m_now; })
    {
        ResetTrackingStore(*m_store);
    }

    const SessionAnswer& Frame(int shiftW, int shiftH, MotionCommand chosen)
    {
        m_now += kFrameInterval;
        return m_session.OnTrackedFrame(m_now, *m_store, shiftW, shiftH, chosen);
    }
    // Frames calling for RA+ at a steady 5 px: a correction in force.
    void Correcting(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame(5, 0, MotionCommand::RaPlus);
    }
    void UsePrecise()
    {
        m_session.SetRates(GuideRates{5.0, 5.0});
        m_session.SetSettings(GuidingSettings{GuidingMode::Precise, 1, BoxKind::BothAxes});
    }
    void Tick(double later)
    {
        m_now += later;
        m_session.OnTick(m_now, true);
    }
    // The limb runs further away on every frame while the correction is in force.
    void RunningAway(MotionCommand chosen)
    {
        for (int shift = 6; shift < 60 && m_session.Running(); ++shift)
            Frame(shift, 0, chosen);
    }
    CGuidingSession& Session() { return m_session; }
    double Now() const { return m_now; }
    CRecordingSink& Sink() { return m_sink; }

protected:

    int Marks(GuideMark mark) const
    {
        int count = 0;
        std::uint64_t next = 0;
        m_ring.ReadFrom(next, [&](const GuideSample& sample) { count += sample.mark == mark; });
        return count;
    }
    // One session in the record: a start, frames, and the end last of all.
    void ExpectOneClosedSession() const
    {
        EXPECT_EQ(Marks(GuideMark::Start), 1);
        EXPECT_EQ(Marks(GuideMark::End), 1);
        ASSERT_GT(m_ring.Written(), 0u);
        EXPECT_EQ(m_ring.At(m_ring.Written() - 1).mark, GuideMark::End) << "a frame was recorded after the end";
    }

    double m_now = 0.0;
    CRecordingSink m_sink;
    std::unique_ptr<TrackingStore> m_store;
    CGuideRing m_ring{256};
    CGuideRecorder m_recorder;
    CGuidingSession m_session{m_sink, m_recorder};
};

// How the panel hands each way a session ends to the session.
struct EndingCase {
    const char* name;
    std::function<void(GuidingSessionTest&)> end;
    int stops;  // STOPs that go out from the moment the way begins to the session's end

    friend void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }
};

class SessionEndingTest : public GuidingSessionTest, public ::testing::WithParamInterface<EndingCase> {};

// The operator's "추적시작" off, "추적점RST", the STOP key and exit.
void Operator(GuidingSessionTest& t)
{
    t.Session().End();
}

const EndingCase kEndings[] = {
    {"TrackingSwitchedOff", Operator, 1},  // "추적시작"
    {"TrackPointReset", Operator, 1},      // "추적점RST"
    {"StopKey", Operator, 1},
    {"Exit", Operator, 1},
    // The directions are reversed: the limb runs away while RA+ is in force.
    {"RunawayGuard", [](GuidingSessionTest& t) { t.RunningAway(MotionCommand::RaPlus); }, 1},
    {"FrameWatchdog",
     [](GuidingSessionTest& t) {
         t.Tick(1.5);
         t.Tick(1.5);
         t.Session().End();
     },
     1},
    {"CameraVanished",
     [](GuidingSessionTest& t) {
         t.Session().OnCameraLost();
         t.Session().OnCameraLost();
         t.Session().End();
     },
     1},
    // The STOP cannot go out; the motion stays in force for the link's return to stop.
    {"LinkLost",
     [](GuidingSessionTest& t) {
         t.Sink().Lose();
         t.Session().Halt();
         t.Session().End();
         EXPECT_TRUE(t.Sink().MotionMayBeInForce());
     },
     0},
    {"Disconnect",
     [](GuidingSessionTest& t) {
         t.Session().Halt();
         t.Sink().Lose();
         t.Session().End();
     },
     1},
    {"CalibrationStarted", [](GuidingSessionTest& t) { t.Session().StartCalibration(t.Now(), 1900.0); }, 1},
    {"ModeSwitchedMidCorrection",
     [](GuidingSessionTest& t) {
         t.UsePrecise();
         EXPECT_TRUE(t.Session().Running()) << "the session and its log go on in the new mode";
         t.Frame(0, 0, MotionCommand::Stop);
         t.Session().End();
     },
     1},
};

TEST_P(SessionEndingTest, StopsOnceClosesTheLogOnceAndRecordsNothingAfter)
{
    Correcting(10);
    ASSERT_TRUE(m_sink.MotionMayBeInForce());
    const std::size_t before = m_sink.Count();
    GetParam().end(*this);
    EXPECT_FALSE(m_session.Running());
    EXPECT_EQ(m_sink.StopsFrom(before), GetParam().stops);
    EXPECT_FALSE(m_session.End()) << "a second end stops nothing";
    ExpectOneClosedSession();
}

INSTANTIATE_TEST_SUITE_P(Ways, SessionEndingTest, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame on which the runaway guard fires is the session's last: it is recorded, with
// the STOP given in place of the correction, before the end.
TEST_F(GuidingSessionTest, RunawayFrameIsRecordedBeforeTheEnd)
{
    Correcting(3);
    SessionEvents events;
    MotionCommand given = MotionCommand::RaPlus;
    for (int shift = 6; shift < 60 && Session().Running(); ++shift) {
        const SessionAnswer& answer = Frame(shift, 0, MotionCommand::RaPlus);
        events = answer.events;
        given = answer.given;
    }
    ASSERT_TRUE(events.Has(SessionEvent::Runaway));
    EXPECT_TRUE(events.EndedByGuiding());
    EXPECT_EQ(given, MotionCommand::Stop);
    ASSERT_GE(m_ring.Written(), 2u);
    const GuideSample& last = m_ring.At(m_ring.Written() - 2);
    EXPECT_EQ(last.mark, GuideMark::Frame);
    EXPECT_EQ(last.command, MotionCommand::Stop);
    ExpectOneClosedSession();
}

// The precise mode that finds neither limb nor disc gives up after its three seconds, and
// the session ends with it.
TEST_F(GuidingSessionTest, PreciseGivingUpEndsTheSession)
{
    UsePrecise();
    SessionEvents seen;
    for (int i = 0; i < 200 && (i == 0 || m_session.Running()); ++i) {
        const SessionEvents events = Frame(0, 0, MotionCommand::Stop).events;
        if (events.Has(SessionEvent::DiscGone) || events.Has(SessionEvent::LimbsNotFound))
            seen = events;
    }
    EXPECT_FALSE(m_session.Running());
    EXPECT_TRUE(seen.EndedByGuiding());
    EXPECT_FALSE(m_sink.MotionMayBeInForce());
    ExpectOneClosedSession();
}

// A calibration cancelled before its end leaves the directions, rates and angles as they
// were.
TEST_F(GuidingSessionTest, CalibrationCancelledKeepsTheDirections)
{
    m_session.SetDirections(PresetDirections(DirectionsPreset::RaReversed));
    m_session.SetAngles(GuideAngles{30.0, -60.0});
    m_session.StartCalibration(m_now, 1900.0);
    ASSERT_TRUE(m_session.Calibration().Running());
    const SessionEvents events = m_session.CancelCalibration().events;
    EXPECT_TRUE(events.Has(SessionEvent::CalibrationEnded));
    EXPECT_FALSE(events.Has(SessionEvent::CalibrationDone));
    EXPECT_FALSE(m_session.Calibration().Running());
    EXPECT_EQ(m_session.LastCalibration().outcome, CalibrationOutcome::Cancelled);
    EXPECT_EQ(m_session.Directions(), PresetDirections(DirectionsPreset::RaReversed));
    ASSERT_TRUE(m_session.Angles());
    EXPECT_EQ(m_session.Angles()->west, 30.0);
    EXPECT_EQ(m_session.Angles()->north, -60.0);
    EXPECT_FALSE(m_sink.MotionMayBeInForce());
}

// Each session opens its own record; a halt in between does not.
TEST_F(GuidingSessionTest, AHaltKeepsTheSession_AnEndStartsAFreshOneOnTheNextFrame)
{
    Correcting(5);
    m_session.Halt();
    Correcting(5);
    m_session.End();
    Correcting(5);
    EXPECT_EQ(Marks(GuideMark::Start), 2);
    EXPECT_EQ(Marks(GuideMark::End), 1);
    EXPECT_TRUE(m_session.Running());
}

struct DirectionCase {
    const char* name;
    DirectionsPreset preset;
    MotionCommand chosen;
    MotionCommand given;
};

class SessionDirectionsTest : public GuidingSessionTest, public ::testing::WithParamInterface<DirectionCase> {};

// The default step's corrections go out turned by the guiding directions and are what the
// record keeps; the shifts recorded are the tracker's own.
TEST_P(SessionDirectionsTest, CorrectionGoesOutTurned)
{
    m_session.SetDirections(PresetDirections(GetParam().preset));
    const SessionAnswer& answer = Frame(5, -2, GetParam().chosen);
    EXPECT_EQ(answer.given, GetParam().given);
    EXPECT_EQ(answer.recordW, 5);
    EXPECT_EQ(answer.recordH, -2);
    EXPECT_EQ(answer.readout, nullptr) << "the default step keeps the tracker's readout";
    EXPECT_EQ(m_ring.At(m_ring.Written() - 1).command, GetParam().given);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionDirectionsTest,
                         ::testing::Values(DirectionCase{"Default", DirectionsPreset::Default, MotionCommand::RaPlus,
                                                         MotionCommand::RaPlus},
                                           DirectionCase{"RaReversed", DirectionsPreset::RaReversed,
                                                         MotionCommand::RaPlus, MotionCommand::RaMinus},
                                           DirectionCase{"Swapped", DirectionsPreset::Swapped, MotionCommand::DecPlus,
                                                         MotionCommand::RaPlus},
                                           DirectionCase{"Stop", DirectionsPreset::RaReversed, MotionCommand::Stop,
                                                         MotionCommand::Stop}),
                         [](const auto& info) { return std::string(info.param.name); });

// The precise mode chosen without calibrated rates: said once, and the default step guides.
TEST_F(GuidingSessionTest, PreciseWithoutRatesGuidesByDefaultAndSaysSo)
{
    m_session.SetSettings(GuidingSettings{GuidingMode::Precise, 1, BoxKind::BothAxes});
    EXPECT_TRUE(Frame(5, 0, MotionCommand::RaPlus).events.Has(SessionEvent::RatesNeeded));
    EXPECT_FALSE(Frame(5, 0, MotionCommand::RaPlus).events.Has(SessionEvent::RatesNeeded));
    EXPECT_FALSE(m_session.Precise());
}

// The watchdog's stop and the frames' return are told once each; the session goes on.
TEST_F(GuidingSessionTest, WatchdogStopsOnceAndResumesWithFrames)
{
    Correcting(3);
    m_now += 1.2;
    EXPECT_TRUE(m_session.OnTick(m_now, true).events.Has(SessionEvent::WatchdogStop));
    m_now += 0.5;
    EXPECT_FALSE(m_session.OnTick(m_now, true).events.Any());
    EXPECT_TRUE(Frame(5, 0, MotionCommand::RaPlus).events.Has(SessionEvent::WatchdogResume));
    m_now += 1.2;
    EXPECT_FALSE(m_session.OnTick(m_now, false).events.Any()) << "the tracker is not tracking";
    EXPECT_TRUE(m_session.Running());
    EXPECT_EQ(Marks(GuideMark::Start), 1);
}

// A motion target that moves the model telescope: the control box, or a mount that times
// its own pulses at half its motion's speed, as an INDI mount's guide rate may be.
class CModelSink : public MotionSink {
public:
    CModelSink(CModelTelescope& telescope, bool timesPulses) : m_telescope(telescope), m_timesPulses(timesPulses) {}
    bool Send(MotionCommand command, std::optional<std::chrono::milliseconds> duration) override
    {
        m_sent.push_back({command, duration});
        if (duration && m_timesPulses)
            m_telescope.SendPulse(command, std::chrono::duration<double>(*duration).count());
        else
            m_telescope.Send(command);
        return true;
    }
    bool TimesPulses() const override { return m_timesPulses; }
    bool MotionMayBeInForce() const override { return m_telescope.Moving(); }
    bool StopIfMoving() override { return MotionMayBeInForce() && Send(MotionCommand::Stop, std::nullopt); }

    struct Sent {
        MotionCommand command;
        std::optional<std::chrono::milliseconds> duration;
    };
    const std::vector<Sent>& SentCommands() const { return m_sent; }

private:
    CModelTelescope& m_telescope;
    bool m_timesPulses;
    std::vector<Sent> m_sent;
};

TelescopeSetup HalfSpeedPulses()
{
    TelescopeSetup setup;
    setup.pulseSpeed = 0.5;
    return setup;
}

struct CalibrationEndCase {
    const char* name;
    bool timesPulses;
    double framesStopAt;  // from then on only the clock ticks
    double discGoneAt;    // from then on the frames show no disc
    double cancelAt;
    CalibrationOutcome outcome;
    bool stopEndsAPulse;  // the end came mid-pulse, and its STOP ended it

    friend void PrintTo(const CalibrationEndCase& c, std::ostream* os) { *os << c.name; }
};

class SessionCalibrationEndTest : public ::testing::TestWithParam<CalibrationEndCase> {};

// The session passes each drive's pulse length to a mount that times its pulses and none
// to the box; however the calibration ends, STOP is the last command and the mount is
// still, and a STOP mid-pulse is not held back until the pulse runs out.
TEST_P(SessionCalibrationEndTest, EndsWithStopAndTheMountStill)
{
    const CalibrationEndCase& c = GetParam();
    CModelTelescope telescope(HalfSpeedPulses());
    CModelSink sink(telescope, c.timesPulses);
    CGuideRing ring(16);
    double now = 0.0;
    CGuideRecorder recorder(ring, [&now] { return now; });
    CGuidingSession session(sink, recorder);
    session.StartCalibration(now, 0.0);
    while (session.Calibration().Running() && now < 60.0) {
        now += kFrameInterval;
        telescope.AdvanceTo(now);
        if (now >= c.cancelAt) {
            session.CancelCalibration();
            break;
        }
        if (now < c.framesStopAt) {
            const PicturePoint seen = telescope.Look();
            DiscMeasurement disc;
            disc.valid = now < c.discGoneAt;
            disc.problem = disc.valid ? DiscProblem::None : DiscProblem::NoDisc;
            disc.x = 160.0 + seen.x;
            disc.y = 120.0 + seen.y;
            session.OnCalibrationFrame(now, disc, DiscDiameter{});
        }
        session.OnTick(now, false);
    }
    telescope.AdvanceTo(now + 2.0);

    EXPECT_FALSE(session.Calibration().Running());
    EXPECT_EQ(session.LastCalibration().outcome, c.outcome) << session.LastCalibration().message;
    ASSERT_FALSE(sink.SentCommands().empty());
    for (const CModelSink::Sent& sent : sink.SentCommands()) {
        const bool timed = c.timesPulses && sent.command != MotionCommand::Stop;
        ASSERT_EQ(sent.duration.has_value(), timed) << CommandName(sent.command);
        if (timed) {
            EXPECT_GT(sent.duration->count(), 0);
            EXPECT_LE(sent.duration->count(), 1000);
        }
    }
    EXPECT_EQ(sink.SentCommands().back().command, MotionCommand::Stop);
    EXPECT_FALSE(telescope.Moving());
    EXPECT_EQ(telescope.PulsesCutShort(), c.stopEndsAPulse ? 1 : 0);
    if (c.outcome == CalibrationOutcome::Succeeded) {
        // The rates the precise mode sizes its pulses by: the pulses' own on that mount.
        const double rate = c.timesPulses ? 5.0 : 10.0;
        EXPECT_NEAR(session.Rates().ra, rate, 0.2);
        EXPECT_NEAR(session.Rates().dec, rate, 0.2);
    }
}

constexpr double kNever = 1e9;

INSTANTIATE_TEST_SUITE_P(
    Ways, SessionCalibrationEndTest,
    ::testing::Values(
        CalibrationEndCase{"BoxDone", false, kNever, kNever, kNever, CalibrationOutcome::Succeeded, false},
        CalibrationEndCase{"PulsesDone", true, kNever, kNever, kNever, CalibrationOutcome::Succeeded, false},
        CalibrationEndCase{"PulsesCancelledMidPulse", true, kNever, kNever, 0.9, CalibrationOutcome::Cancelled, true},
        CalibrationEndCase{"PulsesCameraLostMidPulse", true, 0.9, kNever, kNever, CalibrationOutcome::Refused, true},
        CalibrationEndCase{"PulsesDiscLostMidPulse", true, kNever, 0.9, kNever, CalibrationOutcome::Refused, true},
        CalibrationEndCase{"BoxCancelledMidDrive", false, kNever, kNever, 0.9, CalibrationOutcome::Cancelled, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
