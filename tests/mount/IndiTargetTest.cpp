// The connection target as the operator writes it: "HOST:PORT/DEVICE".
#include "indi/IndiTarget.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One text that must parse, with the target it must give and a name that becomes the test's
// suffix.
struct GoodCase {
    const char* name;
    const char* text;
    IndiTarget target;
};

class GoodTarget : public ::testing::TestWithParam<GoodCase> {};

// A good text must give the expected target with an empty error, and must come back unchanged
// after FormatIndiTarget and a second parse.
TEST_P(GoodTarget, ParsesAndFormatsBack)
{
    const IndiTargetParse parsed = ParseIndiTarget(GetParam().text);
    ASSERT_TRUE(parsed.target) << parsed.error;
    EXPECT_EQ(*parsed.target, GetParam().target);
    EXPECT_TRUE(parsed.error.empty());
    // Comparing the optionals also requires the reparse to succeed, so the default-port case must
    // come back as 7624 whatever FormatIndiTarget writes for it.
    EXPECT_EQ(ParseIndiTarget(FormatIndiTarget(*parsed.target)).target, parsed.target);
}

// The cases cover 7624 when no colon is written, 65535 as the top port, and a '/' inside the
// device name (only the first '/' splits the server from the device). They also cover a
// 63-character device name as the longest one accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodTarget,
    ::testing::Values(GoodCase{"HostPortDevice", "localhost:7624/Telescope Simulator", {"localhost", 7624, "Telescope Simulator"}},
                      GoodCase{"DefaultPort", "observatory.local/EQMod Mount", {"observatory.local", 7624, "EQMod Mount"}},
                      GoodCase{"OtherPort", "192.168.1.20:7625/Mount", {"192.168.1.20", 7625, "Mount"}},
                      GoodCase{"HighestPort", "h:65535/M", {"h", 65535, "M"}},
                      GoodCase{"SlashInDevice", "h:1/Mount A/B", {"h", 1, "Mount A/B"}},
                      GoodCase{"LongestDevice", "h/123456789012345678901234567890123456789012345678901234567890123",
                               {"h", 7624, "123456789012345678901234567890123456789012345678901234567890123"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One text that must fail; says only has to appear somewhere in the error, not be the whole
// message.
struct BadCase {
    const char* name;
    std::string text;
    const char* says;  // a part of the error the operator reads
};

class BadTarget : public ::testing::TestWithParam<BadCase> {};

// A failing parse must leave target empty and give a reason that contains the expected words.
TEST_P(BadTarget, NamesNoTargetAndSaysWhy)
{
    const IndiTargetParse parsed = ParseIndiTarget(GetParam().text);
    EXPECT_FALSE(parsed.target);
    EXPECT_NE(parsed.error.find(GetParam().says), std::string::npos) << parsed.error;
}

// Even empty text is reported as lacking a device name. The port must be plain decimal digits from
// 1 to 65535, so an empty port, 0, 65536, a '+' sign, a letter and a second colon all fail on the
// port. A bracketed IPv6 host and a space in the host fail on the host. A 64-character device name
// and one holding a newline fail on the device.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTarget,
    ::testing::Values(BadCase{"Empty", "", "no device name"},
                      BadCase{"NoDevice", "localhost:7624", "no device name"},
                      BadCase{"EmptyDevice", "localhost:7624/", "no device name"},
                      BadCase{"NoHost", ":7624/Mount", "no host"},
                      BadCase{"EmptyPort", "h:/Mount", "port"},
                      BadCase{"PortZero", "h:0/Mount", "port"},
                      BadCase{"PortTooHigh", "h:65536/Mount", "port"},
                      BadCase{"PortNotNumber", "h:76x4/Mount", "port"},
                      BadCase{"PortSigned", "h:+7624/Mount", "port"},
                      BadCase{"SecondColon", "h:1:2/Mount", "port"},
                      BadCase{"Ipv6", "[::1]:7624/Mount", "host"},
                      BadCase{"SpaceInHost", "my host/Mount", "host"},
                      BadCase{"DeviceTooLong", "h/" + std::string(64, 'x'), "longer than 63"},
                      BadCase{"ControlInDevice", std::string("h/Mo\nunt"), "control character"}),
    [](const auto& info) { return std::string(info.param.name); });

// The server and the device as a window asks for them apart.
TEST(IndiServerDevice, ParsesOrSaysWhy)
{
    // The server and device come as separate fields; target is the expected result or nullopt.
    struct Case {
        const char* name;
        std::string server;
        std::string device;
        std::optional<IndiTarget> target;
        // An empty says matches any error, because find of an empty string returns 0, so rows that
        // parse check only the target.
        const char* says;  // a part of the error; none when it parses
    };
    // With the device as its own field, a '/' in the server is refused and a '/' in the device is
    // kept; an empty server reports 'no server' rather than a missing host.
    const Case cases[] = {
        {"HostPort", "localhost:7624", "CCD Simulator", IndiTarget{"localhost", 7624, "CCD Simulator"}, ""},
        {"DefaultPort", "observatory.local", "Cam", IndiTarget{"observatory.local", 7624, "Cam"}, ""},
        {"SlashInDevice", "h:1", "Cam A/B", IndiTarget{"h", 1, "Cam A/B"}, ""},
        {"EmptyServer", "", "Cam", std::nullopt, "no server"},
        {"DeviceInServer", "h:7624/Cam", "Cam", std::nullopt, "no '/'"},
        {"NoHost", ":7624", "Cam", std::nullopt, "no host"},
        {"BadPort", "h:0", "Cam", std::nullopt, "port"},
        {"SpaceInHost", "my host", "Cam", std::nullopt, "host"},
        {"NoDevice", "h:7624", "", std::nullopt, "no device name"},
        {"DeviceTooLong", "h", std::string(64, 'x'), std::nullopt, "longer than 63"},
        {"ControlInDevice", "h", "Ca\tm", std::nullopt, "control character"},
    };
    for (const Case& c : cases) {
        const IndiTargetParse parsed = ParseIndiServerDevice(c.server, c.device);
        // c.name in each message tells which row of the table failed.
        EXPECT_EQ(parsed.target, c.target) << c.name << ": " << parsed.error;
        EXPECT_NE(parsed.error.find(c.says), std::string::npos) << c.name << ": " << parsed.error;
    }
}

TEST(IndiServerDevice, ServerAloneHasNoDevice)
{
    // ParseIndiServer reads only HOST[:PORT] and gives an empty device, again with 7624 when no
    // port is written.
    EXPECT_EQ(ParseIndiServer("h:7625").target, (IndiTarget{"h", 7625, ""}));
    EXPECT_EQ(ParseIndiServer("h").target, (IndiTarget{"h", 7624, ""}));
}

}  // namespace
