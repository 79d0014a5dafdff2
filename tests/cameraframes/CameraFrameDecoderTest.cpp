// Camera frames to the view's frame: every format and Bayer pattern gives the scene's
// colours at every pixel, edges included; the stretch puts the set levels at black and
// white; and every frame refused gives one line and leaves the caller's frame untouched.
#include "platform/cameraframes/CameraFrameDecoder.h"
#include "tests/cameraframes/FitsBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Most tests use this size both for the view and for the frames sent, so every camera pixel maps
// onto one view pixel.
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;

// A view frame over its own bytes, filled with garbage so that untouched bytes show.
struct ViewBuffer {
    // Every byte starts as 0xCC, so Untouched can tell whether a refused decode wrote anything.
    explicit ViewBuffer(int width = kViewWidth, int height = kViewHeight)
        : bytes(ViewFrameStride(width) * height, 0xCC), width(width), height(height)
    {
    }
    ViewFrame Frame() { return {bytes, width, height}; }
    // Blue, green, red of pixel x of the row yFromTop rows below the picture's top.
    std::array<int, 3> At(int x, int yFromTop) const
    {
        // Rows are stored bottom-up, three bytes per pixel. For example, with height 240, row 0
        // from the top is stored row 239, and pixel x starts at byte 3 * x of it.
        const std::uint8_t* p = bytes.data() + (height - 1 - yFromTop) * ViewFrameStride(width) + 3 * x;
        return {p[0], p[1], p[2]};
    }
    bool Untouched() const { return bytes == std::vector<std::uint8_t>(bytes.size(), 0xCC); }

    std::vector<std::uint8_t> bytes;
    int width;
    int height;
};

enum class Source { Fits, Raw };

// What the camera sends for a frame of samples (on the depth's own scale, rows top-down).
std::vector<std::uint8_t> Encode(Source source, int bits, int width, int height, int planes,
                                 const std::vector<std::uint16_t>& samples, const std::vector<FitsCard>& extra = {})
{
    if (source == Source::Fits) {
        // A FITS frame gets the axes width and height, plus a third axis of 3 when there are three
        // planes.
        std::vector<long> axes = {width, height};
        if (planes == 3)
            axes.push_back(3);
        return ImageFits(bits, axes, samples, extra);
    }
    // Raw 8-bit frames keep the low byte of each sample. 16-bit frames store the low byte first,
    // so 0x1234 becomes 0x34, 0x12. Raw frames ignore extra, so their pattern comes from the shape
    // alone.
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t sample : samples) {
        bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        if (bits == 16)
            bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
    }
    return bytes;
}

bool Decode(CCameraFrameDecoder& decoder, Source source, const std::vector<std::uint8_t>& data,
            const RawFrameShape& shape, ViewBuffer& view, std::string* error)
{
    // The format string alone tells Decode whether the bytes are a FITS file or a raw stream.
    return decoder.Decode(data, source == Source::Fits ? kFitsFrameFormat : kStreamFrameFormat, shape, view.Frame(),
                          error);
}

// ---- Colour at every pixel -------------------------------------------------------------

struct ColourCase {
    std::string name;
    Source source;
    int bits;
    BayerPattern pattern;  // None: three planes
    const char* patternName;
    int columnOffset;
    int rowOffset;
};

class CameraColourTest : public ::testing::TestWithParam<ColourCase> {};

// One colour over the whole scene, sampled through the mosaic the camera names (the
// pattern shifted by its offsets), must come back as that colour everywhere: a wrong
// pattern, offset or neighbour swaps or mixes the colours, at the edges too.
TEST_P(CameraColourTest, SceneOfOneColourComesBackAtEveryPixel)
{
    const ColourCase& c = GetParam();
    // Multiplying by 257 spreads an 8-bit level over 16 bits: 255 * 257 = 65535, and 200 becomes
    // 51400. A 16-bit frame should then show the same 8-bit colour as an 8-bit one.
    const int scale = c.bits == 16 ? 257 : 1;
    const std::array<int, 3> rgb = {200, 120, 40};
    const int count = kViewWidth * kViewHeight;
    std::vector<std::uint16_t> samples;
    RawFrameShape shape{kViewWidth, kViewHeight, c.bits, c.pattern};
    std::vector<FitsCard> extra;
    int planes = 1;
    if (c.pattern == BayerPattern::None) {
        planes = 3;
        // Three planes go one after another: all red, then all green, then all blue.
        for (int plane = 0; plane < 3; ++plane)
            samples.insert(samples.end(), count, static_cast<std::uint16_t>(rgb[plane] * scale));
    } else {
        const std::string name = c.patternName;
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x) {
                // The pattern name is read as a 2 x 2 cell, indexed by row parity * 2 + column
                // parity after the offsets. For example, RGGB with a column offset of 1 gives
                // pixel (0, 0) index 1, which is G.
                const char colour = name[((y + c.rowOffset) & 1) * 2 + ((x + c.columnOffset) & 1)];
                samples.push_back(static_cast<std::uint16_t>(rgb[colour == 'R' ? 0 : colour == 'G' ? 1 : 2] * scale));
            }
        extra.push_back({"BAYERPAT", "'" + name + "'"});
        // The offset keys are written only when an offset is nonzero, so the zero cases also cover
        // files that lack them.
        if (c.columnOffset || c.rowOffset) {
            extra.push_back({"XBAYROFF", std::to_string(c.columnOffset)});
            extra.push_back({"YBAYROFF", std::to_string(c.rowOffset)});
        }
    }
    CCameraFrameDecoder decoder;
    ViewBuffer view;
    std::string error;

    ASSERT_TRUE(Decode(decoder, c.source, Encode(c.source, c.bits, kViewWidth, kViewHeight, planes, samples, extra),
                       shape, view, &error))
        << error;
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x)
            ASSERT_EQ(view.At(x, y), (std::array<int, 3>{rgb[2], rgb[1], rgb[0]})) << x << "," << y;
}

std::vector<ColourCase> ColourCases()
{
    const std::pair<BayerPattern, const char*> patterns[] = {{BayerPattern::Rggb, "RGGB"},
                                                             {BayerPattern::Bggr, "BGGR"},
                                                             {BayerPattern::Grbg, "GRBG"},
                                                             {BayerPattern::Gbrg, "GBRG"}};
    std::vector<ColourCase> cases;
    auto add = [&](Source source, int bits, BayerPattern pattern, const char* patternName, int dx, int dy) {
        const std::string name = std::string(source == Source::Fits ? "Fits" : "Raw") + std::to_string(bits) + "_" +
                                 (pattern == BayerPattern::None ? "ThreePlanes" : patternName) +
                                 (dx || dy ? "_Offset" + std::to_string(dx) + std::to_string(dy) : "");
        cases.push_back({name, source, bits, pattern, patternName, dx, dy});
    };
    // For each depth, raw frames run once per pattern, with no offsets because they carry no FITS
    // keys. FITS frames run at all four offsets, and one three-plane FITS follows. That makes 21
    // cases per depth, 42 in all.
    for (const int bits : {8, 16}) {
        for (const auto& [pattern, name] : patterns) {
            add(Source::Raw, bits, pattern, name, 0, 0);
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                add(Source::Fits, bits, pattern, name, dx, dy);
        }
        add(Source::Fits, bits, BayerPattern::None, "", 0, 0);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(FormatsAndPatterns, CameraColourTest, ::testing::ValuesIn(ColourCases()),
                         [](const auto& info) { return info.param.name; });

// ---- Mono frames: levels and orientation ----------------------------------------------

struct MonoCase {
    const char* name;
    Source source;
    int bits;
};

class CameraMonoTest : public ::testing::TestWithParam<MonoCase> {};

// Every pixel its own level, so a flipped, shifted or rescaled frame shows; the first row
// sent is the picture's top.
TEST_P(CameraMonoTest, EveryLevelLandsOnItsPixelWithTheFirstRowOnTop)
{
    const MonoCase& c = GetParam();
    // Neighbouring pixels differ by 7 across and 13 down, so a frame that is shifted, flipped or
    // rescaled lands the wrong level somewhere.
    auto level = [](int x, int y) { return (x * 7 + y * 13) % 256; };
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x)
            samples.push_back(static_cast<std::uint16_t>(level(x, y) * (c.bits == 16 ? 257 : 1)));
    CCameraFrameDecoder decoder;
    ViewBuffer view;
    std::string error;

    ASSERT_TRUE(Decode(decoder, c.source, Encode(c.source, c.bits, kViewWidth, kViewHeight, 1, samples),
                       {kViewWidth, kViewHeight, c.bits, BayerPattern::None}, view, &error))
        << error;
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x)
            ASSERT_EQ(view.At(x, y), (std::array<int, 3>{level(x, y), level(x, y), level(x, y)})) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Formats, CameraMonoTest,
                         ::testing::Values(MonoCase{"Fits8", Source::Fits, 8}, MonoCase{"Fits16", Source::Fits, 16},
                                           MonoCase{"Raw8", Source::Raw, 8}, MonoCase{"Raw16", Source::Raw, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraFrameDecoder, SignedSixteenBitFrameTakesLevelsBelowZeroAsBlack)
{
    // BITPIX 16 without BZERO: -5 and 0 are black, 32767 and 16384 spread over the full range.
    const std::vector<std::uint8_t> data = {0xFF, 0xFB, 0x00, 0x00, 0x7F, 0xFF, 0x40, 0x00};
    const auto file = MakeFits({{"SIMPLE", "T"}, {"BITPIX", "16"}, {"NAXIS", "2"}, {"NAXIS1", "4"}, {"NAXIS2", "1"}},
                               data);
    CCameraFrameDecoder decoder;
    ViewBuffer view(4, 1);
    std::string error;

    ASSERT_TRUE(decoder.DecodeFits(file, view.Frame(), &error)) << error;
    EXPECT_EQ(view.At(0, 0)[0], 0);
    EXPECT_EQ(view.At(1, 0)[0], 0);
    EXPECT_EQ(view.At(2, 0)[0], 127);  // 32767 * 255 / 65535 = 127.498
    EXPECT_EQ(view.At(3, 0)[0], 64);   // 16384 * 255 / 65535 = 63.75
}

TEST(CameraFrameDecoder, EightBitFrameScaledPastItsRangeIsWhiteThere)
{
    // BSCALE 2: 100 is 200, 200 would be 400.
    const auto file = MakeFits({{"SIMPLE", "T"}, {"BITPIX", "8"}, {"NAXIS", "2"}, {"NAXIS1", "2"}, {"NAXIS2", "1"},
                                {"BSCALE", "2"}},
                               {100, 200});
    CCameraFrameDecoder decoder;
    ViewBuffer view(2, 1);
    std::string error;

    ASSERT_TRUE(decoder.DecodeFits(file, view.Frame(), &error)) << error;
    EXPECT_EQ(view.At(0, 0)[0], 200);
    EXPECT_EQ(view.At(1, 0)[0], 255);
}

TEST(CameraFrameDecoder, FitsFileEndingWithItsLastPixelIsRead)
{
    // The padding to a whole 2880-byte block is left off; every pixel is there.
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < 12; ++i)
        samples.push_back(static_cast<std::uint16_t>(i * 20));
    // ImageFits pads the data to a whole block. Resizing keeps one 2880-byte header block plus the
    // 12 one-byte samples, so the file ends exactly at pixel (3, 2), whose level is 11 * 20 = 220.
    std::vector<std::uint8_t> file = ImageFits(8, {4, 3}, samples);
    file.resize(2880 + samples.size());
    CCameraFrameDecoder decoder;
    ViewBuffer view(4, 3);
    std::string error;

    ASSERT_TRUE(decoder.DecodeFits(file, view.Frame(), &error)) << error;
    EXPECT_EQ(view.At(0, 0)[0], 0);
    EXPECT_EQ(view.At(3, 2)[0], 220);
}

// ---- Stretch ----------------------------------------------------------------------------

struct StretchCase {
    int black;
    int white;
    int sample;  // 16-bit
    int shown;
};

TEST(CameraStretch, SetLevelsBecomeBlackAndWhiteAndTheRestSpreadsEvenly)
{
    // Each case is a set of levels and one sample. 1000 above black over a span of 2000 is 1000 *
    // 255 / 2000 = 127.5, which shows as 128. 1004 gives 0.51, shown as 1, while 1003 gives 0.38,
    // shown as 0. Samples at or below black are 0 and those at or above white are 255.
    const StretchCase cases[] = {
        {0, 65535, 0, 0},        {0, 65535, 65535, 255}, {0, 65535, 257 * 100, 100},
        {1000, 3000, 999, 0},    {1000, 3000, 1000, 0},  {1000, 3000, 2000, 128},  // 127.5 rounds up
        {1000, 3000, 1004, 1},   {1000, 3000, 1003, 0},  {1000, 3000, 3000, 255},
        {1000, 3000, 65535, 255}, {0, 1, 1, 255},        {65534, 65535, 65534, 0},
    };
    for (const StretchCase& c : cases) {
        CCameraFrameDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.SetStretch({c.black, c.white}, &error)) << error;
        ViewBuffer view(1, 1);
        // One pixel as a raw 16-bit sample, low byte first.
        const std::vector<std::uint8_t> sample = {static_cast<std::uint8_t>(c.sample & 0xFF),
                                                  static_cast<std::uint8_t>(c.sample >> 8)};
        ASSERT_TRUE(decoder.DecodeRaw(sample, {1, 1, 16, BayerPattern::None}, view.Frame(), &error)) << error;
        // Index 1 is green. A mono frame shows the same value in all three channels.
        EXPECT_EQ(view.At(0, 0)[1], c.shown) << c.black << ".." << c.white << " at " << c.sample;
    }
}

TEST(CameraStretch, LevelsOutOfOrderOrRangeAreRefusedAndTheOldOnesKept)
{
    CCameraFrameDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.SetStretch({100, 200}, &error));
    // Refused here are: white equal to black, white below black, black below 0, and white above
    // 65535. Each refusal must name the levels and leave {100, 200} in force.
    for (const StretchLevels bad : {StretchLevels{200, 200}, StretchLevels{300, 200}, StretchLevels{-1, 200},
                                    StretchLevels{0, 65536}}) {
        error.clear();
        EXPECT_FALSE(decoder.SetStretch(bad, &error));
        EXPECT_NE(error.find("검은점과 흰점"), std::string::npos) << error;
        EXPECT_EQ(decoder.Stretch(), (StretchLevels{100, 200}));
    }
}

// ---- Refusals ---------------------------------------------------------------------------

std::vector<std::uint8_t> MonoFits(int width, int height, int bits = 16, std::vector<FitsCard> extra = {})
{
    // A 16-bit frame whose samples are all 1000, optionally with extra header cards such as
    // BAYERPAT.
    return ImageFits(bits, {width, height}, std::vector<std::uint16_t>(static_cast<std::size_t>(width) * height, 1000),
                     extra);
}

// A header of the axes given with no data behind it: a size no test should have to send.
std::vector<std::uint8_t> HeaderOnly(const std::vector<FitsCard>& axes, int bitpix = 16)
{
    // Only SIMPLE, BITPIX and the given axis cards are included. BITPIX defaults to 16.
    std::vector<FitsCard> cards = {{"SIMPLE", "T"}, {"BITPIX", std::to_string(bitpix)}};
    cards.insert(cards.end(), axes.begin(), axes.end());
    return MakeFits(cards, {});
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t keep)
{
    // Works on its own copy, so one good file can be cut at several lengths.
    bytes.resize(keep);
    return bytes;
}

std::vector<std::uint8_t> RandomBytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    // A fixed seed gives the same bytes on every run. Each byte is the top 8 bits of the linear
    // congruential state, whose low bits repeat on short cycles.
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

struct RefusalCase {
    const char* name;
    std::vector<std::uint8_t> data;
    std::string format;
    RawFrameShape shape;
    const char* said;  // a piece of the line that refuses it
};

class CameraRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CameraRefusalTest, RefusedWithOneLineAndTheFrameUntouched)
{
    const RefusalCase& c = GetParam();
    CCameraFrameDecoder decoder;
    ViewBuffer view;
    std::string error;

    // Decode is given the format string as the camera gave it, so names that are neither FITS nor
    // stream are refused there.
    EXPECT_FALSE(decoder.Decode(c.data, c.format, c.shape, view.Frame(), &error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    // The refusal must be one line, with no newline anywhere in it.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_TRUE(view.Untouched());

    // The decoder goes on with the next good frame.
    const std::vector<std::uint8_t> good(kViewWidth * kViewHeight, 77);
    // A refusal must not leave the decoder unable to decode: the next good 8-bit frame is shown at
    // once.
    ASSERT_TRUE(decoder.DecodeRaw(good, {kViewWidth, kViewHeight, 8, BayerPattern::None}, view.Frame(), &error))
        << error;
    EXPECT_EQ(view.At(5, 5), (std::array<int, 3>{77, 77, 77}));
}

std::vector<RefusalCase> RefusalCases()
{
    const RawFrameShape noShape{};
    const RawFrameShape vga{640, 480, 8, BayerPattern::None};
    const std::vector<std::uint8_t> good = MonoFits(64, 48);
    // MonoFits's header fits in one 2880-byte block, so the data starts here. 64 x 48 x 2 bytes
    // follow it, 6144 in all.
    const std::size_t dataStart = 2880;
    const auto ax = [](long a, long b) {
        return std::vector<FitsCard>{{"NAXIS", "2"}, {"NAXIS1", std::to_string(a)}, {"NAXIS2", std::to_string(b)}};
    };
    // In TextIsNotAFrame, the format's newline and control byte appear as ? inside the quoted
    // name, which keeps the line single. The stream cases name the byte counts: 640 x 480 = 307200
    // for 8 bits and 614400 for 16. 16384 is the longest side accepted, yet 16384 x 16384 is still
    // refused for its size. Bayer frames need at least a 2 x 2 cell.
    return {
        {"JpegIsNotAFrame", RandomBytes(5000), ".jpg", noShape, "카메라 프레임이 아닌"},
        {"TextIsNotAFrame", {'h', 'i'}, "text\n\x01", noShape, "\"text??\""},
        {"RandomBytesAreNotFits", RandomBytes(8000), ".fits", noShape, "FITS 파일로 읽을 수 없는"},
        {"EmptyFits", {}, ".fits", noShape, "FITS 파일로 읽을 수 없는"},
        {"HalfAHeader", Cut(good, 1000), ".fits", noShape, "FITS"},
        {"HeaderWithoutData", Cut(good, dataStart), ".fits", noShape, "잘렸습니다"},
        {"DataOneByteShort", Cut(good, dataStart + 64 * 48 * 2 - 1), ".fits", noShape, "잘렸습니다"},
        {"NaxisOne", HeaderOnly({{"NAXIS", "1"}, {"NAXIS1", "100"}}), ".fits", noShape, "NAXIS = 1"},
        {"NaxisZero", HeaderOnly({{"NAXIS", "0"}}), ".fits", noShape, "NAXIS = 0"},
        {"NaxisFour",
         HeaderOnly({{"NAXIS", "4"}, {"NAXIS1", "2"}, {"NAXIS2", "2"}, {"NAXIS3", "3"}, {"NAXIS4", "2"}}), ".fits",
         noShape, "NAXIS = 4"},
        {"TwoPlanes", HeaderOnly({{"NAXIS", "3"}, {"NAXIS1", "2"}, {"NAXIS2", "2"}, {"NAXIS3", "2"}}), ".fits",
         noShape, "NAXIS3 = 2"},
        {"FloatPixels", HeaderOnly(ax(4, 4), -32), ".fits", noShape, "BITPIX = -32"},
        {"DoublePixels", HeaderOnly(ax(4, 4), -64), ".fits", noShape, "BITPIX = -64"},
        {"ThirtyTwoBitPixels", HeaderOnly(ax(4, 4), 32), ".fits", noShape, "BITPIX = 32"},
        {"ZeroWide", HeaderOnly(ax(0, 480)), ".fits", noShape, "0 x 480"},
        {"HundredThousandHigh", HeaderOnly(ax(640, 100000)), ".fits", noShape, "640 x 100000"},
        {"OneOverTheLongestSide", HeaderOnly(ax(16385, 1)), ".fits", noShape, "16385 x 1"},
        {"LongestSidesButTooManyBytes", HeaderOnly(ax(16384, 16384)), ".fits", noShape, "너무 큽니다"},
        {"UnknownBayerPattern", MonoFits(8, 8, 16, {{"BAYERPAT", "'XYZW'"}}), ".fits", noShape, "BAYERPAT = 'XYZW'"},
        {"BayerOffsetNotANumber", MonoFits(8, 8, 16, {{"BAYERPAT", "'RGGB'"}, {"XBAYROFF", "'one'"}}), ".fits",
         noShape, "XBAYROFF"},
        {"BayerOneColumn", MonoFits(1, 8, 16, {{"BAYERPAT", "'RGGB'"}}), ".fits", noShape, "2 x 2"},
        {"StreamOneByteShort", std::vector<std::uint8_t>(640 * 480 - 1), ".stream", vga, "307199바이트를"},
        {"StreamOneByteLong", std::vector<std::uint8_t>(640 * 480 + 1), ".stream", vga, "307201바이트를"},
        {"StreamSixteenBitsOfEightBitSize", std::vector<std::uint8_t>(640 * 480), ".stream",
         {640, 480, 16, BayerPattern::None}, "614400바이트인데"},
        {"StreamTwelveBits", std::vector<std::uint8_t>(640 * 480), ".stream", {640, 480, 12, BayerPattern::None},
         "12비트"},
        {"StreamZeroHigh", {}, ".stream", {640, 0, 8, BayerPattern::None}, "640 x 0"},
        {"StreamHundredThousandWide", {}, ".stream", {100000, 480, 8, BayerPattern::None}, "100000 x 480"},
        {"StreamBayerOneRow", std::vector<std::uint8_t>(8), ".stream", {8, 1, 8, BayerPattern::Rggb}, "2 x 2"},
    };
}

INSTANTIATE_TEST_SUITE_P(Frames, CameraRefusalTest, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraFrameDecoder, FrameTooSmallForTheViewIsRefusedBeforeReading)
{
    CCameraFrameDecoder decoder;
    // One byte short of the 320 x 240 view the frame claims. The source frame is only 4 x 4, yet
    // the too-small buffer is enough to refuse it.
    std::vector<std::uint8_t> tooShort(ViewFrameStride(kViewWidth) * kViewHeight - 1, 0xCC);
    std::string error;
    const std::vector<std::uint8_t> good(16, 1);

    EXPECT_FALSE(decoder.DecodeRaw(good, {4, 4, 8, BayerPattern::None}, {tooShort, kViewWidth, kViewHeight}, &error));
    EXPECT_FALSE(error.empty());
    // Nothing is written into the too-small buffer: every byte is still 0xCC.
    EXPECT_EQ(tooShort, std::vector<std::uint8_t>(tooShort.size(), 0xCC));
}

}  // namespace
