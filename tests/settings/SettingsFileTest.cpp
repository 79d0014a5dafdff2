#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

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
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_dir.empty(); ++attempt) {
            const fs::path dir = fs::temp_directory_path() /
                                 ("veskora-settings-" + std::to_string(random()));
            if (fs::create_directory(dir))
                m_dir = dir;
        }
        ASSERT_FALSE(m_dir.empty()) << "no fresh directory under " << fs::temp_directory_path();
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

#ifndef _WIN32
    static bool RunningAsRoot() { return geteuid() == 0; }
#endif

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

// Command bytes that a file in text mode would change on Windows: 0x0A written as 0x0D
// 0x0A, 0x0D 0x0A read as 0x0A, reading stopped at 0x1A. The file is bytes both ways.
struct FileBytesCase {
    const char* label;
    MotionCommand command;
    std::string text;
    std::string file;
};

void PrintTo(const FileBytesCase& c, std::ostream* os) { *os << c.label; }

class SettingsFileBytesTest : public SettingsFileTest,
                              public ::testing::WithParamInterface<FileBytesCase> {};

TEST_P(SettingsFileBytesTest, CommandBytesSurviveLoadAndSaveExactly)
{
    const FileBytesCase& c = GetParam();
    ASSERT_EQ(c.file.size(), kSettingsFileSize);
    MotionCommandSet expected = DefaultSettings().commands;
    expected[c.command] = c.text;

    WriteFile(c.file);
    MotionCommandSet loaded;
    EXPECT_TRUE(LoadOrCreateSettings(loaded));
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(LinkSettings::portName, "COM2");
    EXPECT_EQ(LinkSettings::baudRate, 14400);

    fs::remove(kSettingsFileName);
    ASSERT_TRUE(SaveSettings(expected));
    EXPECT_EQ(ReadFile(), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileBytesTest,
    ::testing::Values(
        FileBytesCase{"LineFeed", MotionCommand::RaPlus, "\n",
                      "\n\0" "D\0" "U\0" "L\0" "S\0" "14400\0" "COM2\0"s},
        FileBytesCase{"EndOfFileMark", MotionCommand::RaPlus, "\x1A",
                      "\x1A\0" "D\0" "U\0" "L\0" "S\0" "14400\0" "COM2\0"s},
        FileBytesCase{"CarriageReturnLineFeed", MotionCommand::RaMinus, "\r\n",
                      "R\0" "\r\n" "U\0" "L\0" "S\0" "14400\0" "COM2\0"s},
        FileBytesCase{"EndOfFileMarkThenLineFeed", MotionCommand::Stop, "\x1A\n",
                      "R\0" "D\0" "U\0" "L\0" "\x1A\n" "14400\0" "COM2\0"s},
        FileBytesCase{"LineFeedThenEndOfFileMark", MotionCommand::DecMinus, "\n\x1A",
                      "R\0" "D\0" "U\0" "\n\x1A" "S\0" "14400\0" "COM2\0"s},
        FileBytesCase{"HangulStop", MotionCommand::Stop, "\xC1\xA4",
                      "R\0" "D\0" "U\0" "L\0" "\xC1\xA4" "14400\0" "COM2\0"s}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsFileTest, SaveReplacesALongerFileWhole)
{
    WriteFile(std::string(100, 'Q'));
    LinkSettings::portName = "COM1";
    ASSERT_TRUE(SaveSettings(DefaultSettings().commands));
    EXPECT_EQ(ReadFile(), kDefaultFile);
}

#ifdef _WIN32
// Another program holding the file open without sharing it (an editor, a virus scanner)
// keeps it from being replaced: the save fails whole.
TEST_F(SettingsFileTest, SaveWhileTheFileIsHeldOpenFailsAndKeepsOldFile)
{
    WriteFile(kDefaultFile);
    const HANDLE held = CreateFileA(kSettingsFileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    LinkSettings::portName = "COM2";
    const bool saved = SaveSettings(DefaultSettings().commands);
    CloseHandle(held);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(), kDefaultFile);
    EXPECT_EQ(Entries(), kOnlySettingsFile);
}
#else
// Writing stops after 10 bytes, as on a full disk: the old file must survive whole.
// Windows has no per-process file size limit to stop it with.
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

// Windows does not keep files out of a read-only directory.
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
#endif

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

#ifndef _WIN32
// Windows has no mode that keeps the owner from reading a file.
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
#endif

} // namespace
