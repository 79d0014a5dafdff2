// A camera's picture is fitted to the view's frame as the webcam's conversion fits a
// camera's picture: the same picture through both gives the same frame, byte for byte
// at the view's own size, and within one level where a larger picture is averaged down
// (two where a smaller one is spread) and half a level on the mean, where the webcam's
// scaling rounds its weights differently; and the fitter's own arithmetic is exact where it can be checked by hand.
#include "platform/capture/CaptureDriver.h"
#include "platform/capture/FrameConversion.h"
#include "platform/cameraframes/ViewFitter.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A limb-darkened Sun, a little off centre, with a coloured cast and faint texture: what
// the tracker looks at, at any size.
CameraPicture Sun(int width, int height, int channels)
{
    CameraPicture picture{width, height, channels, std::vector<std::uint8_t>(
                                                       static_cast<std::size_t>(width) * height * channels)};
    const double cx = width * 0.47;
    const double cy = height * 0.52;
    const double radius = std::min(width, height) * 0.38;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double r = std::hypot(x - cx, y - cy) / radius;
            const double disc = r < 1.0 ? 0.35 + 0.65 * std::sqrt(1.0 - r * r) : 0.04;
            const double texture = 0.02 * std::sin(x * 0.05) * std::cos(y * 0.07);
            const double level = std::clamp(disc + texture, 0.0, 1.0) * 255.0;
            std::uint8_t* p = picture.pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels;
            p[0] = static_cast<std::uint8_t>(std::lround(level));
            if (channels == 3) {
                p[1] = static_cast<std::uint8_t>(std::lround(level * 0.8));
                p[2] = static_cast<std::uint8_t>(std::lround(level * 0.5));
            }
        }
    return picture;
}

QImage AsImage(const CameraPicture& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p =
                picture.pixels.data() + (static_cast<std::size_t>(y) * picture.width + x) * picture.channels;
            image.setPixel(x, y, picture.channels == 3 ? qRgb(p[0], p[1], p[2]) : qRgb(p[0], p[0], p[0]));
        }
    return image;
}

struct FitCase {
    const char* name;
    int width;
    int height;
    int channels;
    int largestDifference;  // in levels, over every byte of the frame
};

class ViewFitMatchesWebcamTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(ViewFitMatchesWebcamTest, SamePictureGivesTheWebcamsFrame)
{
    const FitCase& c = GetParam();
    const CameraPicture picture = Sun(c.width, c.height, c.channels);
    const BITMAPINFOHEADER format = MakeFrameFormat({320, 240, 24});
    std::vector<BYTE> webcam(FrameBytes(format), 0xCC);
    ASSERT_TRUE(ConvertImageToFrame(AsImage(picture), format, webcam));
    std::vector<std::uint8_t> ours(FrameBytes(format), 0xCC);
    ASSERT_EQ(ViewFrameStride(320), FrameStride(format));

    CViewFitter fitter;
    fitter.Fit(picture, {ours, 320, 240});

    int largest = 0;
    double total = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const int difference = std::abs(ours[i] - webcam[i]);
        largest = std::max(largest, difference);
        total += difference;
    }
    EXPECT_LE(largest, c.largestDifference);
    EXPECT_LE(total / ours.size(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ViewFitMatchesWebcamTest,
    ::testing::Values(FitCase{"ViewSizeColour", 320, 240, 3, 0}, FitCase{"ViewSizeMono", 320, 240, 1, 0},
                      FitCase{"HalfAgain", 480, 360, 3, 1}, FitCase{"Twice", 640, 480, 3, 1},
                      FitCase{"FourTimesMono", 1280, 960, 1, 1}, FitCase{"UnevenLarger", 1000, 700, 3, 1},
                      FitCase{"Smaller", 160, 120, 3, 2}, FitCase{"TallerAndNarrower", 200, 600, 3, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewFit, AreaAverageIsExactAndRowsGoBottomUpPaddedWithZero)
{
    // 3 x 1 grey pixels onto 2 x 1: the middle one is split evenly between the two.
    CameraPicture three{3, 1, 1, {0, 90, 255}};
    std::vector<std::uint8_t> frame(ViewFrameStride(2), 0xCC);
    CViewFitter fitter;
    fitter.Fit(three, {frame, 2, 1});
    EXPECT_EQ(frame, (std::vector<std::uint8_t>{30, 30, 30, 200, 200, 200, 0, 0}));  // 30 = 90 / 3, 200 = 600 / 3

    // Two colour rows onto one row of the same width: their mean; then a first row on top.
    CameraPicture rows{1, 2, 3, {10, 20, 30, 21, 40, 60}};
    std::vector<std::uint8_t> one(ViewFrameStride(1), 0xCC);
    fitter.Fit(rows, {one, 1, 1});
    EXPECT_EQ(one, (std::vector<std::uint8_t>{45, 30, 16, 0}));  // blue, green, red; 15.5 rounds up
    std::vector<std::uint8_t> two(2 * ViewFrameStride(1), 0xCC);
    fitter.Fit(rows, {two, 1, 2});
    EXPECT_EQ(two, (std::vector<std::uint8_t>{60, 40, 21, 0, 30, 20, 10, 0}));
}

TEST(ViewFit, SpreadingInterpolatesBetweenPixelCentresAndHoldsTheEdges)
{
    // 2 pixels onto 4: centres at -0.25, 0.25, 0.75, 1.25 of the source.
    CameraPicture two{2, 1, 1, {0, 200}};
    std::vector<std::uint8_t> frame(ViewFrameStride(4), 0xCC);
    CViewFitter fitter;
    fitter.Fit(two, {frame, 4, 1});
    EXPECT_EQ(frame, (std::vector<std::uint8_t>{0, 0, 0, 50, 50, 50, 150, 150, 150, 200, 200, 200}));
}

}  // namespace
