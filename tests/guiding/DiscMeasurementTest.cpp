// The disc centre against the simulated Sun's own: the renderer knows where it drew it.
#include "guiding/DiscMeasurement.h"
#include "sim/SunRenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Frame = std::array<std::uint8_t, CSunRenderer::kFrameBytes>;

struct OffsetCase {
    double x;
    double y;
};

class DiscOnTheSimulatedSun : public ::testing::TestWithParam<OffsetCase> {
protected:
    DiscMeasurement MeasureAt(CSunRenderer& renderer, const OffsetCase& offset)
    {
        EXPECT_TRUE(renderer.Render(offset.x, offset.y, *m_frame));
        return MeasureDiscBgr(m_frame->data(), m_frame->size(), CSunRenderer::kWidth, CSunRenderer::kHeight);
    }

    std::unique_ptr<Frame> m_frame = std::make_unique<Frame>();
};

TEST_P(DiscOnTheSimulatedSun, CentreWithinAFewHundredthsOfAPixel)
{
    const OffsetCase& offset = GetParam();
    CSunRenderer clean(3);
    clean.SetNoise(false);
    const DiscMeasurement exact = MeasureAt(clean, offset);
    ASSERT_TRUE(exact.valid);
    EXPECT_EQ(exact.problem, DiscProblem::None);
    const double trueX = clean.Appearance().centreX + offset.x;
    const double trueY = clean.Appearance().centreY + offset.y;
    EXPECT_NEAR(exact.x, trueX, 0.02);
    EXPECT_NEAR(exact.y, trueY, 0.02);
    // Most of the disc's 25,400 pixels: only the faint outer limb falls below the cut.
    EXPECT_GT(exact.area, 20000);
    EXPECT_LT(exact.area, 25500);

    CSunRenderer noisy(11);
    for (int frame = 0; frame < 5; ++frame) {
        const DiscMeasurement measured = MeasureAt(noisy, offset);
        ASSERT_TRUE(measured.valid);
        EXPECT_NEAR(measured.x, trueX, 0.05) << "frame " << frame;
        EXPECT_NEAR(measured.y, trueY, 0.05) << "frame " << frame;
    }
}

// Whole and fractional offsets, both ways, up to a few pixels short of the edges.
INSTANTIATE_TEST_SUITE_P(Offsets, DiscOnTheSimulatedSun,
                         ::testing::Values(OffsetCase{0.0, 0.0}, OffsetCase{0.5, 0.5},
                                           OffsetCase{-12.25, 7.75}, OffsetCase{33.3, -20.6},
                                           OffsetCase{-60.0, 25.9}, OffsetCase{0.1, -0.9}));

struct RejectCase {
    const char* name;
    double offsetX;
    double offsetY;
    double discLevel;  // scales the disc's brightness; 0 leaves only sky
    DiscProblem problem;
};

class DiscRejected : public ::testing::TestWithParam<RejectCase> {};

TEST_P(DiscRejected, ACutOrMissingDiscIsNoMeasurement)
{
    const RejectCase& c = GetParam();
    SunAppearance appearance;
    for (double& level : appearance.disc)
        level *= c.discLevel;
    CSunRenderer renderer(5, appearance);
    auto frame = std::make_unique<Frame>();
    ASSERT_TRUE(renderer.Render(c.offsetX, c.offsetY, *frame));
    const DiscMeasurement measured =
        MeasureDiscBgr(frame->data(), frame->size(), CSunRenderer::kWidth, CSunRenderer::kHeight);
    EXPECT_FALSE(measured.valid);
    EXPECT_EQ(measured.problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, DiscRejected,
    ::testing::Values(RejectCase{"PastTheTop", 0.0, 35.0, 1.0, DiscProblem::TouchesEdge},
                      RejectCase{"PastTheLeft", -75.0, 0.0, 1.0, DiscProblem::TouchesEdge},
                      RejectCase{"MostlyOutside", 200.0, 0.0, 1.0, DiscProblem::TouchesEdge},
                      RejectCase{"GoneEntirely", 400.0, 0.0, 1.0, DiscProblem::NoDisc},
                      RejectCase{"CapClosed", 0.0, 0.0, 0.0, DiscProblem::NoDisc},
                      RejectCase{"ThickCloud", 0.0, 0.0, 0.08, DiscProblem::NoDisc}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiscMeasurement, BadPicturesAreRefusedWithoutReadingPastThem)
{
    std::vector<std::uint8_t> grey(100 * 80, 0);
    EXPECT_EQ(MeasureDisc(nullptr, 100, 80).problem, DiscProblem::BadPicture);
    EXPECT_EQ(MeasureDisc(grey.data(), 0, 80).problem, DiscProblem::BadPicture);
    EXPECT_EQ(MeasureDisc(grey.data(), 100, -1).problem, DiscProblem::BadPicture);
    EXPECT_EQ(MeasureDisc(grey.data(), kMaxDiscPictureSide + 1, 1).problem, DiscProblem::BadPicture);
    // 24-bit rows are padded to 4 bytes: 5 pixels take 16 bytes a row, the last row 15.
    std::vector<std::uint8_t> bgr(16 * 2 + 15, 0);
    EXPECT_EQ(MeasureDiscBgr(bgr.data(), bgr.size() - 1, 5, 3).problem, DiscProblem::BadPicture);
    EXPECT_EQ(MeasureDiscBgr(bgr.data(), bgr.size(), 5, 3).problem, DiscProblem::NoDisc);
}

// A grey picture with rows from the bottom: a bright square off centre.
TEST(DiscMeasurement, GreyPictureRowsCountFromTheBottom)
{
    constexpr int kWidth = 100;
    constexpr int kHeight = 80;
    std::vector<std::uint8_t> grey(kWidth * kHeight, 20);
    for (int y = 10; y < 30; ++y)      // rows 10 to 29 from the bottom
        for (int x = 60; x < 80; ++x)  // columns 60 to 79
            grey[y * kWidth + x] = 200;
    const DiscMeasurement measured = MeasureDisc(grey.data(), kWidth, kHeight);
    ASSERT_TRUE(measured.valid);
    EXPECT_DOUBLE_EQ(measured.x, 69.5);
    EXPECT_DOUBLE_EQ(measured.y, 19.5);
    EXPECT_EQ(measured.area, 400);
}

}  // namespace

namespace {

// The tracker's grey frame (column after column, rows from the bottom) of the simulated
// Sun moved by an offset.
std::vector<std::uint8_t> GreyColumns(CSunRenderer& renderer, const OffsetCase& offset)
{
    auto frame = std::make_unique<Frame>();
    renderer.Render(offset.x, offset.y, *frame);
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(CSunRenderer::kWidth) * CSunRenderer::kHeight);
    for (int y = 0; y < CSunRenderer::kHeight; ++y)
        for (int x = 0; x < CSunRenderer::kWidth; ++x) {
            const std::uint8_t* pixel = frame->data() + y * CSunRenderer::kRowBytes + 3 * x;
            grey[static_cast<std::size_t>(x) * CSunRenderer::kHeight + y] =
                static_cast<std::uint8_t>((pixel[0] + pixel[1] + pixel[2]) / 3);
        }
    return grey;
}

}  // namespace

// Knocked far enough that the disc runs out of the picture, the chords still find its
// centre; with no disc, or a sliver too thin to hold both chord directions, nothing.
TEST(DiscByChords, FindsTheCentreOfADiscCutByTheEdge)
{
    const OffsetCase offsets[] = {{0.0, 0.0}, {0.4, -0.3}, {0.0, -40.0}, {55.0, 0.0},
                                  {-40.0, 40.0}, {20.0, 70.0}};
    CSunRenderer noisy(5);
    for (const OffsetCase& offset : offsets) {
        const std::vector<std::uint8_t> grey = GreyColumns(noisy, offset);
        const DiscMeasurement fit = FitDiscByChords(grey.data(), CSunRenderer::kWidth, CSunRenderer::kHeight);
        ASSERT_TRUE(fit.valid) << offset.x << ", " << offset.y;
        EXPECT_NEAR(fit.x, noisy.Appearance().centreX + offset.x, 0.2) << offset.x << ", " << offset.y;
        EXPECT_NEAR(fit.y, noisy.Appearance().centreY + offset.y, 0.2) << offset.x << ", " << offset.y;
    }
    EXPECT_FALSE(FitDiscByChords(GreyColumns(noisy, {400.0, 0.0}).data(), CSunRenderer::kWidth,
                                 CSunRenderer::kHeight).valid);
    EXPECT_EQ(FitDiscByChords(nullptr, 10, 10).problem, DiscProblem::BadPicture);
}
