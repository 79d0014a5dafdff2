#include "sim/SunRenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Frame = std::array<std::uint8_t, CSunRenderer::kFrameBytes>;

std::unique_ptr<Frame> Render(CSunRenderer& renderer, double dx = 0.0, double dy = 0.0)
{
    auto frame = std::make_unique<Frame>();
    EXPECT_TRUE(renderer.Render(dx, dy, *frame));
    return frame;
}

// Pixel (x, y) of the frame data; y counts rows from the bottom line.
std::array<int, 3> Pixel(const Frame& frame, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * CSunRenderer::kWidth + x) * 3;
    return {frame[at], frame[at + 1], frame[at + 2]};
}

int Grey(const Frame& frame, int x, int y)
{
    const auto p = Pixel(frame, x, y);
    return (p[0] + p[1] + p[2]) / 3;
}

TEST(SunRenderer, SameSeedGivesSameFramesAndOtherSeedsDiffer)
{
    CSunRenderer a(42), b(42), c(43);
    for (int frame = 0; frame < 3; ++frame) {
        const auto fa = Render(a, 1.25, -2.5);
        const auto fb = Render(b, 1.25, -2.5);
        const auto fc = Render(c, 1.25, -2.5);
        EXPECT_EQ(*fa, *fb) << "frame " << frame;
        EXPECT_NE(*fa, *fc) << "frame " << frame;
    }
    // The noise changes from frame to frame.
    EXPECT_NE(*Render(a), *Render(a));
}

TEST(SunRenderer, WithoutNoiseTheImageIsExact)
{
    CSunRenderer renderer(5), other(99);
    renderer.SetNoise(false);
    other.SetNoise(false);
    const auto frame = Render(renderer);
    EXPECT_EQ(*frame, *Render(renderer));
    EXPECT_EQ(*frame, *Render(other));  // the seed only drives the noise

    // Disc centre in blue, green, red byte order; the sky in the corners.
    EXPECT_EQ(Pixel(*frame, 160, 120), (std::array<int, 3>{60, 190, 250}));
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 239}, {319, 239}})
        EXPECT_EQ(Pixel(*frame, x, y), (std::array<int, 3>{12, 10, 10}));
    // Symmetric about the centre.
    for (int d = 1; d < 100; ++d) {
        ASSERT_EQ(Pixel(*frame, 160 - d, 120), Pixel(*frame, 160 + d, 120)) << d;
        ASSERT_EQ(Pixel(*frame, 160, 120 - d), Pixel(*frame, 160, 120 + d)) << d;
    }
}

struct DiscCase {
    double dx;
    double dy;
};

class SunDiscTest : public ::testing::TestWithParam<DiscCase> {};

TEST_P(SunDiscTest, DiscSitsAtCentrePlusOffsetWithRadius90)
{
    CSunRenderer renderer;
    renderer.SetNoise(false);
    const auto frame = Render(renderer, GetParam().dx, GetParam().dy);
    const int cx = 160 + static_cast<int>(GetParam().dx);
    const int cy = 120 + static_cast<int>(GetParam().dy);
    const std::array<int, 3> sky = {12, 10, 10};
    // Fully inside at 89 px from the centre, sky at 91 px, in all four directions.
    for (auto [ux, uy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int insideX = cx + 89 * ux, insideY = cy + 89 * uy;
        const int outsideX = cx + 91 * ux, outsideY = cy + 91 * uy;
        if (insideX >= 0 && insideX < 320 && insideY >= 0 && insideY < 240) {
            EXPECT_GT(Grey(*frame, insideX, insideY), 60) << ux << "," << uy;
        }
        if (outsideX >= 0 && outsideX < 320 && outsideY >= 0 && outsideY < 240) {
            EXPECT_EQ(Pixel(*frame, outsideX, outsideY), sky) << ux << "," << uy;
        }
    }
    EXPECT_EQ(Pixel(*frame, cx, cy), (std::array<int, 3>{60, 190, 250}));
}

// Rows count from the bottom line: a positive y offset moves the disc up in the picture,
// which is further into the data.
INSTANTIATE_TEST_SUITE_P(Offsets, SunDiscTest,
                         ::testing::Values(DiscCase{0, 0}, DiscCase{-40, 0}, DiscCase{25, 0},
                                           DiscCase{0, 30}, DiscCase{0, -30}, DiscCase{-70, 90}));

TEST(SunRenderer, LimbDarkensMonotonicallyFromCentreToEdge)
{
    CSunRenderer renderer;
    renderer.SetNoise(false);
    const auto frame = Render(renderer);
    for (auto [ux, uy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        int previous = Grey(*frame, 160, 120);
        for (int r = 1; r <= 91; ++r) {
            const int grey = Grey(*frame, 160 + r * ux, 120 + r * uy);
            ASSERT_LE(grey, previous) << "r " << r;
            previous = grey;
        }
    }
    // Clearly darker at the limb than at the centre.
    EXPECT_LT(Grey(*frame, 160 + 88, 120) * 3, Grey(*frame, 160, 120) * 2);
}

TEST(SunRenderer, SubPixelOffsetMovesTheLimbGradually)
{
    CSunRenderer renderer;
    renderer.SetNoise(false);
    int previous = 0;
    // The limb pixel at column 70 fills as the disc moves left towards it.
    for (double dx = 0.0; dx >= -1.0; dx -= 0.25) {
        const int grey = Grey(*Render(renderer, dx, 0.0), 69, 120);
        EXPECT_GE(grey, previous) << dx;
        previous = grey;
    }
    EXPECT_GT(previous, Grey(*Render(renderer, 0.0, 0.0), 69, 120));
}

TEST(SunRenderer, ShortBufferIsRefusedAndLeftAlone)
{
    CSunRenderer renderer;
    std::vector<std::uint8_t> small(CSunRenderer::kFrameBytes - 1, 0xAB);
    EXPECT_FALSE(renderer.Render(0, 0, small));
    for (auto b : small)
        ASSERT_EQ(b, 0xAB);
}

TEST(SunRenderer, NoiseHasTheSetSpread)
{
    CSunRenderer renderer(3);
    const auto frame = Render(renderer);
    // The sky far from the disc: its mean and spread.
    double sum = 0.0, sumSquares = 0.0;
    int n = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 40; ++x) {
            const double v = Pixel(*frame, x, y)[1] - 10.0;
            sum += v;
            sumSquares += v * v;
            ++n;
        }
    EXPECT_NEAR(sum / n, 0.0, 0.3);
    EXPECT_NEAR(std::sqrt(sumSquares / n), 3.0, 0.4);
}

}  // namespace
