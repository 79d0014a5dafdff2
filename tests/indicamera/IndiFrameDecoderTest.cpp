// The INDI camera's BLOBs on their way to the view: a FITS frame is handed over once, whole;
// anything else is refused with one line per kind and never handed over.
#include "platform/indicamera/IndiFrameDecoder.h"
#include "tests/cameraframes/FitsBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits until the decoder is done with every BLOB submitted.
bool WaitDone(const CIndiFrameDecoder& decoder)
{
    // Polls every millisecond for up to ten seconds until Done catches up with Submitted; each
    // test waits here before it reads refusals or frames, so it never reads before the decoder has
    // finished the BLOBs just given to it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (decoder.Done() < decoder.Submitted()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A 64 x 48 16-bit frame, bright in its left half.
std::vector<std::uint8_t> HalfBrightFits()
{
    // Row y starts at sample y * 64, and its first 32 samples are set to 60000, so columns 0 to 31
    // are bright and columns 32 to 63 stay at zero.
    std::vector<std::uint16_t> samples(64 * 48, 0);
    for (int y = 0; y < 48; ++y)
        std::fill_n(samples.begin() + y * 64, 32, 60000);
    return ImageFits(16, {64, 48}, samples);
}

// HandOver calls the lambda only when a frame is on hand, so an empty result means no frame was
// handed over; the tests rely on that to tell refusals from frames.
std::vector<std::uint8_t> Frame(CIndiFrameDecoder& decoder)
{
    std::vector<std::uint8_t> frame;
    decoder.HandOver([&](std::span<const std::uint8_t> bytes) { frame.assign(bytes.begin(), bytes.end()); });
    return frame;
}

TEST(IndiFrameDecoderTest, FitsFrameIsHandedOverOnceAndFitsTheView)
{
    CIndiFrameDecoder decoder;
    decoder.Submit(HalfBrightFits(), ".fits");
    ASSERT_TRUE(WaitDone(decoder));
    EXPECT_TRUE(decoder.TakeRefusals().empty());
    const std::vector<std::uint8_t> frame = Frame(decoder);
    ASSERT_EQ(frame.size(), ViewFrameStride(kIndiViewWidth) * kIndiViewHeight);
    // The left half bright, the right half dark, on a middle row.
    const std::size_t row = ViewFrameStride(kIndiViewWidth) * (kIndiViewHeight / 2);
    // The view's pixels are 3 bytes wide, so byte 3 * 40 is pixel 40, in the bright left half once
    // fitted, and byte 3 * 280 is pixel 280, in the dark right half.
    EXPECT_GT(frame[row + 3 * 40], 200);
    EXPECT_LT(frame[row + 3 * 280], 20);
    // A frame is handed over once only: after the first HandOver there is nothing new, so a second
    // call returns false.
    EXPECT_FALSE(decoder.HandOver([](std::span<const std::uint8_t>) {})) << "the same frame handed over twice";
}

TEST(IndiFrameDecoderTest, StretchAppliesToLaterFrames)
{
    CIndiFrameDecoder decoder;
    std::string error;
    // A black level above the white level is refused, and the reason is written to error.
    EXPECT_FALSE(decoder.SetStretch({5000, 100}, &error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(decoder.SetStretch({0, 30000}, &error)) << error;
    // With levels 0 and 30000, a flat 15000 lies halfway, so 15000 / 30000 * 255 ≈ 127.5 maps to
    // about 128.
    std::vector<std::uint16_t> samples(16 * 16, 15000);
    decoder.Submit(ImageFits(16, {16, 16}, samples), ".fits");
    ASSERT_TRUE(WaitDone(decoder));
    const std::vector<std::uint8_t> frame = Frame(decoder);
    ASSERT_FALSE(frame.empty());
    EXPECT_NEAR(frame[0], 128, 2);
}

// Stream frames take their size from the device and their depth from their own size.
TEST(IndiFrameDecoderTest, StreamFramesOfTheShapeSetAreDecoded)
{
    CIndiFrameDecoder decoder;
    // Only the size comes from here; the depth follows from the BLOB's length, so 3072 bytes is
    // read as 1 byte a pixel and 6144 as 2.
    decoder.SetStreamShape({64, 48, 8, BayerPattern::None});
    for (std::size_t bytesPerPixel : {1u, 2u}) {
        decoder.Submit(std::vector<std::uint8_t>(64 * 48 * bytesPerPixel, 0xff), ".stream");
        ASSERT_TRUE(WaitDone(decoder));
        EXPECT_TRUE(decoder.TakeRefusals().empty()) << bytesPerPixel;
        const std::vector<std::uint8_t> frame = Frame(decoder);
        ASSERT_FALSE(frame.empty()) << bytesPerPixel;
        EXPECT_EQ(frame[0], 255);
    }
    // At 9216 bytes (3 bytes a pixel) the BLOB matches neither depth for 64 x 48, so it is refused
    // and no frame is produced.
    decoder.Submit(std::vector<std::uint8_t>(64 * 48 * 3), ".stream");
    ASSERT_TRUE(WaitDone(decoder));
    EXPECT_EQ(decoder.TakeRefusals().size(), 1u) << "a frame of another size";
    EXPECT_TRUE(Frame(decoder).empty());
}

struct BadBlob {
    const char* name;
    std::vector<std::uint8_t> data;
    const char* format;
};

std::vector<BadBlob> BadBlobs()
{
    std::vector<std::uint8_t> truncated = HalfBrightFits();
    truncated.resize(truncated.size() / 2);
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(100000);
    std::generate(noise.begin(), noise.end(), [&] { return static_cast<std::uint8_t>(random()); });
    // The image is 100000 pixels wide and 1 high, a valid FITS file whose side is too large to
    // take.
    std::vector<std::uint16_t> row(100000, 1000);
    return {
        {"truncated FITS", truncated, ".fits"},
        {"random bytes as FITS", noise, ".fits"},
        {"empty FITS", {}, ".fits"},
        {"a 100000-pixel side", ImageFits(16, {100000, 1}, row), ".fits"},
        {"stream frame of no known size", std::vector<std::uint8_t>(640 * 480), ".stream"},
        {"not a frame format", noise, ".txt"},
    };
}

TEST(IndiFrameDecoderTest, BadBlobsAreRefusedOncePerKindAndNeverHandedOver)
{
    for (const BadBlob& bad : BadBlobs()) {
        SCOPED_TRACE(bad.name);
        CIndiFrameDecoder decoder;
        decoder.Submit(bad.data, bad.format);
        ASSERT_TRUE(WaitDone(decoder));
        // The first BLOB of a kind gives exactly one refusal line, and no frame is handed over.
        const std::vector<std::string> first = decoder.TakeRefusals();
        ASSERT_EQ(first.size(), 1u);
        EXPECT_FALSE(first[0].empty());
        EXPECT_TRUE(Frame(decoder).empty());
        decoder.Submit(bad.data, bad.format);
        ASSERT_TRUE(WaitDone(decoder));
        EXPECT_TRUE(decoder.TakeRefusals().empty()) << "the same fault told twice";
        // ForgetRefusals clears the record of kinds already reported, as a new connection would,
        // so the same fault is reported once more.
        decoder.ForgetRefusals();
        decoder.Submit(bad.data, bad.format);
        ASSERT_TRUE(WaitDone(decoder));
        EXPECT_EQ(decoder.TakeRefusals().size(), 1u) << "told again after a new connection";
    }
}

// A bad BLOB after a good frame leaves the good frame where it was.
TEST(IndiFrameDecoderTest, RefusedBlobLeavesTheLastFrame)
{
    CIndiFrameDecoder decoder;
    decoder.Submit(HalfBrightFits(), ".fits");
    ASSERT_TRUE(WaitDone(decoder));
    const std::vector<std::uint8_t> good = Frame(decoder);
    std::vector<std::uint8_t> truncated = HalfBrightFits();
    // At 3000 bytes the file keeps its first 2880-byte FITS header block but loses almost all of
    // its data.
    truncated.resize(3000);
    decoder.Submit(truncated, ".fits");
    ASSERT_TRUE(WaitDone(decoder));
    EXPECT_EQ(decoder.TakeRefusals().size(), 1u);
    EXPECT_TRUE(Frame(decoder).empty());
    decoder.Submit(HalfBrightFits(), ".fits");
    ASSERT_TRUE(WaitDone(decoder));
    // The refusal left the decoder as it was, so the same good file decodes to the same bytes as
    // before.
    EXPECT_EQ(Frame(decoder), good);
}

}  // namespace
