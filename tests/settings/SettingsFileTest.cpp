#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kDefaultFile =
    "\x52\x00\x44\x00\x55\x00\x4C\x00\x53\x00\x30\x39\x36\x30\x30\x00\x43\x4F\x4D\x31\x00"s;

void WriteFile(const std::string& bytes)
{
    std::ofstream(kSettingsFileName, std::ios::binary) << bytes;
}

std::string ReadFile()
{
    std::ifstream in(kSettingsFileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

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

// A file cut short: what lies wholly inside is kept, the rest takes the defaults; the
// file is left for the exit to rewrite.
TEST_F(SettingsFileTest, ShortFileKeepsWholeFieldsTakesDefaultsAndIsNotRewritten)
{
    WriteFile("X\0Y"s);
    MotionCommandSet commands;
    SettingsRepair repair = SettingsRepair::None;
    EXPECT_TRUE(LoadOrCreateSettings(commands, &repair));
    EXPECT_EQ(repair, SettingsRepair::Cut);
    MotionCommandSet expected = DefaultSettings().commands;
    expected[MotionCommand::RaPlus] = "X";
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(LinkSettings::baudRate, 9600);
    EXPECT_EQ(LinkSettings::portName, "COM1");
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
// Mode 000: the owner took reading and writing away. The defaults are used and the
// file is kept, as a write-protected one is.
TEST_F(SettingsFileTest, UnreadableFileIsKeptAndDefaultsAreUsed)
{
    if (RunningAsRoot())
        GTEST_SKIP() << "root reads a file of mode 000; the pipe and directory tests cover an unreadable file";
    WriteFile("1\0" "2\0"s);
    fs::permissions(kSettingsFileName, fs::perms::none);
    MotionCommandSet commands;
    EXPECT_FALSE(LoadOrCreateSettings(commands));
    EXPECT_EQ(commands, DefaultSettings().commands);
    fs::permissions(kSettingsFileName, fs::perms::owner_read);
    EXPECT_EQ(ReadFile(), "1\0" "2\0"s);
}

// A pipe by the file's name is not waited on: opening it would wait for a writer that
// never comes. The load runs in a child that an alarm ends, so that a load that waits
// fails here instead of hanging the run.
TEST_F(SettingsFileTest, PipeInPlaceOfFile_DefaultsAtOnceAndThePipeStays)
{
    ASSERT_EQ(mkfifo(kSettingsFileName, 0644), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(10);
        MotionCommandSet commands;
        const bool created = LoadOrCreateSettings(commands);
        const bool defaults = commands == DefaultSettings().commands && LinkSettings::portName == "COM1";
        _exit(!created && defaults ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "the load waited on the pipe";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not the defaults, or the pipe was replaced";
    EXPECT_TRUE(fs::is_fifo(kSettingsFileName));
    EXPECT_EQ(Entries(), kOnlySettingsFile);
}

// What stands where the file should be and may not be replaced, for root too: save and
// the start-up check both say no, and it stays as it was.
struct KeptCase {
    const char* name;
    std::function<void()> make;
    std::function<void()> expectKept;
};

class SettingsKeptTest : public SettingsFileTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(SettingsKeptTest, CannotBeSavedAndIsKept)
{
    const KeptCase& c = GetParam();
    c.make();
    const std::vector<std::string> before = Entries();
    LinkSettings::portName = "COM2";
    EXPECT_FALSE(CanSaveSettings());
    EXPECT_FALSE(SaveSettings(DefaultSettings().commands));
    c.expectKept();
    EXPECT_EQ(Entries(), before);
}

const std::string kStored = "X\0D\0U\0L\0S\0" "19200\0" "COM3\0"s;

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsKeptTest,
    ::testing::Values(
        KeptCase{"WriteProtectedFile",
                 [] {
                     WriteFile(kStored);
                     fs::permissions(kSettingsFileName, fs::perms(0444));
                 },
                 [] {
                     EXPECT_EQ(ReadFile(), kStored);
                     EXPECT_EQ(fs::status(kSettingsFileName).permissions(), fs::perms(0444));
                 }},
        KeptCase{"LinkToWriteProtectedFile",
                 [] {
                     std::ofstream("target.inf", std::ios::binary) << kStored;
                     fs::permissions("target.inf", fs::perms(0444));
                     fs::create_symlink("target.inf", kSettingsFileName);
                 },
                 [] {
                     EXPECT_TRUE(fs::is_symlink(kSettingsFileName));
                     EXPECT_EQ(ReadFile(), kStored);
                 }},
        KeptCase{"Pipe", [] { ASSERT_EQ(mkfifo(kSettingsFileName, 0644), 0); },
                 [] { EXPECT_TRUE(fs::is_fifo(kSettingsFileName)); }},
        KeptCase{"Directory", [] { fs::create_directory(kSettingsFileName); },
                 [] { EXPECT_TRUE(fs::is_directory(kSettingsFileName)); }},
        KeptCase{"LinkLoop",
                 [] {
                     fs::create_symlink("other.inf", kSettingsFileName);
                     fs::create_symlink(kSettingsFileName, "other.inf");
                 },
                 [] { EXPECT_TRUE(fs::is_symlink(kSettingsFileName)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, StartUpCheckWritesNothing)
{
    EXPECT_TRUE(CanSaveSettings());
    EXPECT_TRUE(Entries().empty());
    WriteFile(kStored);
    EXPECT_TRUE(CanSaveSettings());
    EXPECT_EQ(ReadFile(), kStored);
    EXPECT_EQ(Entries(), kOnlySettingsFile);
}

TEST_F(SettingsFileTest, SaveKeepsTheFilesPermissionBits)
{
    WriteFile(kStored);
    fs::permissions(kSettingsFileName, fs::perms(0600));
    LinkSettings::portName = "COM2";
    ASSERT_TRUE(SaveSettings(DefaultSettings().commands));
    EXPECT_EQ(fs::status(kSettingsFileName).permissions(), fs::perms(0600));
}

// A link, relative or absolute, to a file in another folder: loading reads the file it
// leads to, saving replaces that file beside itself, and the link stays.
struct LinkCase {
    const char* name;
    bool absolute;
    bool targetExists;
};

class SettingsLinkTest : public SettingsFileTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SettingsLinkTest, FileBehindTheLinkIsReadAndReplaced)
{
    const LinkCase& c = GetParam();
    fs::create_directory("elsewhere");
    const fs::path target = c.absolute ? m_dir / "elsewhere" / "real.inf" : fs::path("elsewhere/real.inf");
    if (c.targetExists)
        std::ofstream(target, std::ios::binary) << kStored;
    fs::create_symlink(target, kSettingsFileName);

    MotionCommandSet commands;
    ASSERT_TRUE(LoadOrCreateSettings(commands));
    EXPECT_EQ(commands[MotionCommand::RaPlus], c.targetExists ? "X" : "R");
    EXPECT_EQ(LinkSettings::portName, c.targetExists ? "COM3" : "COM1");

    LinkSettings::portName = "COM4";
    ASSERT_TRUE(CanSaveSettings());
    ASSERT_TRUE(SaveSettings(commands));
    EXPECT_TRUE(fs::is_symlink(kSettingsFileName));
    EXPECT_EQ(ReadFile().substr(16), "COM4\0"s);
    std::vector<std::string> besideTarget;
    for (const auto& entry : fs::directory_iterator(m_dir / "elsewhere"))
        besideTarget.push_back(entry.path().filename().string());
    EXPECT_EQ(besideTarget, std::vector<std::string>{"real.inf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsLinkTest,
                         ::testing::Values(LinkCase{"Relative", false, true}, LinkCase{"Absolute", true, true},
                                           LinkCase{"DanglingOnFirstRun", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A process that has ended, reaped, so that its id names no process.
pid_t EndedProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Temporary files of saves killed midway are removed at the next save; those of a
// process that still runs, and files that only look alike, stay.
TEST_F(SettingsFileTest, SaveRemovesTemporaryFilesOfEndedProcesses)
{
    const std::string prefix = std::string(kSettingsFileName) + ".tmp-";
    const std::string ended = prefix + std::to_string(EndedProcessId());
    const std::string running = prefix + std::to_string(getppid());
    const std::string notAnId = prefix + "12ab";
    for (const std::string& name : {ended, running, notAnId})
        std::ofstream(name, std::ios::binary) << "left";
    LinkSettings::portName = "COM1";
    ASSERT_TRUE(SaveSettings(DefaultSettings().commands));
    std::vector<std::string> entries = Entries();
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> expected{kSettingsFileName, running, notAnId};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
}
#endif

} // namespace
