#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kDefaultFile =
    "\x52\x00\x44\x00\x55\x00\x4C\x00\x53\x00\x30\x39\x36\x30\x30\x00\x43\x4F\x4D\x31\x00"s;

// Runs each test in a fresh temporary directory as the working directory, with
// LinkSettings as before any load.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "veskora-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        fs::current_path(m_dir);
        LinkSettings::portName.clear();
        LinkSettings::baudRate = 9600;
    }

    void TearDown() override
    {
        fs::current_path(m_previous);
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }

    static void WriteFile(const std::string& bytes)
    {
        std::ofstream(kSettingsFileName, std::ios::binary) << bytes;
    }

    static std::string ReadFile()
    {
        std::ifstream in(kSettingsFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    static bool RunningAsRoot() { return geteuid() == 0; }

    fs::path m_previous;
    fs::path m_dir;
};

const std::vector<std::string> kOnlySettingsFile{kSettingsFileName};

TEST_F(SettingsFileTest, FirstRunCreatesTheDefaultFile)
{
    MotionCommandSet commands;
    EXPECT_TRUE(LoadOrCreateSettings(commands));
    EXPECT_EQ(commands, DefaultSettings().commands);
    EXPECT_EQ(LinkSettings::portName, "COM1");
    EXPECT_EQ(LinkSettings::baudRate, 9600);
    EXPECT_EQ(ReadFile(), kDefaultFile);
    EXPECT_EQ(Entries(), kOnlySettingsFile);
}

TEST_F(SettingsFileTest, ExistingFileIsLoadedAndLeftAsItIs)
{
    const std::string bytes = "1\0" "2\0" "3\0" "4\0" "5\0" "19200\0" "COM3\0"s;
    WriteFile(bytes);
    MotionCommandSet commands;
    EXPECT_TRUE(LoadOrCreateSettings(commands));
    EXPECT_EQ(commands[MotionCommand::RaPlus], "1");
    EXPECT_EQ(commands[MotionCommand::RaMinus], "2");
    EXPECT_EQ(commands[MotionCommand::DecPlus], "3");
    EXPECT_EQ(commands[MotionCommand::DecMinus], "4");
    EXPECT_EQ(commands[MotionCommand::Stop], "5");
    EXPECT_EQ(LinkSettings::baudRate, 19200);
    EXPECT_EQ(LinkSettings::portName, "COM3");
    EXPECT_EQ(ReadFile(), bytes);
}

TEST_F(SettingsFileTest, ShortFileLoadsWhatItHoldsAndIsNotRewritten)
{
    WriteFile("X\0Y"s);
    MotionCommandSet commands;
    EXPECT_TRUE(LoadOrCreateSettings(commands));
    EXPECT_EQ(commands[MotionCommand::RaPlus], "X");
    EXPECT_EQ(commands[MotionCommand::RaMinus], "Y");
    EXPECT_EQ(commands[MotionCommand::Stop], "");
    EXPECT_EQ(LinkSettings::baudRate, 9600);
    EXPECT_EQ(LinkSettings::portName, "");
    EXPECT_EQ(ReadFile(), "X\0Y"s);
}

TEST_F(SettingsFileTest, SaveThenLoad_RoundTrip)
{
    MotionCommandSet saved = DefaultSettings().commands;
    saved[MotionCommand::DecMinus] = "X";
    saved[MotionCommand::RaPlus] = "";
    saved[MotionCommand::Stop] = "\xB0\xA1";
    LinkSettings::portName = "COM4";
    LinkSettings::baudRate = 1200;
    ASSERT_TRUE(SaveSettings(saved));
    EXPECT_EQ(ReadFile().size(), kSettingsFileSize);
    EXPECT_EQ(Entries(), kOnlySettingsFile);

    LinkSettings::portName.clear();
    LinkSettings::baudRate = 9600;
    MotionCommandSet loaded;
    EXPECT_TRUE(LoadOrCreateSettings(loaded));
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(LinkSettings::portName, "COM4");
    EXPECT_EQ(LinkSettings::baudRate, 1200);
}

TEST_F(SettingsFileTest, SaveReplacesALongerFileWhole)
{
    WriteFile(std::string(100, 'Q'));
    LinkSettings::portName = "COM1";
    ASSERT_TRUE(SaveSettings(DefaultSettings().commands));
    EXPECT_EQ(ReadFile(), kDefaultFile);
}

// Writing stops after 10 bytes, as on a full disk: the old file must survive whole.
TEST_F(SettingsFileTest, SaveThatFailsMidwayLeavesOldFileUntouched)
{
    WriteFile(kDefaultFile);
    LinkSettings::portName = "COM2";

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 10;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved = SaveSettings(DefaultSettings().commands);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(), kDefaultFile);
    EXPECT_EQ(Entries(), kOnlySettingsFile);
}

TEST_F(SettingsFileTest, SaveIntoReadOnlyDirectoryFailsAndKeepsOldFile)
{
    if (RunningAsRoot())
        GTEST_SKIP() << "root writes into a read-only directory; the midway failure test covers this";
    WriteFile(kDefaultFile);
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
    LinkSettings::portName = "COM2";
    EXPECT_FALSE(SaveSettings(DefaultSettings().commands));
    EXPECT_EQ(ReadFile(), kDefaultFile);
    EXPECT_EQ(Entries(), kOnlySettingsFile);
}

// A directory where the file should be: it cannot be read, and the defaults cannot
// replace it.
TEST_F(SettingsFileTest, DirectoryInPlaceOfFile_DefaultsAndCreationFails)
{
    fs::create_directory(kSettingsFileName);
    LinkSettings::portName = "COM3";
    MotionCommandSet commands;
    EXPECT_FALSE(LoadOrCreateSettings(commands));
    EXPECT_EQ(commands, DefaultSettings().commands);
    EXPECT_EQ(LinkSettings::portName, "COM1");
    EXPECT_EQ(LinkSettings::baudRate, 9600);
    EXPECT_TRUE(fs::is_directory(kSettingsFileName));
    EXPECT_EQ(Entries(), kOnlySettingsFile);
    EXPECT_FALSE(SaveSettings(commands));
    EXPECT_EQ(Entries(), kOnlySettingsFile);
}

TEST_F(SettingsFileTest, UnreadableFileIsReplacedByDefaults)
{
    if (RunningAsRoot())
        GTEST_SKIP() << "root reads a file of mode 000; the directory test covers an unreadable file";
    WriteFile("1\0" "2\0"s);
    fs::permissions(kSettingsFileName, fs::perms::none);
    MotionCommandSet commands;
    EXPECT_TRUE(LoadOrCreateSettings(commands));
    EXPECT_EQ(commands, DefaultSettings().commands);
    EXPECT_EQ(ReadFile(), kDefaultFile);
}

} // namespace
