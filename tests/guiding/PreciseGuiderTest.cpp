// The precise mode against a model telescope: a picture that drifts, a box that may act a
// few frames late, gears with play, seeing, knocks to the tube. The model runs the loop
// on exact time, ending each correction when the guider says, so every figure below is
// the guider's own.
#include "guiding/PreciseGuider.h"
#include "tests/guiding/support/ModelTelescope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kFrame = 0.066;
constexpr double kSearch = 14.0;  // a limb farther than this is not read

struct Scene {
    double driftX = 0.6;
    double driftY = 0.3;
    double rate = 10.0;
    int latencyFrames = 0;
    double backlash = 2.0;
    double seeing = 0.0;
    bool reversedColumns = false;  // the mount's RA runs the other way than the guider believes
    double gust = 0.0;
    unsigned seed = 7;
    BoxKind box = BoxKind::BothAxes;  // the box's kind, and the guider is told it
    double turn = 0.0;  // the camera's turn from upright, degrees counter-clockwise
};

TelescopeSetup TelescopeOf(const Scene& scene)
{
    TelescopeSetup setup;
    const double turn = scene.turn * std::numbers::pi / 180.0;
    const double ra = scene.reversedColumns ? -scene.rate : scene.rate;
    setup.raPlus = {-ra * std::cos(turn), -ra * std::sin(turn)};
    setup.decPlus = {scene.rate * std::sin(turn), -scene.rate * std::cos(turn)};
    setup.drift = {scene.driftX, scene.driftY};
    setup.backlash = scene.backlash;
    setup.latency = scene.latencyFrames * kFrame;
    setup.box = scene.box;
    setup.seeing = scene.seeing;
    setup.gust = scene.gust;
    setup.seed = scene.seed;
    return setup;
}

// The guide rates the calibration would have measured for the scene.
GuideRates RatesOf(const Scene& scene)
{
    return GuideRates{scene.rate, scene.rate};
}

// The directions of the West and North commands' picture motions a calibration of the
// scene's camera would have kept; none for an upright camera, as before any calibration.
std::optional<GuideAngles> AnglesOf(const Scene& scene)
{
    if (scene.turn == 0.0)
        return std::nullopt;
    return GuideAngles{scene.turn, scene.turn - 90.0};
}

// The precise guider on the model telescope: each frame's limb errors and, when asked, the
// disc go to the guider, and its commands to the box, each STOP at the deadline it gave.
class CPreciseLoop {
public:
    explicit CPreciseLoop(const Scene& scene) : m_scene(scene), m_telescope(TelescopeOf(scene)) {}

    void Run(double seconds)
    {
        const double end = Time() + seconds;
        while (Time() < end - kFrame / 2)
            Frame();
    }

    void Start()
    {
        m_guider.Start(Time(), {}, RatesOf(m_scene), m_average, m_scene.box, AnglesOf(m_scene));
    }

    void Frame()
    {
        const double time = Time();
        const PicturePoint seen = m_telescope.Look();
        const AxisError columns{std::abs(seen.x) < kSearch && m_limbsVisible, seen.x};
        const AxisError rows{std::abs(seen.y) < kSearch && m_limbsVisible, seen.y};
        std::optional<DiscCentre> disc;
        if (m_guider.DiscWanted(time) && m_discVisible)
            disc = DiscCentre{160.0 + seen.x, 120.0 + seen.y};
        Send(m_guider.OnFrame(time, columns, rows, disc));
        m_frames.push_back({time, X(), Y()});
        const double next = time + kFrame;
        while (true) {
            const std::optional<double> deadline = m_guider.NextDeadline();
            if (!deadline || *deadline >= next)
                break;
            m_telescope.AdvanceTo(std::max(*deadline, Time()));
            Send(m_guider.OnTime(Time()));
        }
        m_telescope.AdvanceTo(next);
        const PreciseEvent event = m_guider.TakeEvent();
        if (event != PreciseEvent::None)
            m_events.push_back({Time(), event});
    }

    void Knock(double dx, double dy) { m_telescope.Knock(dx, dy); }
    double Time() const { return m_telescope.Time(); }
    // Where the mount points.
    double X() const { return m_telescope.Pointing().x; }
    double Y() const { return m_telescope.Pointing().y; }

    struct Sample {
        double time, x, y;
    };
    struct Sent {
        double time;
        MotionCommand command;
    };
    struct Event {
        double time;
        PreciseEvent event;
    };

    CPreciseGuider m_guider;
    std::vector<Sample> m_frames;
    std::vector<Sent> m_sent;
    std::vector<Event> m_events;
    bool m_limbsVisible = true;
    bool m_discVisible = true;
    int m_average = 1;

private:
    void Send(const GuideCommands& commands)
    {
        for (int i = 0; i < commands.count; ++i) {
            m_sent.push_back({Time(), commands.items[i]});
            m_telescope.Send(commands.items[i]);
        }
    }

    Scene m_scene;
    CModelTelescope m_telescope;
};

struct Figures {
    double rmsX = 0.0, rmsY = 0.0, largest = 0.0;
    double changesPerMinute = 0.0;
    int reversals = 0;
};

Figures Measure(const CPreciseLoop& model, double from)
{
    Figures figures;
    int frames = 0;
    for (const auto& frame : model.m_frames) {
        if (frame.time < from)
            continue;
        ++frames;
        figures.rmsX += frame.x * frame.x;
        figures.rmsY += frame.y * frame.y;
        figures.largest = std::max({figures.largest, std::abs(frame.x), std::abs(frame.y)});
    }
    figures.rmsX = std::sqrt(figures.rmsX / std::max(frames, 1));
    figures.rmsY = std::sqrt(figures.rmsY / std::max(frames, 1));
    int changes = 0;
    MotionCommand previous = MotionCommand::Stop;
    MotionCommand lastRa = MotionCommand::Stop, lastDec = MotionCommand::Stop;
    double raEnded = -1e9, decEnded = -1e9;
    for (const auto& sent : model.m_sent) {
        if (sent.command == MotionCommand::Stop) {
            raEnded = decEnded = sent.time;
        } else if (sent.time >= from) {
            const bool ra = IsRa(sent.command);
            MotionCommand& last = ra ? lastRa : lastDec;
            const double ended = ra ? raEnded : decEnded;
            if (last != MotionCommand::Stop && sent.command == Opposite(last) && sent.time - ended < 1.0)
                ++figures.reversals;
            last = sent.command;
        }
        if (sent.time >= from && sent.command != previous)
            ++changes;
        previous = sent.command;
    }
    const double minutes = (model.Time() - from) / 60.0;
    figures.changesPerMinute = changes / minutes;
    return figures;
}

constexpr double kSettling = 10.0;

// Ten minutes of each steady scene: the limb held to a fraction of a pixel, no frame
// beyond 2 px once settled, and no correction undone by the next because the box answered
// late.
TEST(PreciseGuider, HoldsTheLimbUnderEverySteadyScene)
{
    std::vector<Scene> scenes;
    for (double drift : {0.3, 0.6, 2.0})
        for (double rate : {5.0, 10.0, 30.0})
            for (int latency : {0, 1, 3}) {
                Scene scene;
                scene.driftX = drift;
                scene.driftY = drift / 2.0;
                scene.rate = rate;
                scene.latencyFrames = latency;
                scenes.push_back(scene);
            }
    for (const Scene& scene : scenes) {
        CPreciseLoop model(scene);
        model.Start();
        model.Run(600.0);
        const Figures figures = Measure(model, kSettling);
        const std::string what = "drift " + std::to_string(scene.driftX) + ", rate " +
                                 std::to_string(scene.rate) + ", latency " + std::to_string(scene.latencyFrames);
        EXPECT_LE(figures.rmsX, 0.5) << what;
        EXPECT_LE(figures.rmsY, 0.5) << what;
        EXPECT_LE(figures.largest, 2.0) << what;
        EXPECT_EQ(figures.reversals, 0) << what;
        EXPECT_TRUE(model.m_events.empty()) << what;
    }
}

// Seeing shakes the picture, not the mount: averaged over the operator's frames, the
// corrections leave the mount's own error below the shake's.
TEST(PreciseGuider, DoesNotChaseSeeing)
{
    struct Case {
        double seeing;
        int average;
        int latencyFrames;
    };
    const Case cases[] = {{0.5, 1, 0}, {0.5, 1, 3}, {1.0, 1, 0}, {1.0, 3, 3},
                          {2.0, 1, 0}, {2.0, 1, 3}, {2.0, 8, 0}, {2.0, 8, 3}};
    for (const Case& c : cases) {
        Scene scene;
        scene.seeing = c.seeing;
        scene.latencyFrames = c.latencyFrames;
        CPreciseLoop model(scene);
        model.m_average = c.average;
        model.Start();
        model.Run(600.0);
        const Figures figures = Measure(model, kSettling);
        const std::string what = "seeing " + std::to_string(c.seeing) + ", average " + std::to_string(c.average) +
                                 ", latency " + std::to_string(c.latencyFrames);
        EXPECT_LE(figures.rmsX, c.seeing) << what;
        EXPECT_LE(figures.rmsY, c.seeing) << what;
        // A lone frame of strong seeing can still start a correction the next one undoes.
        EXPECT_LE(figures.reversals, c.seeing >= 2.0 && c.average == 1 ? 20 : 0) << what;
        // Strong seeing on single frames may hide a limb for a frame or two while the guider
        // starts; it never stops guiding.
        for (const auto& event : model.m_events) {
            EXPECT_TRUE(event.event == PreciseEvent::LimbLost || event.event == PreciseEvent::LimbFound)
                << what << ": event " << static_cast<int>(event.event) << " at " << event.time;
        }
    }
}

// A knocked tube, along one axis or both: within the search the limbs bring it back, the
// farther axis first where both are far out; beyond it the limbs are lost, everything
// stops, and the disc drives the Sun back until the limbs take over.
TEST(PreciseGuider, ComesBackFromKnocks)
{
    struct Direction {
        double x, y;
    };
    const Direction directions[] = {{1.0, 0.0}, {0.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}, {1.0, -0.5}, {-0.5, -1.0}};
    for (double size : {6.0, 10.0, 13.0, 20.0, 40.0}) {
        for (const Direction& direction : directions) {
            CPreciseLoop model(Scene{});
            model.Start();
            model.Run(20.0);
            const double knockedAt = model.Time();
            model.Knock(size * direction.x, size * direction.y);
            model.Run(30.0);
            // Back: within 1 px on both axes, and staying there for a second.
            double backAt = -1.0;
            for (const auto& frame : model.m_frames) {
                if (frame.time <= knockedAt || (backAt >= 0.0 && frame.time > backAt + 1.0))
                    continue;
                const bool within = std::abs(frame.x) <= 1.0 && std::abs(frame.y) <= 1.0;
                if (!within)
                    backAt = -1.0;
                else if (backAt < 0.0)
                    backAt = frame.time;
            }
            const std::string what = std::to_string(size) + " px towards (" + std::to_string(direction.x) + ", " +
                                     std::to_string(direction.y) + ")";
            ASSERT_GE(backAt, 0.0) << what;
            EXPECT_LT(backAt - knockedAt, 10.0) << what;
            const bool lost = size * std::max(std::abs(direction.x), std::abs(direction.y)) >= kSearch;
            ASSERT_EQ(model.m_events.size(), lost ? 2u : 0u) << what;
            if (lost) {
                EXPECT_EQ(model.m_events[0].event, PreciseEvent::LimbLost) << what;
                EXPECT_EQ(model.m_events[1].event, PreciseEvent::LimbFound) << what;
            }
        }
    }
}

// A camera turned off the mount's axes, calibrated: each correction takes out its own
// axis's part of the reading, so neither axis chases what the other's correction moved.
// Steady air needs no reversal at all; under seeing the mount's error stays below the
// shake's and the guider never takes the mount for a runaway.
TEST(PreciseGuider, HoldsTheLimbOnATurnedCamera)
{
    for (double turn : {30.0, -30.0, 45.0}) {
        for (double seeing : {0.0, 1.0, 2.0}) {
            for (unsigned seed : {1u, 2u, 3u}) {
                Scene scene;
                scene.turn = turn;
                scene.seeing = seeing;
                scene.seed = seed;
                CPreciseLoop model(scene);
                model.Start();
                model.Run(600.0);
                const Figures figures = Measure(model, kSettling);
                const std::string what = "turn " + std::to_string(turn) + ", seeing " + std::to_string(seeing) +
                                         ", seed " + std::to_string(seed);
                EXPECT_TRUE(model.m_events.empty()) << what;
                EXPECT_TRUE(model.m_guider.Running()) << what;
                if (seeing == 0.0) {
                    EXPECT_LE(figures.rmsX, 0.5) << what;
                    EXPECT_LE(figures.rmsY, 0.5) << what;
                    EXPECT_LE(figures.largest, 2.0) << what;
                    EXPECT_EQ(figures.reversals, 0) << what;
                } else {
                    EXPECT_LT(figures.rmsX, seeing) << what;
                    EXPECT_LT(figures.rmsY, seeing) << what;
                    // Now and then a shaken frame starts a correction the next one undoes.
                    EXPECT_LE(figures.reversals, 20) << what;
                }
            }
        }
    }
}

}  // namespace

// A mount whose RA runs the other way than the guider believes: the first corrections
// push the limb away, the test pulse that follows does too, and guiding stops soon after
// the first correction, before the limb leaves the search.
TEST(PreciseGuider, StopsWhenCorrectionsPushTheLimbAway)
{
    struct Case {
        double seeing;
        double within;  // seconds from the first correction on the reversed axis
        double turn = 0.0;  // the camera's, calibrated before the RA wiring was reversed
    };
    // Strong seeing hides the first corrections' effect: the test comes a little later.
    const Case cases[] = {{0.0, 3.0},       {0.5, 3.0},       {1.0, 3.0},        {2.0, 5.0},
                          {0.0, 3.0, 30.0}, {1.0, 3.0, 30.0}, {1.0, 3.0, -30.0}, {0.0, 3.0, 45.0},
                          {1.0, 3.0, 45.0}};
    for (const auto [seeing, within, turn] : cases) {
        Scene scene;
        scene.reversedColumns = true;
        scene.seeing = seeing;
        scene.turn = turn;
        CPreciseLoop model(scene);
        model.Start();
        model.Run(20.0);
        const std::string what = "seeing " + std::to_string(seeing) + ", turn " + std::to_string(turn);
        ASSERT_EQ(model.m_events.size(), 1u) << what;
        EXPECT_EQ(model.m_events[0].event, PreciseEvent::Runaway) << what;
        EXPECT_LT(model.m_events[0].time, 10.0) << what;
        for (const auto& sent : model.m_sent) {
            if (IsRa(sent.command)) {
                EXPECT_LT(model.m_events[0].time - sent.time, within) << what;
                break;
            }
        }
        EXPECT_EQ(model.m_sent.back().command, MotionCommand::Stop);
        EXPECT_FALSE(model.m_guider.Running());
        for (const auto& frame : model.m_frames) {
            if (frame.time <= model.m_events[0].time) {
                EXPECT_LT(std::abs(frame.x), kSearch) << what << " at " << frame.time;
            }
        }
    }
}

// A knock that lands while the last correction is being judged is not taken for a
// correction gone the wrong way, whenever in the correction's cycle it comes.
TEST(PreciseGuider, AKnockIsNotAWrongWayCorrection)
{
    for (int phase = 0; phase < 40; ++phase) {
        for (bool alongColumns : {true, false}) {
            CPreciseLoop model(Scene{});
            model.Start();
            model.Run(20.0 + phase * kFrame);
            model.Knock(alongColumns ? 6.0 : 0.0, alongColumns ? 0.0 : -6.0);
            model.Run(10.0);
            for (const auto& event : model.m_events) {
                ADD_FAILURE() << "phase " << phase << (alongColumns ? " columns" : " rows") << ": event "
                              << static_cast<int>(event.event) << " at " << event.time;
            }
            EXPECT_LT(std::abs(model.X()) + std::abs(model.Y()), 2.0) << phase;
        }
    }
}

// Lost limbs and no disc either (clouds, the Sun knocked out of the picture): everything
// stops at once, and guiding gives up three seconds later, STOP last.
TEST(PreciseGuider, GivesUpOnlyWhenTheDiscIsGone)
{
    CPreciseLoop model(Scene{});
    model.Start();
    model.Run(10.0);
    model.m_limbsVisible = false;
    model.m_discVisible = false;
    const double goneAt = model.Time();
    model.Run(6.0);
    ASSERT_EQ(model.m_events.size(), 2u);
    EXPECT_EQ(model.m_events[0].event, PreciseEvent::LimbLost);
    EXPECT_LT(model.m_events[0].time - goneAt, 0.2);
    EXPECT_EQ(model.m_events[1].event, PreciseEvent::GaveUp);
    EXPECT_NEAR(model.m_events[1].time - model.m_events[0].time, 3.0, 0.15);
    EXPECT_EQ(model.m_sent.back().command, MotionCommand::Stop);
    EXPECT_FALSE(model.m_guider.NextDeadline());
}

// Limbs that cannot be read while the disc is in view (chosen on a spot that faded, or lost
// before the disc was ever placed against them): guiding stops ten seconds after the loss,
// STOP last, and does not sit lost for ever.
TEST(PreciseGuider, GivesUpWhenTheLimbsAreNotFoundAgain)
{
    for (double lostAfter : {0.0, 10.0}) {
        CPreciseLoop model(Scene{});
        model.m_limbsVisible = lostAfter > 0.0;
        model.Start();
        model.Run(lostAfter);
        model.m_limbsVisible = false;
        model.Run(14.0);
        const std::string what = "lost after " + std::to_string(lostAfter) + " s";
        ASSERT_EQ(model.m_events.size(), 2u) << what;
        EXPECT_EQ(model.m_events[0].event, PreciseEvent::LimbLost) << what;
        EXPECT_EQ(model.m_events[1].event, PreciseEvent::LimbsNotFound) << what;
        EXPECT_NEAR(model.m_events[1].time - model.m_events[0].time, 10.0, 0.15) << what;
        EXPECT_EQ(model.m_sent.back().command, MotionCommand::Stop) << what;
        EXPECT_FALSE(model.m_guider.Running()) << what;
        EXPECT_FALSE(model.m_guider.NextDeadline()) << what;
    }
}

// A correct mount under seeing, gusts that may land just after a correction, and a late
// box with play: a correction that looks wrong is tested before anything stops, so
// guiding never stops, whatever the seed, and the mount's own error stays below the shake.
TEST(PreciseGuider, ACorrectMountIsNeverTakenForARunaway)
{
    struct Case {
        double seeing;
        int average;
        double gust;
        int latencyFrames;
        double backlash;
    };
    const Case cases[] = {{1.0, 1, 0.0, 0, 0.0}, {1.0, 5, 0.0, 0, 2.0}, {1.0, 15, 0.0, 0, 2.0},
                          {2.0, 1, 0.0, 0, 2.0}, {2.0, 5, 0.0, 3, 2.0}, {0.0, 1, 1.0, 0, 2.0},
                          {0.0, 1, 2.0, 0, 2.0}, {0.0, 1, 3.0, 0, 2.0}, {0.0, 1, 4.0, 3, 2.0},
                          {0.3, 1, 2.0, 0, 2.0}, {0.3, 1, 3.0, 0, 2.0}, {0.3, 1, 4.0, 3, 2.0},
                          {1.0, 1, 3.0, 0, 2.0}, {1.0, 1, 0.0, 3, 2.0}};
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 2u, 3u}) {
            Scene scene;
            scene.seeing = c.seeing;
            scene.gust = c.gust;
            scene.latencyFrames = c.latencyFrames;
            scene.backlash = c.backlash;
            scene.seed = seed;
            CPreciseLoop model(scene);
            model.m_average = c.average;
            model.Start();
            model.Run(600.0);
            const std::string what = "seeing " + std::to_string(c.seeing) + ", average " + std::to_string(c.average) +
                                     ", gust " + std::to_string(c.gust) + ", latency " +
                                     std::to_string(c.latencyFrames) + ", seed " + std::to_string(seed);
            for (const auto& event : model.m_events) {
                EXPECT_TRUE(event.event == PreciseEvent::LimbLost || event.event == PreciseEvent::LimbFound)
                    << what << ": event " << static_cast<int>(event.event) << " at " << event.time;
            }
            EXPECT_TRUE(model.m_guider.Running()) << what;
            const Figures figures = Measure(model, kSettling);
            const double bound = std::max(c.seeing, 0.5);
            EXPECT_LE(figures.rmsX, bound) << what;
            EXPECT_LE(figures.rmsY, bound) << what;
        }
    }
}

// A box that runs one command at a time, told so: one axis is corrected at a time, the
// farther first, so no correction is cut short by the other's command; the limb is held
// at 2 px/s of drift, with a late box, and through diagonal knocks.
TEST(PreciseGuider, CorrectsOneAxisAtATimeOnABoxThatRunsOneCommand)
{
    for (int latency : {0, 3}) {
        for (double knock : {0.0, 8.0, 30.0}) {
            Scene scene;
            scene.driftX = 2.0;
            scene.driftY = 1.0;
            scene.latencyFrames = latency;
            scene.box = BoxKind::OneAtATime;
            CPreciseLoop model(scene);
            model.Start();
            model.Run(60.0);
            const double knockedAt = model.Time();
            model.Knock(knock, -knock);
            model.Run(600.0);
            const std::string what = "latency " + std::to_string(latency) + ", knock " + std::to_string(knock);
            for (const auto& event : model.m_events) {
                EXPECT_TRUE(event.event == PreciseEvent::LimbLost || event.event == PreciseEvent::LimbFound)
                    << what << ": event " << static_cast<int>(event.event) << " at " << event.time;
            }
            // Never a second axis's command while one runs.
            MotionCommand running = MotionCommand::Stop;
            for (const auto& sent : model.m_sent) {
                EXPECT_TRUE(running == MotionCommand::Stop || sent.command == MotionCommand::Stop)
                    << what << ": " << static_cast<int>(sent.command) << " at " << sent.time;
                running = sent.command;
            }
            const std::optional<double> back = [&]() -> std::optional<double> {
                for (const auto& frame : model.m_frames) {
                    if (frame.time > knockedAt && std::abs(frame.x) <= 1.0 && std::abs(frame.y) <= 1.0)
                        return frame.time - knockedAt;
                }
                return std::nullopt;
            }();
            ASSERT_TRUE(back) << what;
            EXPECT_LT(*back, 10.0) << what;
            // An axis drifts while it waits for the other's command: a little above the
            // 0.45 px such a scene keeps on a box that runs both.
            const Figures figures = Measure(model, knockedAt + 20.0);
            EXPECT_LE(figures.rmsX, 0.55) << what;
            EXPECT_LE(figures.rmsY, 0.55) << what;
        }
    }
}

// Out on both axes at once: once the jump has lasted longer than a gust, both corrections
// start together; when the shorter ends, STOP (which stops both) is followed by the longer
// one's command, and each STOP comes when its time is up, between frames, leaving the limb
// on its reference.
TEST(PreciseGuider, CorrectsBothAxesTogetherAndEndsEachOnTime)
{
    Scene still;
    still.driftX = still.driftY = 0.0;
    still.backlash = 0.0;
    CPreciseLoop model(still);
    model.Start();
    model.Run(3.0);
    model.Knock(1.5, -3.5);
    const std::size_t before = model.m_sent.size();
    const double jumpedAt = model.Time();
    while (model.m_sent.size() == before && model.Time() < jumpedAt + 1.0)
        model.Frame();
    // Three frames may be a gust; the fourth shows the jump lasts.
    EXPECT_NEAR(model.Time() - jumpedAt, 4 * kFrame, 1e-6);
    const double knockedAt = model.Time() - kFrame;
    ASSERT_EQ(model.m_sent.size(), before + 2);
    EXPECT_EQ(model.m_sent[before].command, MotionCommand::RaPlus);
    EXPECT_EQ(model.m_sent[before + 1].command, MotionCommand::DecMinus);
    model.Run(2.0);
    ASSERT_GE(model.m_sent.size(), before + 5);
    EXPECT_EQ(model.m_sent[before + 2].command, MotionCommand::Stop);
    EXPECT_EQ(model.m_sent[before + 3].command, MotionCommand::DecMinus);
    EXPECT_EQ(model.m_sent[before + 4].command, MotionCommand::Stop);
    for (int i : {2, 4}) {
        const double took = model.m_sent[before + i].time - knockedAt;
        const double intoFrame = std::fmod(took, kFrame);
        EXPECT_GT(std::min(intoFrame, kFrame - intoFrame), 1e-3) << "STOP " << i << " waited for a frame";
    }
    // 1.5 px at 10 px/s, and a little past it for the drift the step seems to start; the
    // rows' first correction is held to 2 px until the axis is seen to answer the right way.
    EXPECT_NEAR(model.m_sent[before + 2].time - knockedAt, 0.16, 0.02);
    EXPECT_NEAR(model.m_sent[before + 4].time - knockedAt, 0.2, 0.005);
    EXPECT_LT(std::abs(model.X()), 1.0);
    EXPECT_LT(std::abs(model.Y()), 1.0);
}

// Guiding ended mid-correction (the button, the STOP key, a lost link, the program's end):
// STOP, and nothing is due afterwards.
TEST(PreciseGuider, StoppingMidCorrectionSaysStop)
{
    CPreciseLoop model(Scene{});
    model.Start();
    model.Run(3.0);
    model.Knock(8.0, 0.0);
    model.Frame();
    ASSERT_NE(model.m_guider.InForce(), MotionCommand::Stop);
    const GuideCommands stop = model.m_guider.Stop();
    ASSERT_EQ(stop.count, 1);
    EXPECT_EQ(stop.items[0], MotionCommand::Stop);
    EXPECT_EQ(model.m_guider.InForce(), MotionCommand::Stop);
    EXPECT_FALSE(model.m_guider.NextDeadline());
    EXPECT_EQ(model.m_guider.OnFrame(model.Time() + 0.1, {true, 8.0}, {true, 0.0}, std::nullopt).count, 0);
}
