// The INDI mount against a real indiserver running Debian's telescope simulator: each
// motion moves the simulator's EQUATORIAL_EOD_COORD the right way, a timed pulse moves it
// by the guide rate times its length, and every way out leaves the mount stopped. A second
// client (the probe) watches the simulator as an observer would.
#include "guiding/GuideRecorder.h"
#include "guiding/GuidingSession.h"
#include "mount/IndiEmergencyAbort.h"
#include "mount/IndiMount.h"
#include "mount/IndiTexts.h"
#include "tests/indi/IndiProbe.h"
#include "tests/indi/IndiTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <memory>
#include <numbers>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Values = std::map<std::string, CIndiProbe::Value>;

// Device name the simulator registers, used by both the probe and the mount.
constexpr const char* kDevice = "Telescope Simulator";
// The simulator reads its axes every 250 ms.
constexpr double kTickSeconds = 0.25;
// A tracking mount's RA held still, in hours: the simulator works its RA out of the clock,
// and on a busy machine its readings wobble by a few millionths, ten times less than the
// least move the tests look for.
constexpr double kRaStill = 3e-6;

// Kept for the server-kill test, which installs and restores its own counting handler.
std::atomic<int> g_sigpipes{0};

void CountSigpipe(int)
{
    ++g_sigpipes;
}

// A place in a picture of the sky, pixels.
struct PicturePlace {
    double x = 0.0;
    double y = 0.0;
};

struct Coordinates {
    double ra = 0.0;   // hours
    double dec = 0.0;  // degrees
};

// Hours from a to b the short way round.
double RaHoursBetween(double a, double b)
{
    // Wraps the difference into the range -12 to 12 hours: from 23.9 h to 0.1 h gives 0.2 h, not
    // -23.8 h.
    double d = b - a;
    if (d > 12.0)
        d -= 24.0;
    if (d < -12.0)
        d += 24.0;
    return d;
}

// Counts lines that are equal to `line` as a whole, not lines that merely contain it.
std::size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Each test gets its own server, a probe that has prepared the telescope, and a mount pumped until
// Ready. TearDown clears the global motion flag so emergency abort state does not carry into the
// next test.
class IndiMountServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // Port 0 lets the server choose the port. Port() then gives the real one, which the
        // server-kill test reuses when it restarts the server.
        ASSERT_TRUE(m_server.Start(0, &error)) << error;
        ConnectProbe();
        m_mount = MakeMount();
        // On failure, Lines() shows what the mount reported followed by the server log.
        ASSERT_TRUE(m_mount->Connect(Target())) << Lines();
        ASSERT_TRUE(PumpUntil([&] { return m_mount->State() == IndiMountState::Ready; })) << Lines();
    }
    void TearDown() override { SetIndiMotionMayBeInForce(false); }

    void ConnectProbe()
    {
        m_probe = std::make_unique<CIndiProbe>(m_server.Port(), kDevice);
        ASSERT_TRUE(m_probe->Connect());
        ASSERT_TRUE(m_probe->PrepareTelescope()) << m_server.Log();
    }
    // The first callback collects every line the mount reports into m_lines, and the second counts
    // its wake-ups.
    std::unique_ptr<CIndiMount> MakeMount(IndiMountTimeouts timeouts = {})
    {
        return std::make_unique<CIndiMount>([this](const std::string& line) { m_lines.push_back(line); },
                                            [this] { ++m_wakes; }, timeouts);
    }
    IndiTarget Target() const { return {"127.0.0.1", m_server.Port(), kDevice}; }

    // Pumps the mount and checks the condition every 10 ms until it holds or the time runs out, 8
    // s by default. Pumping first lets the condition see the latest state. Once m_mount has been
    // reset, it only waits.
    template <class Condition>
    bool PumpUntil(Condition condition, std::chrono::milliseconds timeout = 8s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (m_mount)
                m_mount->Pump();
            if (condition())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Pumps for the whole time, so that what should not happen has its chance.
    void PumpFor(std::chrono::milliseconds time)
    {
        PumpUntil([] { return false; }, time);
    }

    Coordinates Now()
    {
        return {m_probe->Number("EQUATORIAL_EOD_COORD", "RA"), m_probe->Number("EQUATORIAL_EOD_COORD", "DEC")};
    }
    // Waits until the pointing has moved from `from` beyond a quarter second of the
    // slowest motion, on either axis; the move seen, or none.
    Coordinates WaitForMove(const Coordinates& from)
    {
        // A move means more than 3e-5 h in RA or 5e-4 degrees in DEC. The result of WaitFor is
        // ignored, so on timeout the small change that was read is returned.
        m_probe->WaitFor([&](const Values& v) {
            const auto& c = v.at("EQUATORIAL_EOD_COORD").numbers;
            return std::abs(RaHoursBetween(from.ra, c.at("RA"))) > 3e-5 || std::abs(c.at("DEC") - from.dec) > 5e-4;
        });
        const Coordinates now = Now();
        // Returned as the change from `from`, with RA taken the short way round.
        return {RaHoursBetween(from.ra, now.ra), now.dec - from.dec};
    }
    // The mount is stopped: both motion properties off, and the pointing stays where it is
    // over three of the simulator's readings.
    void ExpectStopped()
    {
        // The switches must be off first; stillness is then measured over 0.75 s, three simulator
        // readings.
        EXPECT_TRUE(m_probe->WaitFor(BothMotionsOff)) << "a motion switch stayed on";
        const Coordinates before = Now();
        std::this_thread::sleep_for(std::chrono::duration<double>(3 * kTickSeconds));
        const Coordinates after = Now();
        // RA may drift only by kRaStill because the simulator works tracking RA out of the clock;
        // DEC must hold within 1e-7 degrees.
        EXPECT_NEAR(RaHoursBetween(before.ra, after.ra), 0.0, kRaStill);
        EXPECT_NEAR(after.dec, before.dec, 1e-7);
    }
    std::string Lines() const
    {
        std::string text;
        for (const std::string& line : m_lines)
            text += line + '\n';
        return text + m_server.Log();
    }

    CIndiTestServer m_server;
    std::unique_ptr<CIndiProbe> m_probe;
    std::vector<std::string> m_lines;
    std::atomic<int> m_wakes{0};
    std::unique_ptr<CIndiMount> m_mount;
};

TEST_F(IndiMountServerTest, ReadyWithTimedPulsesTheGuideRateTheChosenMotionRateAndTheWakeUps)
{
    // The simulator's guide rate is 0.5 on both axes. At least one wake-up must have come during
    // connecting, and exactly one ready line must have been reported.
    EXPECT_TRUE(m_mount->TimesPulses());
    ASSERT_TRUE(m_mount->GuideRate());
    EXPECT_DOUBLE_EQ(m_mount->GuideRate()->westEast, 0.5);
    EXPECT_DOUBLE_EQ(m_mount->GuideRate()->northSouth, 0.5);
    EXPECT_GT(m_wakes, 0);
    EXPECT_EQ(Count(m_lines, IndiReadyText(FormatIndiTarget(Target()))), 1u) << Lines();
    // The guide rate chosen: the slowest of the simulator's; the centring rate the next.
    EXPECT_TRUE(m_probe->WaitFor([](const Values& v) { return v.at("TELESCOPE_SLEW_RATE").switches.at("1x"); }));
    // Choosing centring must switch 2x on and 1x off.
    m_mount->SetMotionRate(IndiMotionRate::Centring);
    EXPECT_TRUE(m_probe->WaitFor([](const Values& v) {
        const auto& rates = v.at("TELESCOPE_SLEW_RATE").switches;
        return rates.at("2x") && !rates.at("1x");
    }));
}

// Signs expected of the RA and DEC change; 0 means that axis must stay within its noise bound.
struct DirectionCase {
    const char* name;
    MotionCommand command;
    int raSign;
    int decSign;
};

class DirectionTest : public IndiMountServerTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(DirectionTest, MovesThePointingTheRightWayAndStopLeavesBothMotionsOff)
{
    const Coordinates start = Now();
    // No length means a continuous motion, not a timed pulse.
    ASSERT_TRUE(m_mount->Send(GetParam().command, std::nullopt));
    EXPECT_TRUE(m_mount->MotionMayBeInForce());
    const Coordinates moved = WaitForMove(start);
    // Multiplying by the sign covers both directions: for RaMinus the RA change must be below
    // -3e-5 h.
    if (GetParam().raSign != 0)
        EXPECT_GT(moved.ra * GetParam().raSign, 3e-5) << "RA moved by " << moved.ra << " h";
    else
        EXPECT_NEAR(moved.ra, 0.0, kRaStill);
    if (GetParam().decSign != 0)
        EXPECT_GT(moved.dec * GetParam().decSign, 5e-4) << "DEC moved by " << moved.dec << " deg";
    else
        EXPECT_NEAR(moved.dec, 0.0, 1e-7);

    ASSERT_TRUE(m_mount->Send(MotionCommand::Stop, std::nullopt));
    // The flag clears as soon as Stop is sent, before the simulator reports anything.
    EXPECT_FALSE(m_mount->MotionMayBeInForce());
    ExpectStopped();
}

INSTANTIATE_TEST_SUITE_P(Commands, DirectionTest,
                         ::testing::Values(DirectionCase{"RaPlusIsEast", MotionCommand::RaPlus, +1, 0},
                                           DirectionCase{"RaMinusIsWest", MotionCommand::RaMinus, -1, 0},
                                           DirectionCase{"DecPlusIsNorth", MotionCommand::DecPlus, 0, +1},
                                           DirectionCase{"DecMinusIsSouth", MotionCommand::DecMinus, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A command on one axis replaces only that axis's direction: east turns to west while north keeps
// running.
TEST_F(IndiMountServerTest, ACommandOnOneAxisLeavesTheOtherRunningAsTheBoxDoes)
{
    ASSERT_TRUE(m_mount->Send(MotionCommand::RaPlus, std::nullopt));
    ASSERT_TRUE(m_mount->Send(MotionCommand::DecPlus, std::nullopt));
    EXPECT_TRUE(m_probe->WaitFor([](const Values& v) {
        return v.at("TELESCOPE_MOTION_WE").switches.at("MOTION_EAST") && v.at("TELESCOPE_MOTION_NS").switches.at("MOTION_NORTH");
    }));
    ASSERT_TRUE(m_mount->Send(MotionCommand::RaMinus, std::nullopt));
    EXPECT_TRUE(m_probe->WaitFor([](const Values& v) {
        const auto& we = v.at("TELESCOPE_MOTION_WE").switches;
        return we.at("MOTION_WEST") && !we.at("MOTION_EAST") && v.at("TELESCOPE_MOTION_NS").switches.at("MOTION_NORTH");
    }));
    ASSERT_TRUE(m_mount->Send(MotionCommand::Stop, std::nullopt));
    ExpectStopped();
}

// `there` and `back` are opposite pulses on the same axis. property is the timed-guide property
// whose busy state and updates mark the pulse.
struct PulseCase {
    const char* name;
    MotionCommand there;
    MotionCommand back;
    const char* property;
};

class PulseTest : public IndiMountServerTest, public ::testing::WithParamInterface<PulseCase> {
protected:
    // Sends the pulse and waits until the mount has ended it (busy, then not), and the
    // pointing is read after.
    Coordinates Pulse(MotionCommand command, std::chrono::milliseconds length)
    {
        // The pulse counts as ended after at least two more updates to its property (going busy,
        // then leaving busy) and a state other than busy.
        const int before = m_probe->Updates(GetParam().property);
        EXPECT_TRUE(m_mount->Send(command, length));
        EXPECT_TRUE(m_mount->MotionMayBeInForce());
        EXPECT_TRUE(m_probe->WaitFor([&](const Values& v) {
            const CIndiProbe::Value& pulse = v.at(GetParam().property);
            return pulse.updates >= before + 2 && pulse.state != IPS_BUSY;
        }));
        // The mount must also see the end and clear its own motion flag.
        EXPECT_TRUE(PumpUntil([&] { return !m_mount->MotionMayBeInForce(); })) << "the pulse's end was not seen";
        // Two more simulator readings let the pointing settle before it is read.
        std::this_thread::sleep_for(std::chrono::duration<double>(2 * kTickSeconds));
        return Now();
    }
};

TEST_P(PulseTest, MovesByTheGuideRateTimesItsLengthAndBack)
{
    ASSERT_TRUE(m_mount->GuideRate());
    const bool ra = GetParam().there == MotionCommand::RaPlus;
    const double rate = ra ? m_mount->GuideRate()->westEast : m_mount->GuideRate()->northSouth;
    // Degrees of axis turn per second; an hour of RA is 15 degrees of turn.
    const double degreesPerSecond = rate * kSiderealArcsecondsPerSecond / 3600.0;
    const double perSecond = ra ? degreesPerSecond / 15.0 : degreesPerSecond;
    const double tolerance = perSecond * kTickSeconds;
    const auto length = 1000ms;

    const Coordinates start = Now();
    const Coordinates there = Pulse(GetParam().there, length);
    const double moved = ra ? RaHoursBetween(start.ra, there.ra) : there.dec - start.dec;
    EXPECT_NEAR(moved, perSecond * 1.0, tolerance);
    const double across = ra ? there.dec - start.dec : RaHoursBetween(start.ra, there.ra);
    // The other axis must not move: DEC within 1e-7 degrees for an RA pulse, RA within kRaStill
    // for a DEC pulse.
    EXPECT_NEAR(across, 0.0, ra ? 1e-7 : kRaStill) << "the other axis moved";

    const Coordinates back = Pulse(GetParam().back, length);
    // The equal pulse back must return the pointing to the start within the same bounds.
    EXPECT_NEAR(RaHoursBetween(start.ra, back.ra), 0.0, ra ? tolerance : kRaStill);
    EXPECT_NEAR(back.dec - start.dec, 0.0, ra ? 1e-7 : tolerance);
}

// Calibration's first estimate: a guide pulse moves the sky, measured along it, as fast
// as the mount's expected speed says (right ascension slower by the declination's cosine).
TEST_P(PulseTest, MovesTheSkyAsFastAsTheExpectedSpeedSays)
{
    const std::optional<SkySpeed> expected = m_mount->ExpectedSkySpeed();
    ASSERT_TRUE(expected);
    const bool ra = GetParam().there == MotionCommand::RaPlus;
    const double seconds = 2.0;
    const Coordinates start = Now();
    const Coordinates there = Pulse(GetParam().there, 2000ms);
    // The RA change becomes arcseconds along the sky as hours × 15 × 3600 × cos(DEC). For example,
    // 1e-4 h at DEC 60° gives 1e-4 × 54000 × 0.5 = 2.7 arcseconds.
    const double arcseconds = ra ? RaHoursBetween(start.ra, there.ra) * 15.0 * 3600.0 *
                                       std::cos(start.dec * std::numbers::pi / 180.0)
                                 : (there.dec - start.dec) * 3600.0;
    const double speed = ra ? expected->ra : expected->dec;
    // The allowed error is one reading's worth over the two seconds: 0.125 of the expected speed.
    EXPECT_NEAR(arcseconds / seconds, speed, speed * kTickSeconds / seconds);
    Pulse(GetParam().back, 2000ms);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, PulseTest,
    ::testing::Values(PulseCase{"EastThenWest", MotionCommand::RaPlus, MotionCommand::RaMinus, "TELESCOPE_TIMED_GUIDE_WE"},
                      PulseCase{"NorthThenSouth", MotionCommand::DecPlus, MotionCommand::DecMinus, "TELESCOPE_TIMED_GUIDE_NS"}),
    [](const auto& info) { return std::string(info.param.name); });

// Calibration through the simulator drives it with its own timed pulses: the picture is
// the simulator's pointing seen at one arc-second a pixel, and the rate found is the one
// the next timed pulses move it at. The mount's guide speed agrees with the rate, so no
// line asks the operator to check it.
TEST_F(IndiMountServerTest, CalibrationByPulsesFindsTheRateTheNextPulsesRunAt)
{
    constexpr double kArcsecondsPerPixel = 1.0;
    constexpr double kSunDiameter = 1920.0;
    const Coordinates origin = Now();
    const double cosine = std::cos(origin.dec * std::numbers::pi / 180.0);
    // Offset of the pointing from the origin, in pixels at one arcsecond a pixel. RA is scaled by
    // the cosine of the origin's DEC so that x is distance along the sky.
    auto picture = [&] {
        const Coordinates now = Now();
        return PicturePlace{RaHoursBetween(origin.ra, now.ra) * 15.0 * 3600.0 * cosine / kArcsecondsPerPixel,
                            (now.dec - origin.dec) * 3600.0 / kArcsecondsPerPixel};
    };
    const auto start = std::chrono::steady_clock::now();
    // Seconds since the test began, shared by the recorder and the session.
    auto clock = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    CGuideRing ring(16);
    CGuideRecorder recorder(ring, clock);
    CGuidingSession session(*m_mount, recorder);
    ASSERT_TRUE(m_mount->TimesPulses());
    // The sun's diameter is given in arcseconds; each frame carries the same size in pixels.
    session.StartCalibration(clock(), kSunDiameter);
    DiscDiameter diameter;
    diameter.valid = true;
    diameter.problem = DiscProblem::None;
    diameter.diameter = kSunDiameter / kArcsecondsPerPixel;
    // Feeds one frame about every 66 ms, with the disc at (160, 120) plus the sky offset, until
    // calibration ends or 60 s pass. Pump comes first so the session sees the mount's latest
    // state.
    while (session.Calibration().Running() && clock() < 60.0) {
        m_mount->Pump();
        const PicturePlace place = picture();
        DiscMeasurement disc;
        disc.valid = true;
        disc.problem = DiscProblem::None;
        disc.x = 160.0 + place.x;
        disc.y = 120.0 + place.y;
        session.OnCalibrationFrame(clock(), disc, diameter);
        session.OnTick(clock(), false);
        std::this_thread::sleep_for(66ms);
    }
    const CalibrationResult& result = session.LastCalibration();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message << '\n' << Lines();
    EXPECT_GT(result.expectedRaRate, 0.0) << "the mount's guide speed was not read";
    EXPECT_FALSE(result.expectedRateMismatch) << result.message;
    EXPECT_EQ(result.message.find("가이드 속도 설정을 확인하십시오"), std::string::npos) << result.message;
    // Calibration's last pulse must end before new pulses are timed.
    EXPECT_TRUE(PumpUntil([&] { return !m_mount->MotionMayBeInForce(); }));

    constexpr auto kPulse = 3000ms;
    const double seconds = std::chrono::duration<double>(kPulse).count();
    // Each 3 s pulse must move the picture at the rate calibration found, within 5%. At 7.5 pixels
    // a second that is 22.5 pixels, give or take 1.125.
    for (const auto& [command, rate] : {std::pair{MotionCommand::RaPlus, result.raRate},
                                        std::pair{MotionCommand::DecMinus, result.decRate}}) {
        const PicturePlace before = picture();
        ASSERT_TRUE(m_mount->Send(command, kPulse));
        EXPECT_TRUE(PumpUntil([&] { return !m_mount->MotionMayBeInForce(); })) << "the pulse's end was not seen";
        std::this_thread::sleep_for(std::chrono::duration<double>(2 * kTickSeconds));
        const PicturePlace after = picture();
        const double moved = std::hypot(after.x - before.x, after.y - before.y);
        EXPECT_NEAR(moved / seconds, rate, 0.05 * rate) << CommandName(command);
    }
}

TEST_F(IndiMountServerTest, PulseOutsideTheMountsRangeGoesNowhereAndSaysSo)
{
    const Coordinates start = Now();
    // 0 ms and 3600 s are both refused, with a line each and nothing sent. Connecting wrote two
    // lines before them, so the refusals are the third and fourth lines, and 3600 s appears as
    // 3600000 ms.
    EXPECT_FALSE(m_mount->Send(MotionCommand::DecPlus, 0ms));
    EXPECT_FALSE(m_mount->Send(MotionCommand::DecPlus, 3600s));
    EXPECT_FALSE(m_mount->MotionMayBeInForce());
    ASSERT_EQ(m_lines.size(), 4u) << Lines();  // after the two of connecting
    EXPECT_NE(m_lines[2].find(" 0 ms"), std::string::npos) << Lines();
    EXPECT_NE(m_lines[3].find("3600000 ms"), std::string::npos) << Lines();
    std::this_thread::sleep_for(std::chrono::duration<double>(2 * kTickSeconds));
    EXPECT_NEAR(Now().dec, start.dec, 1e-7);
}

TEST_F(IndiMountServerTest, ParkedMount_TheRefusalIsToldAndNothingMoves)
{
    // The simulator is parked through the probe, as an observer would, and the test waits until it
    // reports PARK on and Ok.
    m_probe->SetSwitches("TELESCOPE_PARK_OPTION", {{"PARK_CURRENT", true}});
    m_probe->SetSwitches("TELESCOPE_PARK", {{"PARK", true}, {"UNPARK", false}});
    ASSERT_TRUE(m_probe->WaitFor([](const Values& v) {
        const auto park = v.find("TELESCOPE_PARK");
        return park != v.end() && park->second.switches.at("PARK") && park->second.state == IPS_OK;
    })) << m_server.Log();
    const Coordinates start = Now();
    // The result is not checked: the device's refusal arrives later, through Pump, as a line
    // mentioning unpark.
    m_mount->Send(MotionCommand::DecPlus, std::nullopt);
    EXPECT_TRUE(PumpUntil([&] {
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [](const std::string& line) { return line.find("unpark") != std::string::npos; });
    })) << Lines();
    std::this_thread::sleep_for(std::chrono::duration<double>(2 * kTickSeconds));
    EXPECT_NEAR(Now().dec, start.dec, 1e-7);
}

// Five ways to leave a running mount; LastGasp uses only the prepared emergency bytes.
enum class ExitPath { Stop, StopIfMoving, Disconnect, Destruction, LastGasp };

struct ExitCase {
    const char* name;
    ExitPath path;
};

class ExitPathTest : public IndiMountServerTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitPathTest, BothAxesRunning_TheWayOutLeavesTheMountStopped)
{
    const Coordinates start = Now();
    ASSERT_TRUE(m_mount->Send(MotionCommand::RaMinus, std::nullopt));
    ASSERT_TRUE(m_mount->Send(MotionCommand::DecMinus, std::nullopt));
    // Both axes are seen moving before the way out, so a stopped mount afterwards shows that the
    // way out stopped it.
    WaitForMove(start);
    switch (GetParam().path) {
    case ExitPath::Stop: EXPECT_TRUE(m_mount->Send(MotionCommand::Stop, std::nullopt)); break;
    case ExitPath::StopIfMoving: EXPECT_TRUE(m_mount->StopIfMoving()); break;
    case ExitPath::Disconnect: m_mount->Disconnect(); break;
    // Destroying the mount is its own way out; from here PumpUntil stops pumping because m_mount
    // is null.
    case ExitPath::Destruction: m_mount.reset(); break;
    // What a signal handler may do: the prepared bytes on their own connection.
    case ExitPath::LastGasp: EXPECT_TRUE(SendIndiEmergencyAbort()); break;
    }
    ExpectStopped();
}

INSTANTIATE_TEST_SUITE_P(Paths, ExitPathTest,
                         ::testing::Values(ExitCase{"Stop", ExitPath::Stop}, ExitCase{"StopIfMoving", ExitPath::StopIfMoving},
                                           ExitCase{"Disconnect", ExitPath::Disconnect},
                                           ExitCase{"Destruction", ExitPath::Destruction},
                                           ExitCase{"LastGasp", ExitPath::LastGasp}),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing moving, no way out sends an abort: the abort property's update count is unchanged
// after disconnecting and two readings.
TEST_F(IndiMountServerTest, NothingMovingMeansNothingSentOnTheWayOut)
{
    EXPECT_FALSE(m_mount->StopIfMoving());
    EXPECT_FALSE(SendIndiEmergencyAbort());
    const int aborts = m_probe->Updates("TELESCOPE_ABORT_MOTION");
    m_mount->Disconnect();
    std::this_thread::sleep_for(std::chrono::duration<double>(2 * kTickSeconds));
    EXPECT_EQ(m_probe->Updates("TELESCOPE_ABORT_MOTION"), aborts);
}

TEST_F(IndiMountServerTest, ServerKilledMidMotion_OneLineThenReconnectAbortsOnce)
{
    // The handler is installed by hand here and restored after the pumping, before the rest of the
    // test.
    struct sigaction counting {}, previous{};
    counting.sa_handler = CountSigpipe;
    sigemptyset(&counting.sa_mask);
    sigaction(SIGPIPE, &counting, &previous);
    g_sigpipes = 0;

    const Coordinates start = Now();
    ASSERT_TRUE(m_mount->Send(MotionCommand::DecPlus, std::nullopt));
    WaitForMove(start);
    const int port = m_server.Port();
    m_server.Kill();
    // Commands keep coming while the loss is not yet known: none may raise SIGPIPE.
    EXPECT_TRUE(PumpUntil([&] {
        m_mount->Send(MotionCommand::DecMinus, std::nullopt);
        return m_mount->State() == IndiMountState::Lost;
    }));
    // Half a second more of pumping gives a late SIGPIPE or a second lost line its chance to
    // appear.
    PumpFor(500ms);
    EXPECT_EQ(g_sigpipes, 0);
    sigaction(SIGPIPE, &previous, nullptr);
    // The reason follows in the parentheses: what is fixed is the line's start.
    const std::string lostText = IndiLostText(FormatIndiServer(Target()), "");
    // Cut at the last '(' so the reason does not matter. Lines that start with this prefix are
    // lost lines, and exactly one is expected.
    const std::string lostStart = lostText.substr(0, lostText.rfind('('));
    const auto lost = std::count_if(m_lines.begin(), m_lines.end(),
                                    [&](const std::string& line) { return line.rfind(lostStart, 0) == 0; });
    EXPECT_EQ(lost, 1) << Lines();
    EXPECT_FALSE(m_mount->Send(MotionCommand::DecPlus, std::nullopt));

    std::string error;
    // Restarting on the same port keeps Target() valid for the reconnect.
    ASSERT_TRUE(m_server.Start(port, &error)) << error;
    ConnectProbe();
    ASSERT_TRUE(m_mount->Connect(Target())) << Lines();
    ASSERT_TRUE(PumpUntil([&] { return m_mount->State() == IndiMountState::Ready; })) << Lines();
    // After reconnecting, the mount sends one abort for the motion it may have left running. After
    // 500 ms there must be exactly one abort update, one matching line, and the flag must be
    // clear.
    EXPECT_TRUE(m_probe->WaitFor([](const Values& v) { return v.at("TELESCOPE_ABORT_MOTION").updates >= 1; }));
    PumpFor(500ms);
    EXPECT_EQ(m_probe->Updates("TELESCOPE_ABORT_MOTION"), 1);
    EXPECT_EQ(Count(m_lines, IndiAbortAfterLossText(kDevice)), 1u) << Lines();
    EXPECT_FALSE(m_mount->MotionMayBeInForce());
}

// Bad input: a clear line, and nothing moves.
class IndiMountBadInputTest : public ::testing::Test {
protected:
    std::vector<std::string> m_lines;
    // This mount has no wake-up callback and uses the timeouts {3s, 1500ms}.
    CIndiMount m_mount{[this](const std::string& line) { m_lines.push_back(line); }, {}, {3s, 1500ms}};

    // Same loop as PumpUntil, but it waits for Disconnected, at most 8 s.
    bool PumpUntilDisconnected()
    {
        const auto deadline = std::chrono::steady_clock::now() + 8s;
        while (std::chrono::steady_clock::now() < deadline) {
            m_mount.Pump();
            if (m_mount.State() == IndiMountState::Disconnected)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

TEST_F(IndiMountBadInputTest, NoServer_ConnectFailsWithTheReason)
{
    // Nothing listens on this port, so Connect fails at once. The last line must hold both the
    // fixed phrase and the system's "refused".
    const IndiTarget target{"127.0.0.1", FreeLoopbackPort(), kDevice};
    EXPECT_FALSE(m_mount.Connect(target));
    EXPECT_EQ(m_mount.State(), IndiMountState::Disconnected);
    ASSERT_FALSE(m_lines.empty());
    EXPECT_NE(m_lines.back().find("응답하지 않습니다"), std::string::npos);
    EXPECT_NE(m_lines.back().find("refused"), std::string::npos) << m_lines.back();
    EXPECT_FALSE(m_mount.Send(MotionCommand::RaPlus, std::nullopt));
}

struct DeviceCase {
    const char* name;
    const char* driver;
    const char* device;
    // A fragment the last reported line must contain.
    const char* says;
    // The driver talks to hardware: its port is first set to one that is not there, so
    // that it never opens a real serial device of the machine.
    bool hardware = false;
};

class BadDeviceTest : public IndiMountBadInputTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(BadDeviceTest, SaysWhyAndLeavesTheServer)
{
    CIndiTestServer server({GetParam().driver});
    std::string error;
    ASSERT_TRUE(server.Start(0, &error)) << error;
    if (GetParam().hardware) {
        CIndiProbe probe(server.Port(), GetParam().device);
        ASSERT_TRUE(probe.Connect());
        // Both properties must exist before they can be set.
        ASSERT_TRUE(probe.WaitFor([](const Values& v) { return v.count("DEVICE_PORT") && v.count("DEVICE_AUTO_SEARCH"); }));
        probe.SetSwitches("DEVICE_AUTO_SEARCH", {{"INDI_ENABLED", false}, {"INDI_DISABLED", true}});
        probe.SetText("DEVICE_PORT", "PORT", "/nonexistent/veskora-test");
        // The mount connects only after the driver has confirmed the nonexistent port and
        // auto-search off.
        ASSERT_TRUE(probe.WaitFor([](const Values& v) {
            return v.at("DEVICE_PORT").texts.at("PORT") == "/nonexistent/veskora-test" &&
                   v.at("DEVICE_AUTO_SEARCH").switches.at("INDI_DISABLED");
        }));
    }
    // Connect itself succeeds because the server is reachable. The failure comes while pumping,
    // ending in Disconnected with its reason in the last line.
    ASSERT_TRUE(m_mount.Connect({"127.0.0.1", server.Port(), GetParam().device}));
    ASSERT_TRUE(PumpUntilDisconnected());
    ASSERT_FALSE(m_lines.empty());
    EXPECT_NE(m_lines.back().find(GetParam().says), std::string::npos) << m_lines.back();
    EXPECT_FALSE(m_mount.Send(MotionCommand::RaPlus, std::nullopt));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, BadDeviceTest,
    ::testing::Values(DeviceCase{"NoSuchDevice", "indi_simulator_telescope", "No Such Mount", "장치가 없습니다"},
                      DeviceCase{"NotATelescope", "indi_simulator_focus", "Focuser Simulator", "가대가 아닙니다"},
                      // The connection comes back in the Alert state.
                      DeviceCase{"HardwareNotThere", "indi_lx200basic", "LX200 Basic", "연결되지 않았습니다", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
