/*
 * Checks the pure parts of port naming: ResolvePort turning COM1 to COM9 into a device path from
 * an environment variable, the catalogue or the built-in ttyS port; UsbSerialDevices filtering and
 * ordering a device list; DeviceIdentity choosing the key a device is known by; and
 * PortFailureText building the reason shown to the user. The resolve table runs once per case,
 * with that case's VESKORA_<name> variable set or unset for the test body. Each case is compared
 * against the column for the platform the test is built on.
 */
#include "serial/PortName.h"
#include "serial/PortTexts.h"

#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

// With no USB serial device listed, a name falls back to the built-in port.
std::string DefaultDevice(int index)
{
    // COMn maps to index n-1, so COM1 gives /dev/ttyS0 and COM9 gives /dev/ttyS8, which is why
    // UnsetCom9 expects DefaultDevice(8).
    return "/dev/ttyS" + std::to_string(index);
}

// Reduces the resolved port to its path so a table cell can be a plain optional string; the
// catalogue defaults to empty, so every resolve case sees no USB device and falls back to
// DefaultDevice.
std::optional<std::string> PathOf(const std::string& name, const PortCatalogue& catalogue = {})
{
    const std::optional<ResolvedPort> port = ResolvePort(name, catalogue);
    return port ? std::optional<std::string>(port->path) : std::nullopt;
}

// One table for both systems: the names refused are the same; a good name opens as it is
// on Windows, whatever the environment says, and elsewhere as the device it stands for.
struct ResolveCase {
    const char* label;
    // The port name handed to ResolvePort and also the suffix of the environment variable the case
    // sets.
    std::string name;
    std::optional<std::string> env;  // VESKORA_<name>; nullopt: unset
    // Expected path when not built for Windows; nullopt means the name must be refused.
    std::optional<std::string> onPosix;
    // Expected result on Windows, where a good name comes back as itself whatever the variable
    // holds.
    std::optional<std::string> onWindows;
};

class ResolvePortNameTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolvePortNameTest, MapsWindowsNameToDevice)
{
    const ResolveCase& c = GetParam();
    // Built before resolving so the variable is in place for the call; with c.env nullopt the
    // variable is unset instead.
    ScopedEnv env("VESKORA_" + c.name, c.env);
#ifdef _WIN32
    EXPECT_EQ(PathOf(c.name), c.onWindows);
#else
    EXPECT_EQ(PathOf(c.name), c.onPosix);
#endif
}

// The accepted form is exactly COM followed by one digit from 1 to 9: COM0, COM10, lowercase, a
// trailing space, paths and other device names give nullopt even when a variable is set. A
// relative value is made absolute against the working directory, and an empty value counts as
// unset.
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

// Fixed description and maker; serial and byId default to empty, which is the case where
// DeviceIdentity has nothing to go on.
SerialDevice Device(std::string path, std::string serial = {}, std::string byId = {})
{
    return SerialDevice{std::move(path), "USB UART", "Maker", std::move(serial), std::move(byId)};
}

// Whatever order the system lists them in, COM1, COM2, ... take the adapters by kind and
// number, the numbers read as numbers.
TEST(UsbSerialDevicesTest, OrdersByKindThenNumberAndDropsOtherPorts)
{
    // Listed out of order and mixed with ttyS, ttyAMA and a ttyUSB whose suffix is not a number;
    // only ttyUSB2, ttyUSB10 and ttyACM0 may survive.
    const std::vector<SerialDevice> listed{Device("/dev/ttyACM0"), Device("/dev/ttyUSB10"), Device("/dev/ttyS0"),
                                           Device("/dev/ttyUSB2"), Device("/dev/ttyAMA0"), Device("/dev/ttyUSBx")};
    std::vector<std::string> paths;
    for (const SerialDevice& device : UsbSerialDevices(listed))
        paths.push_back(device.path);
    // ttyUSB comes before ttyACM, and 2 sorts before 10 because the suffix is compared as a
    // number, not as text.
    EXPECT_EQ(paths, (std::vector<std::string>{"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0"}));
}

TEST(DeviceIdentityTest, SerialNumberFirstThenByIdNameElseNone)
{
    // The serial number wins even when a by-id name is also present.
    EXPECT_EQ(DeviceIdentity(Device("/dev/ttyUSB0", "A1", "usb-FTDI-if00")), "serial:A1");
    EXPECT_EQ(DeviceIdentity(Device("/dev/ttyUSB0", "", "usb-FTDI-if00")), "by-id:usb-FTDI-if00");
    // With neither a serial number nor a by-id name the identity is the empty string.
    EXPECT_EQ(DeviceIdentity(Device("/dev/ttyUSB0")), "");
}

// The reason lines name the device, and say what to do about it.
struct FailureTextCase {
    const char* label;
    PortFailure failure;
    // Devices present when the failure happened; for NoDevice their paths are expected in the
    // text.
    std::vector<SerialDevice> present;
    // Substrings the text must contain; their order and the rest of the text are not checked.
    std::vector<std::string> mustContain;
};

class PortFailureTextTest : public ::testing::TestWithParam<FailureTextCase> {};

TEST_P(PortFailureTextTest, NamesPathAndRemedy)
{
    const FailureTextCase& c = GetParam();
    // The port name and path are fixed for every case, so each mustContain list can refer to COM1
    // and /dev/ttyUSB0.
    const std::string text = PortFailureText(c.failure, "COM1", "/dev/ttyUSB0", c.present);
    for (const std::string& part : c.mustContain)
        EXPECT_NE(text.find(part), std::string::npos) << text << " lacks " << part;
}

// For NoDevice the text lists each present device, or uses a different phrase when there are none;
// Permission must name the dialout group and give the usermod command; NotAPortName must give COM1
// and COM9 as the bounds.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortFailureTextTest,
    ::testing::Values(
        FailureTextCase{"NoDeviceListsPorts", PortFailure::NoDevice,
                        {Device("/dev/ttyACM0"), Device("/dev/ttyS4")},
                        {"/dev/ttyUSB0", "장치가 없습니다", "/dev/ttyACM0", "/dev/ttyS4"}},
        FailureTextCase{"NoDeviceNoPorts", PortFailure::NoDevice, {}, {"/dev/ttyUSB0", "직렬 포트가 없습니다"}},
        FailureTextCase{"Permission", PortFailure::Permission, {},
                        {"/dev/ttyUSB0", "권한", "dialout", "sudo usermod -aG dialout $USER"}},
        FailureTextCase{"Busy", PortFailure::Busy, {}, {"/dev/ttyUSB0", "다른 프로그램"}},
        FailureTextCase{"NotAPortName", PortFailure::NotAPortName, {}, {"COM1", "COM9"}}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
