// What the capture loop reads from an INDI camera's properties.
#include "platform/indicamera/IndiCameraPlan.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

IndiPropertyValue Connection(bool connected)
{
    return {kConnection, IndiState::Ok, {{"CONNECT", connected, 0, 0, 0, {}}, {"DISCONNECT", !connected, 0, 0, 0, {}}}};
}

IndiPropertyValue Number(const char* property, const char* element, double value, double minimum, double maximum)
{
    return {property, IndiState::Ok, {{element, false, value, minimum, maximum, {}}}};
}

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
    return {property, IndiState::Ok, {{"WIDTH", false, width, 0, 0, {}}, {"HEIGHT", false, height, 0, 0, {}}}};
}

TEST(IndiCameraPlanTest, StreamShape)
{
    const IndiPropertyValue binned2 = {kCcdBinning, IndiState::Ok,
                                       {{"HOR_BIN", false, 2, 1, 4, {}}, {"VER_BIN", false, 2, 1, 4, {}}}};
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
        {"binned", {{kCcdStreamFrame, Region(kCcdStreamFrame, 640, 480)}, {kCcdBinning, binned2}}, 320, 240,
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
    EXPECT_FALSE(OffersStream({}));
    EXPECT_TRUE(OffersStream({{kCcdVideoStream,
                               {kCcdVideoStream, IndiState::Ok, {{"STREAM_ON", false, 0, 0, 0, {}}}}}}));
}

TEST(IndiCameraPlanTest, ValuesOutsideWhatTheCameraOffersAreRefused)
{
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
    EXPECT_NE(CheckCameraValue(device, kCcdGain, kCcdGainValue, 301, "게인").find("10"), std::string::npos)
        << "the line names the value kept";
}

}  // namespace
