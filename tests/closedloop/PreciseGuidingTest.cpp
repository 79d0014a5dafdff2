// The precise mode through the whole loop: the real panel, its port on a pseudo-terminal,
// the simulated box, mount and Sun. Short runs; the ten-minute scenes are in the guiding
// report in bench/.
#include "app/GuideMonitor.h"
#include "app/VeskoraDlg.h"
#include "guiding/GuidingTexts.h"
#include "resources/Resource.h"
#include "tests/closedloop/SteppedGuiding.h"
#include "tracking/TrackingStore.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr double kLateBox = 3 * CSteppedGuiding::kFrameInterval;
constexpr GuidingSettings kPrecise{GuidingMode::Precise, 1};

const QRegularExpression kPreciseReadout(QStringLiteral("^RA방향-?\\d+\\.\\d DEC방향-?\\d+\\.\\d$"));

class PreciseLoop : public ::testing::Test {
protected:
    // Connected and tracking both limbs, clicked where the disc is; the guide rates given as
    // a calibration would have kept them, or found by calibrating first.
    void Start(const ObservatoryOptions& options, bool calibrate, const GuidingSettings& settings = kPrecise)
    {
        m_guiding.reset();  // one panel at a time: it is the program's
        m_guiding = std::make_unique<CSteppedGuiding>(options);
        std::string error;
        ASSERT_TRUE(m_guiding->Start(&error)) << error;
        if (calibrate) {
            const CalibrationResult result = m_guiding->Calibrate();
            ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
        } else {
            m_guiding->UseGuideRates(GuideRates{options.mount.guideRate, options.mount.guideRate});
        }
        m_guiding->UseMode(settings);
        m_guiding->ClickLimbsWhereTheDiscIs();
        ASSERT_TRUE(m_guiding->Tracking());
    }

    double Now() { return m_guiding->Observatory().Time(); }

    std::uint8_t LastHeard()
    {
        m_guiding->Observatory().ReadBox();
        const auto& received = m_guiding->Observatory().Box().Received();
        return received.empty() ? 0 : received.back().value;
    }

    bool MountStill()
    {
        m_guiding->Observatory().ReadBox();
        return m_guiding->Observatory().Box().RaDirection() == 0 &&
               m_guiding->Observatory().Box().DecDirection() == 0;
    }

    bool BoxShown(std::string_view text) const
    {
        for (const MessageBoxRequest& box : m_guiding->Boxes()) {
            if (box.text == text)
                return true;
        }
        return false;
    }

    std::unique_ptr<CSteppedGuiding> m_guiding;
};

// A drifting mount with play in its gears, and a box that acts three frames late: once
// calibrated, the precise mode holds both limbs to a fraction of a pixel and never undoes
// a correction because it came late.
TEST_F(PreciseLoop, HoldsTheLimbsToAFractionOfAPixelWithALateBox)
{
    ObservatoryOptions options;
    options.mount.backlash = 2.0;
    options.commandLatency = kLateBox;
    Start(options, true);
    const double from = Now() + 10.0;
    m_guiding->Run(70.0);

    const GuidingFigures figures = MeasureGuiding(m_guiding->TrackedFrames(), from);
    EXPECT_LE(figures.rmsX, 0.5);
    EXPECT_LE(figures.rmsY, 0.5);
    EXPECT_LE(figures.largestX, 2.0);
    EXPECT_LE(figures.largestY, 2.0);
    EXPECT_EQ(figures.lostLimbFrames, 0);
    const CommandActivity activity = MeasureCommandActivity(m_guiding->Observatory().Box().Received(), from);
    EXPECT_EQ(activity.reversals, 0);
    EXPECT_TRUE(kPreciseReadout.match(m_guiding->TrackShiftText()).hasMatch())
        << m_guiding->TrackShiftText().toStdString();
    EXPECT_FALSE(BoxShown(kRunawayBoxText));
    EXPECT_FALSE(BoxShown(kDiscGoneBoxText));
    EXPECT_TRUE(m_guiding->Tracking());
}

// A camera turned off the mount's axes: the calibration measures the turn, and each axis
// is corrected for its own command's part of the readings, so neither chases the other.
TEST_F(PreciseLoop, HoldsTheLimbsWithTheCameraTurnedOffTheAxes)
{
    for (double turn : {30.0, 45.0}) {
        ObservatoryOptions options;
        options.mount.backlash = 2.0;
        options.mount.turnDegrees = turn;
        Start(options, true);
        const double from = Now() + 10.0;
        m_guiding->Run(60.0);

        const GuidingFigures figures = MeasureGuiding(m_guiding->TrackedFrames(), from);
        EXPECT_LE(figures.rmsX, 0.5) << turn;
        EXPECT_LE(figures.rmsY, 0.5) << turn;
        EXPECT_LE(figures.largestX, 1.5) << turn;
        EXPECT_LE(figures.largestY, 1.5) << turn;
        const CommandActivity activity = MeasureCommandActivity(m_guiding->Observatory().Box().Received(), from);
        EXPECT_EQ(activity.reversals, 0) << turn;
        EXPECT_FALSE(BoxShown(kRunawayBoxText)) << turn;
        EXPECT_TRUE(m_guiding->Tracking()) << turn;
    }
}

// A box that runs one command at a time, and "추적 설정" says so: at 2 px/s of drift
// and a diagonal knock, one axis is corrected at a time and both limbs are held.
TEST_F(PreciseLoop, HoldsTheLimbsOnABoxThatRunsOneCommandAtATime)
{
    ObservatoryOptions options;
    options.mount.driftX = 2.0;
    options.mount.driftY = 1.0;
    options.boxOneAtATime = true;
    Start(options, false, GuidingSettings{GuidingMode::Precise, 1, BoxKind::OneAtATime});
    m_guiding->Run(10.0);
    const double knockedAt = Now();
    m_guiding->Knock(8.0, 8.0);
    m_guiding->Run(60.0);

    const std::optional<double> back = TimeToSettle(m_guiding->TrackedFrames(), knockedAt, 1.0);
    ASSERT_TRUE(back.has_value());
    EXPECT_LT(*back, 10.0);
    const GuidingFigures figures = MeasureGuiding(m_guiding->TrackedFrames(), knockedAt + 20.0);
    EXPECT_LE(figures.rmsX, 0.55);
    EXPECT_LE(figures.rmsY, 0.55);
    EXPECT_FALSE(BoxShown(kRunawayBoxText));
    EXPECT_TRUE(m_guiding->Tracking());
    // Never an axis command while the other axis's runs: each follows a STOP.
    m_guiding->Observatory().ReadBox();
    std::uint8_t running = 'S';
    for (const auto& received : m_guiding->Observatory().Box().Received()) {
        if (received.time < knockedAt)
            continue;
        EXPECT_TRUE(running == 'S' || received.value == 'S') << received.value << " at " << received.time;
        running = received.value;
    }
}

// Knocked out of the limbs' search: the readout says so, the mount stops, the disc brings
// the Sun back and the limbs take over; the loss and the return are told once each.
TEST_F(PreciseLoop, ComesBackFromAKnockBeyondTheSearch)
{
    Start(ObservatoryOptions{}, false);
    m_guiding->Run(10.0);
    const double knockedAt = Now();
    m_guiding->Knock(40.0, 0.0);
    m_guiding->Run(3 * CSteppedGuiding::kFrameInterval);
    EXPECT_EQ(m_guiding->TrackShiftText(), QString::fromUtf8(kLimbLostReadout.data(), kLimbLostReadout.size()));
    m_guiding->Run(15.0);

    const std::optional<double> back = TimeToSettle(m_guiding->TrackedFrames(), knockedAt, 1.0);
    ASSERT_TRUE(back.has_value());
    EXPECT_LT(*back, 10.0);
    EXPECT_EQ(m_guiding->CountStatusLines(kLimbLostPreciseText, knockedAt), 1);
    EXPECT_EQ(m_guiding->CountStatusLines(kLimbFoundText, knockedAt), 1);
    EXPECT_TRUE(kPreciseReadout.match(m_guiding->TrackShiftText()).hasMatch());
    // The guide graph and log mark the lost frames, and only those after the knock.
    const CGuideRing& ring = m_guiding->Panel().GuideMonitor()->Ring();
    int lostBefore = 0;
    int lostAfter = 0;
    for (std::uint64_t i = ring.Oldest(); i < ring.Written(); ++i) {
        const GuideSample& sample = ring.At(i);
        if (sample.mark == GuideMark::Frame && sample.lost)
            ++(sample.time < knockedAt ? lostBefore : lostAfter);
    }
    EXPECT_EQ(lostBefore, 0);
    EXPECT_GT(lostAfter, 0);
    EXPECT_TRUE(m_guiding->Tracking());
}

// The default mode keeps the tracker's own commands; it only tells the loss, once, for
// a jump the search cannot follow in any direction, and its guard takes it for a knock.
TEST_F(PreciseLoop, TheDefaultModeTellsALostLimbOnce)
{
    struct Jump {
        double x, y;
    };
    for (const Jump jump : {Jump{20.0, 0.0}, Jump{18.0, 0.0}, Jump{0.0, -25.0}, Jump{30.0, 30.0}, Jump{-22.0, 18.0}}) {
        const std::string what = std::to_string(jump.x) + ", " + std::to_string(jump.y);
        Start(ObservatoryOptions{}, false, GuidingSettings{});
        m_guiding->Run(5.0);
        EXPECT_EQ(m_guiding->CountStatusLines(kLimbLostText), 0) << what;
        const double knockedAt = Now();
        m_guiding->Knock(jump.x, jump.y);
        m_guiding->Run(5.0);
        EXPECT_EQ(m_guiding->CountStatusLines(kLimbLostDefaultText, knockedAt), 1) << what;
        EXPECT_EQ(m_guiding->CountStatusLines(kLimbLostPreciseText), 0) << what;
        EXPECT_TRUE(m_guiding->Tracking()) << what;
        EXPECT_FALSE(BoxShown(kRunawayBoxText)) << what;
        static const QRegularExpression partsReadout(QStringLiteral("^RA방향-?\\d+ DEC방향-?\\d+$"));
        EXPECT_TRUE(partsReadout.match(m_guiding->TrackShiftText()).hasMatch()) << what;
    }
}

// Every way tracking can end while a timed correction runs leaves the mount stopped.
TEST_F(PreciseLoop, EveryWayOutOfACorrectionEndsWithStop)
{
    struct Way {
        const char* name;
        std::function<void(CSteppedGuiding&)> end;
    };
    const Way ways[] = {
        {"추적시작 pressed", [](CSteppedGuiding& g) { g.ClickButton(IDC_TRACK_TOGGLE); }},
        {"the STOP key", [](CSteppedGuiding& g) { g.Panel().OnStopKey(); }},
        {"the camera vanishing", [](CSteppedGuiding& g) { g.Panel().OnCameraPresence(false); }},
        {"the exit button", [](CSteppedGuiding& g) { g.ClickButton(IDCANCEL); }},
        {"a quit signal", [](CSteppedGuiding& g) { g.Panel().Quit(); }},
        {"기본 추적 chosen", [](CSteppedGuiding& g) { g.UseMode(GuidingSettings{}); }},
    };
    for (const Way& way : ways) {
        Start(ObservatoryOptions{}, false);
        m_guiding->Run(5.0);
        m_guiding->Knock(10.0, 0.0);
        // A jump is corrected once it has lasted longer than a gust: a few frames.
        for (int frame = 0; frame < 5 && !m_guiding->Panel().NextGuidingDeadline(); ++frame)
            m_guiding->Step();
        ASSERT_TRUE(m_guiding->Panel().NextGuidingDeadline().has_value()) << way.name;
        ASSERT_FALSE(MountStill()) << way.name;
        way.end(*m_guiding);
        EXPECT_EQ(LastHeard(), 'S') << way.name;
        EXPECT_TRUE(MountStill()) << way.name;
        // Guiding that has ended keeps no correction due.
        if (!m_guiding->Tracking() || m_guiding->Panel().TrackingSettings().mode == GuidingMode::Default) {
            EXPECT_FALSE(m_guiding->Panel().NextGuidingDeadline().has_value()) << way.name;
        }
    }
}

// The Sun knocked out of the picture: no limb, no disc; everything stops and, three
// seconds on, guiding gives up with a box.
TEST_F(PreciseLoop, GivesUpWhenTheSunLeavesThePicture)
{
    Start(ObservatoryOptions{}, false);
    m_guiding->Run(5.0);
    m_guiding->Knock(400.0, 0.0);
    m_guiding->Run(5.0);
    EXPECT_TRUE(BoxShown(kDiscGoneBoxText));
    EXPECT_FALSE(m_guiding->Tracking());
    EXPECT_EQ(LastHeard(), 'S');
    EXPECT_TRUE(MountStill());
}

// A cloud settles on both limb points while the rest of the disc stays in view: the
// precise mode stops and asks for the points again ten seconds after the loss, rather
// than sitting lost while the Sun drifts away.
TEST_F(PreciseLoop, GivesUpWhenTheLimbsAreNotFoundAgain)
{
    Start(ObservatoryOptions{}, false);
    m_guiding->Run(3.0);
    const SunAppearance& sun = m_guiding->Observatory().Renderer().Appearance();
    const int left = static_cast<int>(std::lround(sun.centreX - sun.radius));
    const int middle = static_cast<int>(std::lround(sun.centreY));
    const int centre = static_cast<int>(std::lround(sun.centreX));
    const int bottom = static_cast<int>(std::lround(sun.centreY - sun.radius));
    m_guiding->ReplaceFrames([=](std::uint8_t* data, std::size_t size) {
        constexpr int kStride = (kFrameWidth * 3 + 3) & ~3;
        constexpr int kHalf = 20;
        const std::uint8_t* sky = data;
        for (const auto& [x0, y0] : {std::pair{left, middle}, std::pair{centre, bottom}}) {
            for (int y = std::max(y0 - kHalf, 0); y <= std::min(y0 + kHalf, kFrameHeight - 1); ++y) {
                for (int x = std::max(x0 - kHalf, 0); x <= std::min(x0 + kHalf, kFrameWidth - 1); ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * kStride + static_cast<std::size_t>(x) * 3;
                    if (at + 3 <= size)
                        std::copy(sky, sky + 3, data + at);
                }
            }
        }
    });
    const double coveredAt = Now();
    m_guiding->Run(9.0);
    EXPECT_EQ(m_guiding->CountStatusLines(kLimbLostPreciseText, coveredAt), 1);
    EXPECT_TRUE(m_guiding->Tracking());
    m_guiding->Run(2.0);
    EXPECT_TRUE(BoxShown(kLimbsNotFoundBoxText));
    EXPECT_EQ(m_guiding->CountStatusLines(kLimbsNotFoundText, coveredAt), 1);
    EXPECT_FALSE(m_guiding->Tracking());
    EXPECT_EQ(LastHeard(), 'S');
    EXPECT_TRUE(MountStill());
}

// Directions the wrong way round for RA: the first corrections push the limb away, and
// guiding stops with the runaway box before the limb leaves the search.
TEST_F(PreciseLoop, CorrectionsThatPushTheLimbAwayStopGuiding)
{
    Start(ObservatoryOptions{}, false);
    m_guiding->SetDirections(PresetDirections(DirectionsPreset::RaReversed));
    m_guiding->Run(15.0);
    EXPECT_TRUE(BoxShown(kRunawayBoxText));
    EXPECT_FALSE(m_guiding->Tracking());
    EXPECT_TRUE(MountStill());
    const GuidingFigures figures = MeasureGuiding(m_guiding->TrackedFrames(), 0.0);
    EXPECT_LT(figures.largestX, 14.0);
}

// Chosen before any calibration: the default step guides, and the log says why.
TEST_F(PreciseLoop, WithoutGuideRatesTheDefaultStepGuides)
{
    m_guiding = std::make_unique<CSteppedGuiding>();
    std::string error;
    ASSERT_TRUE(m_guiding->Start(&error)) << error;
    m_guiding->UseMode(kPrecise);
    m_guiding->ClickLimbsWhereTheDiscIs();
    m_guiding->Run(3.0);
    EXPECT_EQ(m_guiding->CountStatusLines(kPreciseNeedsRatesText), 1);
    static const QRegularExpression partsReadout(QStringLiteral("^RA방향-?\\d+ DEC방향-?\\d+$"));
    EXPECT_TRUE(partsReadout.match(m_guiding->TrackShiftText()).hasMatch());
}

}  // namespace
