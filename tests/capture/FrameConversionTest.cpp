/*
 * Checks that ConvertVideoFrame and ConvertImageToFrame fill a buffer with a bottom-up frame of
 * the header MakeFrameFormat gives: blue, green, red bytes for 24 bits, 555 words for 16, with
 * zeroed row padding. Test pictures come from a per-pixel pattern, reach the converter as a QImage
 * or as a QVideoFrame copied from one, and are compared with bytes worked out independently in
 * Expected24 or in the test itself. Other tests cover scaling down, scaling up, and refused
 * formats, which must leave the buffer untouched.
 */
#include "platform/capture/CaptureDriver.h"
#include "platform/capture/FrameConversion.h"

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Returns an empty frame when mapping fails, which the caller's isValid check catches.
QVideoFrame VideoFrameFrom(const QImage& image)
{
    QVideoFrame frame(QVideoFrameFormat(image.size(),
                                        QVideoFrameFormat::pixelFormatFromImageFormat(image.format())));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Takes the smaller of the two strides so that neither the image row read nor the frame row
    // written runs past its end.
    const int rowBytes = std::min<int>(static_cast<int>(image.bytesPerLine()), frame.bytesPerLine(0));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), rowBytes);
    frame.unmap();
    return frame;
}

// Every pixel a different colour, so a swapped, shifted or flipped row shows.
QColor PatternColour(int x, int y) { return QColor((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * 101 + y * 7) % 256); }

QImage Pattern(QSize size, QImage::Format format)
{
    // Draws in RGB32 and converts afterwards, so every format is given the same colours.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, PatternColour(x, y));
    return image.convertToFormat(format);
}

// The frame the conversion must give: bottom-up rows of blue, green, red, padded with 0.
std::vector<BYTE> Expected24(const QImage& source, const BITMAPINFOHEADER& format)
{
    // Starts from zeros because padding at the end of each row is expected to be 0.
    std::vector<BYTE> bytes(FrameBytes(format), 0);
    const std::size_t stride = FrameStride(format);
    for (int y = 0; y < format.biHeight; ++y)
        for (int x = 0; x < format.biWidth; ++x) {
            // Output row y comes from source row height - 1 - y; with height 5, output row 0 holds
            // source row 4.
            const QColor c = source.pixelColor(x, format.biHeight - 1 - y);
            BYTE* p = bytes.data() + y * stride + x * 3;
            p[0] = static_cast<BYTE>(c.blue());
            p[1] = static_cast<BYTE>(c.green());
            p[2] = static_cast<BYTE>(c.red());
        }
    return bytes;
}

// The name becomes the test's name through the lambda below, so it keeps to letters, digits and
// underscores.
struct ConversionCase {
    const char* name;
    QImage::Format format;
    int width;
    int height;
};

class FrameConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(FrameConversionTest, VideoFrameBecomesBottomUpBgrOfTheSetFormat)
{
    const ConversionCase& c = GetParam();
    const QImage image = Pattern({c.width, c.height}, c.format);
    const QVideoFrame frame = VideoFrameFrom(image);
    ASSERT_TRUE(frame.isValid());
    // The same size as the picture, so this test converts without scaling.
    const BITMAPINFOHEADER format = MakeFrameFormat({c.width, c.height, 24});
    // Padding bytes must be written too: start from garbage.
    std::vector<BYTE> out(FrameBytes(format), 0xCC);

    ASSERT_TRUE(ConvertVideoFrame(frame, format, out));
    EXPECT_EQ(out, Expected24(image, format));
}

INSTANTIATE_TEST_SUITE_P(
    PixelFormatsAndSizes, FrameConversionTest,
    ::testing::Values(ConversionCase{"Argb32_320x240", QImage::Format_ARGB32, 320, 240},
                      ConversionCase{"Rgb32_320x240", QImage::Format_RGB32, 320, 240},
                      ConversionCase{"Rgba8888_160x120", QImage::Format_RGBA8888, 160, 120},
                      ConversionCase{"Rgbx8888_OddWidthPadded", QImage::Format_RGBX8888, 7, 5},
                      ConversionCase{"Premultiplied_1x1", QImage::Format_ARGB32_Premultiplied, 1, 1},
                      ConversionCase{"Grey8_640x480", QImage::Format_Grayscale8, 640, 480}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameConversion, LargerPictureIsScaledDownToTheSetSize)
{
    // 2 x 2 blocks of one colour each: halving must give the block colours exactly.
    const QImage blocks = Pattern({320, 240}, QImage::Format_RGB32);
    // Fast scaling doubles each pixel into a 2 x 2 block, so halving back can give the pattern
    // exactly.
    const QImage large = blocks.scaled(640, 480, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const BITMAPINFOHEADER format = MakeFrameFormat({320, 240, 24});
    std::vector<BYTE> out(FrameBytes(format));

    ASSERT_TRUE(ConvertVideoFrame(VideoFrameFrom(large), format, out));
    EXPECT_EQ(out, Expected24(blocks, format));
}

TEST(FrameConversion, SmallerPictureFillsTheWholeFrame)
{
    // Four quadrants of one colour each; away from the seams each keeps its colour.
    QImage quadrants(160, 120, QImage::Format_RGB32);
    // The index (y / 60) * 2 + x / 80 puts red top left, green top right, blue bottom left and
    // white bottom right.
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            quadrants.setPixelColor(x, y, colours[(y / 60) * 2 + x / 80]);
    const BITMAPINFOHEADER format = MakeFrameFormat({320, 240, 24});
    std::vector<BYTE> out(FrameBytes(format));

    ASSERT_TRUE(ConvertImageToFrame(quadrants, format, out));
    auto at = [&](int x, int yFromTop) {
        // 320 pixels of 3 bytes make 960, a multiple of 4, so rows have no padding; 239 - yFromTop
        // turns the top-down row into a bottom-up one.
        const BYTE* p = out.data() + (239 - yFromTop) * 960 + x * 3;
        return QColor(p[2], p[1], p[0]);
    };
    EXPECT_EQ(at(20, 20), QColor(Qt::red));
    EXPECT_EQ(at(300, 20), QColor(Qt::green));
    EXPECT_EQ(at(20, 220), QColor(Qt::blue));
    EXPECT_EQ(at(300, 220), QColor(Qt::white));
}

TEST(FrameConversion, SixteenBitsGiveLittleEndian555Words)
{
    // Levels that are multiples of 8 fit 5 bits exactly.
    QImage image(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixelColor(x, y, QColor(x * 48, y * 64 + 8, 248 - x * 8));
    const BITMAPINFOHEADER format = MakeFrameFormat({5, 3, 16});
    ASSERT_EQ(FrameStride(format), 12u);  // 10 bytes of pixels, padded to 12
    std::vector<BYTE> out(FrameBytes(format), 0xCC);

    ASSERT_TRUE(ConvertImageToFrame(image, format, out));
    for (int row = 0; row < 3; ++row) {
        const int y = 2 - row;  // bottom-up
        for (int x = 0; x < 5; ++x) {
            const QColor c = image.pixelColor(x, y);
            // At (1, 1): red 48, green 72 and blue 240 give (6 << 10) | (9 << 5) | 30 = 6462.
            const unsigned word = (c.red() >> 3) << 10 | (c.green() >> 3) << 5 | (c.blue() >> 3);
            const BYTE* p = out.data() + row * 12 + x * 2;
            // Low byte first.
            EXPECT_EQ(p[0] | p[1] << 8, word) << x << "," << y;
        }
        // Both padding bytes were 0xCC before the conversion.
        EXPECT_EQ(out[row * 12 + 10], 0);
        EXPECT_EQ(out[row * 12 + 11], 0);
    }
}

TEST(FrameConversion, RefusesWhatItCannotDeliverAndLeavesTheBufferAlone)
{
    const QImage image = Pattern({8, 8}, QImage::Format_RGB32);
    const BITMAPINFOHEADER good = MakeFrameFormat({8, 8, 24});
    // Each bad header differs from the good one in a single field, so each refusal points to one
    // cause.
    BITMAPINFOHEADER thirtyTwo = good;
    thirtyTwo.biBitCount = 32;
    BITMAPINFOHEADER compressed = good;
    compressed.biCompression = 1;
    BITMAPINFOHEADER topDown = good;
    topDown.biHeight = -8;
    BITMAPINFOHEADER huge = good;
    huge.biWidth = 1 << 20;

    std::vector<BYTE> out(FrameBytes(good), 0xCC);
    // One byte short of a full frame.
    std::vector<BYTE> shortOut(FrameBytes(good) - 1, 0xCC);
    EXPECT_FALSE(ConvertImageToFrame(QImage(), good, out));
    EXPECT_FALSE(ConvertVideoFrame(QVideoFrame(), good, out));
    EXPECT_FALSE(ConvertImageToFrame(image, good, shortOut));
    for (const BITMAPINFOHEADER& bad : {thirtyTwo, compressed, topDown, huge})
        EXPECT_FALSE(ConvertImageToFrame(image, bad, out));
    // Still all 0xCC: no refusal wrote even part of a frame.
    EXPECT_EQ(out, std::vector<BYTE>(out.size(), 0xCC));
    EXPECT_EQ(shortOut, std::vector<BYTE>(shortOut.size(), 0xCC));
}

}  // namespace
