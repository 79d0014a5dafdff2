#include "serial/PortName.h"

#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

std::string DefaultDevice(int index)
{
    const std::string usb = "/dev/ttyUSB" + std::to_string(index);
    return std::filesystem::exists(usb) ? usb : "/dev/ttyS" + std::to_string(index);
}

// One table for both systems: the names refused are the same; a good name opens as it is
// on Windows, whatever the environment says, and elsewhere as the device it stands for.
struct ResolveCase {
    const char* label;
    std::string name;
    std::optional<std::string> env;  // VESKORA_<name>; nullopt: unset
    std::optional<std::string> onPosix;
    std::optional<std::string> onWindows;
};

class ResolvePortNameTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolvePortNameTest, MapsWindowsNameToDevice)
{
    const ResolveCase& c = GetParam();
    ScopedEnv env("VESKORA_" + c.name, c.env);
#ifdef _WIN32
    EXPECT_EQ(ResolvePortName(c.name), c.onWindows);
#else
    EXPECT_EQ(ResolvePortName(c.name), c.onPosix);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePortNameTest,
    ::testing::Values(
        ResolveCase{"EnvCom1", "COM1", "/dev/pts/77", "/dev/pts/77", "COM1"},
        ResolveCase{"EnvCom4", "COM4", "/tmp/box", "/tmp/box", "COM4"},
        ResolveCase{"EnvCom9", "COM9", "/tmp/box9", "/tmp/box9", "COM9"},
        ResolveCase{"RelativeEnvFromWorkingDirectory", "COM1", "myport",
                    (std::filesystem::current_path() / "myport").string(), "COM1"},
        ResolveCase{"RelativeEnvInSubfolder", "COM2", "boxes/b",
                    (std::filesystem::current_path() / "boxes/b").string(), "COM2"},
        ResolveCase{"EmptyEnvCountsAsUnset", "COM1", "", DefaultDevice(0), "COM1"},
        ResolveCase{"UnsetCom2", "COM2", std::nullopt, DefaultDevice(1), "COM2"},
        ResolveCase{"UnsetCom9", "COM9", std::nullopt, DefaultDevice(8), "COM9"},
        ResolveCase{"Empty", "", std::nullopt, std::nullopt, std::nullopt},
        ResolveCase{"NoDigit", "COM", std::nullopt, std::nullopt, std::nullopt},
        ResolveCase{"Com0", "COM0", "/tmp/box", std::nullopt, std::nullopt},
        ResolveCase{"TwoDigitsEvenWithEnv", "COM10", "/tmp/box", std::nullopt, std::nullopt},
        ResolveCase{"Letter", "COMX", std::nullopt, std::nullopt, std::nullopt},
        ResolveCase{"LowerCase", "com1", std::nullopt, std::nullopt, std::nullopt},
        ResolveCase{"TrailingSpace", "COM1 ", std::nullopt, std::nullopt, std::nullopt},
        ResolveCase{"RelativePath", "../x", std::nullopt, std::nullopt, std::nullopt},
        ResolveCase{"DevicePath", "/dev/ttyS0", std::nullopt, std::nullopt, std::nullopt},
        ResolveCase{"DeviceNamespace", "\\\\.\\COM1", std::nullopt, std::nullopt, std::nullopt},
        ResolveCase{"OtherPort", "LPT1", std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
