// What the capture loop reads from an INDI camera's properties.
#include "platform/indicamera/IndiCameraPlan.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

IndiPropertyValue Connection(bool connected)
{
    // A connection property whose CONNECT and DISCONNECT switches are set opposite to each other.
    return {kConnection, IndiState::Ok, {{"CONNECT", connected, 0, 0, 0, {}}, {"DISCONNECT", !connected, 0, 0, 0, {}}}};
}

IndiPropertyValue Number(const char* property, const char* element, double value, double minimum, double maximum)
{
    // A one-element number property with its value and its allowed minimum and maximum.
    return {property, IndiState::Ok, {{element, false, value, minimum, maximum, {}}}};
}

// With no connection property the camera waits, even once the wait has run out. A disconnected
// camera needs connecting. A connected one is Ready once the exposure property exists; otherwise
// it waits, and after waitedOut it has no exposure.
TEST(IndiCameraPlanTest, Readiness)
{
    struct Case {
        const char* name;
        IndiDeviceView device;
        bool waitedOut;
        IndiCameraReadiness expected;
    };
    const IndiPropertyValue exposure = Number(kCcdExposure, kCcdExposureValue, 1, 0.001, 3600);
    const Case cases[] = {
        {"nothing yet", {}, false, IndiCameraReadiness::Waiting},
        {"nothing at all", {}, true, IndiCameraReadiness::Waiting},
        {"not connected", {{kConnection, Connection(false)}}, false, IndiCameraReadiness::NeedsConnecting},
        {"connected, exposure still coming", {{kConnection, Connection(true)}}, false, IndiCameraReadiness::Waiting},
        {"connected, no exposure", {{kConnection, Connection(true)}}, true, IndiCameraReadiness::NoExposure},
        {"connected camera", {{kConnection, Connection(true)}, {kCcdExposure, exposure}}, false,
         IndiCameraReadiness::Ready},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssessCamera(c.device, c.waitedOut), c.expected) << c.name;
}

IndiPropertyValue Region(const char* property, double width, double height)
{
    // Only WIDTH and HEIGHT, with no limits, since StreamShape reads just the size.
    return {property, IndiState::Ok, {{"WIDTH", false, width, 0, 0, {}}, {"HEIGHT", false, height, 0, 0, {}}}};
}

// StreamShape prefers the stream's own frame over the full frame. It divides the full frame by the
// binning (640x480 at 2x2 gives 320x240) but never the stream frame. It takes the Bayer pattern
// from the CFA unless mono capture is on, and clamps a negative size to 0.
TEST(IndiCameraPlanTest, StreamShape)
{
    const IndiPropertyValue binned2 = {kCcdBinning, IndiState::Ok,
                                       {{"HOR_BIN", false, 2, 1, 4, {}}, {"VER_BIN", false, 2, 1, 4, {}}}};
    // The CFA pattern travels as the element's text, the last field.
    const IndiPropertyValue rggb = {kCcdCfa, IndiState::Ok, {{"CFA_TYPE", false, 0, 0, 0, "RGGB"}}};
    const IndiPropertyValue monoOn = {kCcdCaptureFormat, IndiState::Ok, {{"INDI_MONO", true, 0, 0, 0, {}}}};
    struct Case {
        const char* name;
        IndiDeviceView device;
        int width;
        int height;
        BayerPattern bayer;
    };
    const Case cases[] = {
        {"nothing known", {}, 0, 0, BayerPattern::None},
        {"the frame", {{kCcdFrame, Region(kCcdFrame, 1280, 1024)}}, 1280, 1024, BayerPattern::None},
        {"the stream's own region first",
         {{kCcdFrame, Region(kCcdFrame, 1280, 1024)}, {kCcdStreamFrame, Region(kCcdStreamFrame, 640, 480)}},
         640, 480, BayerPattern::None},
        {"binned frame", {{kCcdFrame, Region(kCcdFrame, 640, 480)}, {kCcdBinning, binned2}}, 320, 240,
         BayerPattern::None},
        {"binned stream region, binned already",
         {{kCcdStreamFrame, Region(kCcdStreamFrame, 640, 480)}, {kCcdBinning, binned2}},
         640,
         480,
         BayerPattern::None},
        {"colour mosaic", {{kCcdFrame, Region(kCcdFrame, 64, 48)}, {kCcdCfa, rggb}}, 64, 48, BayerPattern::Rggb},
        {"colour camera sending mono",
         {{kCcdFrame, Region(kCcdFrame, 64, 48)}, {kCcdCfa, rggb}, {kCcdCaptureFormat, monoOn}},
         64,
         48,
         BayerPattern::None},
        {"negative size", {{kCcdFrame, Region(kCcdFrame, -5, 48)}}, 0, 48, BayerPattern::None},
    };
    for (const Case& c : cases) {
        const RawFrameShape shape = StreamShape(c.device);
        EXPECT_EQ(shape.width, c.width) << c.name;
        EXPECT_EQ(shape.height, c.height) << c.name;
        EXPECT_EQ(shape.bayer, c.bayer) << c.name;
    }
    // OffersStream depends on whether the video stream property exists; a STREAM_ON switch that is
    // off still counts.
    EXPECT_FALSE(OffersStream({}));
    EXPECT_TRUE(OffersStream({{kCcdVideoStream,
                               {kCcdVideoStream, IndiState::Ok, {{"STREAM_ON", false, 0, 0, 0, {}}}}}}));
}

TEST(IndiCameraPlanTest, ValuesOutsideWhatTheCameraOffersAreRefused)
{
    // Gain is limited to 0 through 300. Both bounds pass, NaN fails every comparison and is
    // refused, and a property the device lacks is refused too.
    const IndiDeviceView device = {{kCcdGain, Number(kCcdGain, kCcdGainValue, 10, 0, 300)}};
    struct Case {
        const char* property;
        double value;
        bool accepted;
    };
    const Case cases[] = {
        {kCcdGain, 0, true},   {kCcdGain, 300, true}, {kCcdGain, 150.5, true},
        {kCcdGain, -1, false}, {kCcdGain, 301, false}, {kCcdGain, std::numeric_limits<double>::quiet_NaN(), false},
        {kCcdExposure, 1, false},  // a camera that offers no such setting
    };
    for (const Case& c : cases) {
        const std::string line = CheckCameraValue(device, c.property, kCcdGainValue, c.value, "게인");
        EXPECT_EQ(line.empty(), c.accepted) << c.property << " " << c.value << ": " << line;
    }
    // The refusal of 301 also names the gain of 10 that stays in place.
    EXPECT_NE(CheckCameraValue(device, kCcdGain, kCcdGainValue, 301, "게인").find("10"), std::string::npos)
        << "the line names the value kept";
}

TEST(IndiCameraPlanTest, StreamExposureKeepsTheRate)
{
    // StreamExposure caps the exposure at one frame period of whichever is faster, 12 a second or
    // the given rate, where 0 means the camera's own rate. So 1 s at 5 gives 1/12, 1 s at 30 gives
    // 1/30, and 0.01 s stays as it is.
    struct Case {
        double exposure;
        double rate;
        double expected;
    };
    const Case cases[] = {
        {0.01, 0, 0.01},         // short enough already
        {1.0, 0, 1.0 / 12},      // the camera's own rate: 12 a second at least
        {1.0, 5, 1.0 / 12},      // a slower rate still leaves room for 12
        {1.0, 30, 1.0 / 30},     // a faster one shortens it further
        {0.01, 30, 0.01},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StreamExposure(c.exposure, c.rate), c.expected) << c.exposure << " s at " << c.rate;
}

// A 1280 by 1024 sensor whose X and Y run from 0 to 1279 and 0 to 1023, and whose sizes run from
// 10 up to the full dimension.
IndiPropertyValue SensorRegion(const char* property, double left, double top, double width, double height)
{
    return {property,
            IndiState::Ok,
            {{"X", false, left, 0, 1279, {}},
             {"Y", false, top, 0, 1023, {}},
             {"WIDTH", false, width, 10, 1280, {}},
             {"HEIGHT", false, height, 10, 1024, {}}}};
}

// The stream frame is used when streaming and the device has one; otherwise the full frame is
// used. With neither there is no region, though the property named is still the full frame.
TEST(IndiCameraPlanTest, RegionGoesToTheFramesInUse)
{
    const IndiDeviceView both = {{kCcdFrame, SensorRegion(kCcdFrame, 0, 0, 1280, 1024)},
                                 {kCcdStreamFrame, SensorRegion(kCcdStreamFrame, 8, 4, 640, 480)}};
    const IndiDeviceView exposuresOnly = {{kCcdFrame, SensorRegion(kCcdFrame, 0, 0, 1280, 1024)}};
    struct Case {
        const char* name;
        const IndiDeviceView& device;
        bool streaming;
        const char* property;
        std::optional<IndiRegion> region;
    };
    const IndiDeviceView none;
    const Case cases[] = {
        {"exposures", both, false, kCcdFrame, IndiRegion{0, 0, 1280, 1024}},
        {"stream", both, true, kCcdStreamFrame, IndiRegion{8, 4, 640, 480}},
        {"stream without a region of its own", exposuresOnly, true, kCcdFrame, IndiRegion{0, 0, 1280, 1024}},
        {"no region offered", none, false, kCcdFrame, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(RegionProperty(c.device, c.streaming), c.property) << c.name;
        EXPECT_EQ(RegionOf(c.device, c.streaming), c.region) << c.name;
    }
}

// Each coordinate is checked against its own element's limits, and the far edge against the
// sensor. X 641 plus width 640 is 1281, past 1280, while Y 544 plus 480 is exactly 1024 and fits.
TEST(IndiCameraPlanTest, RegionsOffTheSensorAreRefused)
{
    const IndiDeviceView device = {{kCcdFrame, SensorRegion(kCcdFrame, 0, 0, 1280, 1024)}};
    struct Case {
        IndiRegion region;
        const char* refusal;  // a part of the line; empty: taken
    };
    const Case cases[] = {
        {{0, 0, 1280, 1024}, ""},
        {{100, 50, 640, 480}, ""},
        {{640, 544, 640, 480}, ""},         // touching the far corner
        {{641, 0, 640, 480}, "센서"},       // past the right edge
        {{0, 545, 640, 480}, "센서"},       // past the bottom
        {{-1, 0, 640, 480}, "영역 X"},
        {{0, 0, 5, 480}, "영역 너비"},      // narrower than the device offers
        {{0, 0, 640, 2000}, "영역 높이"},
        {{0, std::numeric_limits<double>::quiet_NaN(), 640, 480}, "영역 Y"},
    };
    for (const Case& c : cases) {
        // false here asks for the exposure frame rather than the stream frame.
        const std::string line = CheckRegion(device, false, c.region);
        EXPECT_NE(line.find(c.refusal), std::string::npos) << c.region.x << "," << c.region.y << ": " << line;
        // Finding an empty refusal always succeeds, so this check is what separates taken from
        // refused.
        EXPECT_EQ(line.empty(), std::string(c.refusal).empty()) << line;
    }
    // A device that offers no frame at all gets a refusal of its own.
    EXPECT_NE(CheckRegion({}, false, {0, 0, 10, 10}).find("제공하지 않습니다"), std::string::npos);
}

TEST(IndiCameraPlanTest, AnswersToSentNumbers)
{
    // The value sent is rate 3 and the value before it was 10. A match of 3 within the rounding of
    // the wire's text, in Ok or Idle, is taken. Busy, or an Ok update still showing 10, waits, and
    // Alert is refused. Any other value, or a missing element, counts as changed.
    const IndiSentNumbers sent{{kStreamLimits, {{kStreamRateLimit, 3}}}, {kStreamLimits, {{kStreamRateLimit, 10}}},
                               "스트림 속도"};
    const auto answer = [](IndiState state, double rate) {
        return IndiPropertyValue{kStreamLimits,
                                 state,
                                 {{"LIMITS_BUFFER_MAX", false, 512, 1, 65536, {}},
                                  {kStreamRateLimit, false, rate, 1, 120, {}}}};
    };
    struct Case {
        const char* name;
        IndiPropertyValue update;
        IndiAnswer expected;
    };
    const Case cases[] = {
        {"taken", answer(IndiState::Ok, 3), IndiAnswer::Taken},
        {"taken, idle", answer(IndiState::Idle, 3), IndiAnswer::Taken},
        {"taken as the wire's text rounds it", answer(IndiState::Ok, 3.0000000001), IndiAnswer::Taken},
        {"busy", answer(IndiState::Busy, 10), IndiAnswer::Waiting},
        {"an update from before the send", answer(IndiState::Ok, 10), IndiAnswer::Waiting},
        {"refused", answer(IndiState::Alert, 10), IndiAnswer::Refused},
        {"clamped", answer(IndiState::Ok, 2), IndiAnswer::Changed},
        {"the element gone", {kStreamLimits, IndiState::Ok, {}}, IndiAnswer::Changed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeAnswer(sent, c.update), c.expected) << c.name;
    // With nothing to go back to, only the values sent count as taken.
    const IndiSentNumbers unknownBefore{sent.sent, {kStreamLimits, {}}, "스트림 속도"};
    // With no values from before, an Ok update of 10 matches nothing known and counts as changed
    // instead of waiting.
    EXPECT_EQ(JudgeAnswer(unknownBefore, answer(IndiState::Ok, 10)), IndiAnswer::Changed);
}

TEST(IndiCameraPlanTest, CurrentNumbersAreTheDevicesCopy)
{
    const IndiDeviceView device = {{kCcdFrame, SensorRegion(kCcdFrame, 100, 50, 640, 480)}};
    // The elements asked for are filled from the device, so any request for the frame gives 100,
    // 50, 640, 480. An element or a property the device lacks empties the result.
    EXPECT_EQ(CurrentNumbers(device, RegionNumbers(kCcdFrame, {0, 0, 10, 10})),
              RegionNumbers(kCcdFrame, {100, 50, 640, 480}));
    // Nothing to go back to where the device lacks an element.
    EXPECT_TRUE(CurrentNumbers(device, {kCcdFrame, {{"X", 1}, {"DEPTH", 2}}}).elements.empty());
    EXPECT_TRUE(CurrentNumbers({}, RegionNumbers(kCcdFrame, {0, 0, 10, 10})).elements.empty());
}

}  // namespace
