// Which device a COM name opens, through the device catalogue: pseudo-terminals stand in
// for the USB adapters (each behind a link named as the system names an adapter), and
// the box that hears the bytes is the one the name opened.
#include "serial/EmergencyStop.h"
#include "serial/MotionLink.h"
#include "serial/PortDirectory.h"

#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScopedEnv.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct FakeDevice {
    std::string name;    // "ttyUSB0", the link's name in the test's folder
    std::string serial;  // empty: the adapter has no serial number
};

struct ResolutionCase {
    const char* label;
    std::vector<FakeDevice> listed;  // in the order the system lists them
    std::string portName;
    bool envSet = false;                    // VESKORA_<port> names a box of its own
    std::optional<std::string> remembered;  // ports/<port> in the side settings file
    std::string opens;  // the device that hears the bytes: a listed name, "env", or a
                        // built-in port path that is not opened
    friend void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.label; }
};

class PortResolutionTest : public ::testing::TestWithParam<ResolutionCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        m_previousLister = SetSerialDeviceLister([this] { return m_devices; });
        MotionCommandSet commands;
        commands[MotionCommand::Stop] = "S";
        commands[MotionCommand::RaPlus] = "R";
        m_link.SetCommands(commands);
    }
    void TearDown() override
    {
        m_link.Close();
        DisarmEmergencyStop();
        SetSerialDeviceLister(std::move(m_previousLister));
        QDir::setCurrent(m_previousDir);
    }

    // A box behind a link named as the system names the adapter.
    PseudoTerminal& Plug(const FakeDevice& fake)
    {
        auto box = std::make_unique<PseudoTerminal>();
        EXPECT_TRUE(box->IsValid());
        const std::string path = m_dir.filePath(QString::fromStdString(fake.name)).toStdString();
        std::filesystem::create_symlink(box->SlavePath(), path);
        m_devices.push_back(SerialDevice{path, "USB UART " + fake.name, "Maker", fake.serial, {}});
        m_boxes.push_back(std::move(box));
        return *m_boxes.back();
    }
    std::string PathOf(const std::string& name) const
    {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir m_dir;
    QString m_previousDir;
    SerialDeviceLister m_previousLister;
    std::vector<SerialDevice> m_devices;
    std::vector<std::unique_ptr<PseudoTerminal>> m_boxes;
    CMotionLink m_link;
};

TEST_P(PortResolutionTest, NameOpensTheExpectedDevice)
{
    const ResolutionCase& c = GetParam();
    for (const FakeDevice& fake : c.listed)
        Plug(fake);
    PseudoTerminal envBox;
    ScopedEnv env("VESKORA_" + c.portName,
                  c.envSet ? std::optional<std::string>(envBox.SlavePath()) : std::nullopt);
    if (c.remembered) {
        QSettings side(QStringLiteral("veskora.ini"), QSettings::IniFormat);
        side.setValue(QString::fromStdString("ports/" + c.portName), QString::fromStdString(*c.remembered));
    }

    const std::optional<ResolvedPort> port = ResolvePortNow(c.portName);
    ASSERT_TRUE(port.has_value());
    if (c.opens.rfind("/dev/", 0) == 0) {
        EXPECT_EQ(port->path, c.opens);
        EXPECT_EQ(port->source, PortSource::BuiltIn);
        return;
    }
    const std::string expectedPath = c.opens == "env" ? envBox.SlavePath() : PathOf(c.opens);
    EXPECT_EQ(port->path, expectedPath);

    ASSERT_EQ(m_link.Open(c.portName, 9600, nullptr), 0);
    ASSERT_TRUE(m_link.Send(MotionCommand::RaPlus));
    for (std::size_t i = 0; i < c.listed.size(); ++i) {
        const bool chosen = c.listed[i].name == c.opens;
        EXPECT_EQ(m_boxes[i]->ReadMaster(1, chosen ? 5000 : 50), chosen ? "R" : "") << c.listed[i].name;
    }
    if (c.opens == "env") {
        EXPECT_EQ(envBox.ReadMaster(1), "R");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortResolutionTest,
    ::testing::Values(
        ResolutionCase{"EnvironmentWinsOverEverything", {{"ttyUSB0", "A1"}}, "COM1", true, "serial:A1", "env"},
        ResolutionCase{"RememberedDevicePresent", {{"ttyUSB0", "A1"}, {"ttyUSB1", "B2"}}, "COM1", false,
                       "serial:B2", "ttyUSB1"},
        ResolutionCase{"RememberedDeviceAbsent_TakesTheNthDevice", {{"ttyUSB0", "A1"}}, "COM1", false,
                       "serial:GONE", "ttyUSB0"},
        ResolutionCase{"NoUsbDevice_BuiltInPort", {}, "COM1", false, std::nullopt, "/dev/ttyS0"},
        ResolutionCase{"OneUsbDevice_Com1", {{"ttyUSB0", "A1"}}, "COM1", false, std::nullopt, "ttyUSB0"},
        ResolutionCase{"OneUsbDevice_Com2IsBuiltIn", {{"ttyUSB0", "A1"}}, "COM2", false, std::nullopt,
                       "/dev/ttyS1"},
        ResolutionCase{"TwoUsbDevicesListedBackwards_Com2IsTheSecond", {{"ttyUSB1", "B2"}, {"ttyUSB0", "A1"}},
                       "COM2", false, std::nullopt, "ttyUSB1"},
        ResolutionCase{"AcmOnly", {{"ttyACM0", ""}}, "COM1", false, std::nullopt, "ttyACM0"},
        ResolutionCase{"UsbBeforeAcm", {{"ttyACM0", ""}, {"ttyUSB0", "A1"}}, "COM2", false, std::nullopt,
                       "ttyACM0"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PortResolutionTest, NotAPortName_ResolvesToNothingAndOpensNothing)
{
    Plug({"ttyUSB0", "A1"});
    EXPECT_FALSE(ResolvePortNow("COM0").has_value());
    EXPECT_NE(m_link.Open("COM0", 9600, nullptr), 0);
    EXPECT_EQ(m_boxes[0]->ReadMaster(1, 50), "");
}

// An adapter used as COM2 is found again as COM2 after it comes back on another socket,
// where by count alone it would now be COM1.
TEST_F(PortResolutionTest, DeviceUsedOnceIsRememberedAndFoundOnAnotherSocket)
{
    Plug({"ttyUSB0", "A1"});
    PseudoTerminal& adapter = Plug({"ttyUSB1", "B2"});
    ASSERT_EQ(m_link.Open("COM2", 9600, nullptr), 0);
    m_link.Close();
    EXPECT_EQ(QSettings(QStringLiteral("veskora.ini"), QSettings::IniFormat).value("ports/COM2").toString(),
              QStringLiteral("serial:B2"));

    // Replugged: now the only adapter, on the first socket.
    const std::string adapterSlave = adapter.SlavePath();
    m_devices.clear();
    std::filesystem::remove(PathOf("ttyUSB0"));
    std::filesystem::create_symlink(adapterSlave, PathOf("ttyUSB0"));
    m_devices.push_back(SerialDevice{PathOf("ttyUSB0"), "USB UART", "Maker", "B2", {}});
    const std::optional<ResolvedPort> port = ResolvePortNow("COM2");
    ASSERT_TRUE(port.has_value());
    EXPECT_EQ(port->path, PathOf("ttyUSB0"));
    EXPECT_EQ(port->source, PortSource::Remembered);
}

// A link of the environment or a built-in port is no device of the system's list: nothing
// is remembered for it.
TEST_F(PortResolutionTest, EnvironmentPortIsNotRemembered)
{
    PseudoTerminal box;
    ScopedEnv env("VESKORA_COM1", box.SlavePath());
    ASSERT_EQ(m_link.Open("COM1", 9600, nullptr), 0);
    EXPECT_FALSE(QSettings(QStringLiteral("veskora.ini"), QSettings::IniFormat).contains("ports/COM1"));
}

}  // namespace
