// The program is killed outright (SIGKILL: no handler, no clean-up) at random moments
// while it saves its settings: veskora.inf is always a whole file, the one from before
// or the new one, and the next save still works whatever the killed ones left behind.
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 200;

StoredSettings Variant(const char* raPlus, int baudRate, const char* port)
{
    StoredSettings settings = DefaultSettings();
    settings.commands[MotionCommand::RaPlus] = raPlus;
    settings.baudRate = baudRate;
    settings.portName = port;
    return settings;
}

bool Save(const StoredSettings& settings)
{
    LinkSettings::portName = settings.portName;
    LinkSettings::baudRate = settings.baudRate;
    return SaveSettings(settings.commands);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A child that saves in a loop; killed and reaped when it goes, so that no saving loop
// outlives a check that failed half-way.
class CSavingChild {
public:
    explicit CSavingChild(pid_t pid) : m_pid(pid) {}
    ~CSavingChild() { Kill(); }
    CSavingChild(const CSavingChild&) = delete;
    CSavingChild& operator=(const CSavingChild&) = delete;

    // The wait status of the killed child.
    int Kill()
    {
        int status = 0;
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid;
};

class Fault : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = (fs::path(tmp && *tmp ? tmp : "/tmp") / "veskora-kill-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        m_dir = name;
        m_previous = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override
    {
        fs::current_path(m_previous);
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
    fs::path m_previous;
};

TEST_F(Fault, KillDuringSave)
{
    const StoredSettings first = Variant("X", 19200, "COM3");
    const StoredSettings second = Variant("Y", 1200, "COM2");
    const std::string firstBytes = EncodeSettings(first);
    const std::string secondBytes = EncodeSettings(second);
    ASSERT_EQ(firstBytes.size(), kSettingsFileSize);
    ASSERT_EQ(secondBytes.size(), kSettingsFileSize);

    // How long a save takes here (it waits for the disk), so that the kills fall at
    // every point of the first few saves of each child.
    const Clock::time_point timing = Clock::now();
    constexpr int kTimedSaves = 20;
    for (int i = 0; i < kTimedSaves; ++i)
        ASSERT_TRUE(Save(i % 2 ? second : first));
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - timing) / kTimedSaves;
    const long longest = std::max<long>(300, 3 * saveTime.count());

    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> delay(0, longest);
    int sawFirst = 0;
    int sawSecond = 0;
    for (int round = 0; round < kKills; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the other contents first, then alternates, until it is killed.
            close(ready[0]);
            const char go = 1;
            if (write(ready[1], &go, 1) != 1)
                _exit(2);
            for (int i = 0;; ++i)
                Save(i % 2 ? first : second);
        }
        CSavingChild saving(child);
        close(ready[1]);
        char go = 0;
        const bool started = read(ready[0], &go, 1) == 1;
        close(ready[0]);
        ASSERT_TRUE(started);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        const int status = saving.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself";

        const std::string bytes = ReadFile(kSettingsFileName);
        ASSERT_EQ(bytes.size(), kSettingsFileSize) << "after kill " << round;
        ASSERT_TRUE(bytes == firstBytes || bytes == secondBytes) << "after kill " << round;
        (bytes == firstBytes ? sawFirst : sawSecond)++;
        // The next child starts from the first contents again.
        if (bytes != firstBytes) {
            ASSERT_TRUE(Save(first));
        }
    }
    RecordProperty("save_microseconds", static_cast<int>(saveTime.count()));
    RecordProperty("killed_before_the_new_file", sawFirst);
    RecordProperty("killed_after_the_new_file", sawSecond);
    // Both outcomes happened, so the kills did fall before and after the replacement.
    EXPECT_GT(sawFirst, 0);
    EXPECT_GT(sawSecond, 0);

    // Whatever temporary files the killed saves left, one of them even under this
    // process's own name, the next save writes exactly the new file, reads back, and
    // leaves no temporary file behind: the killed processes are gone.
    std::ofstream(std::string(kSettingsFileName) + ".tmp-" + std::to_string(getpid()), std::ios::binary)
        << std::string(100, '\x7f');
    const StoredSettings third = Variant("Z", 4800, "COM4");
    ASSERT_TRUE(Save(third));
    EXPECT_EQ(ReadFile(kSettingsFileName), EncodeSettings(third));
    MotionCommandSet commands;
    ASSERT_TRUE(LoadOrCreateSettings(commands));
    EXPECT_EQ((StoredSettings{commands, LinkSettings::portName, LinkSettings::baudRate}), third);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_dir))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{kSettingsFileName});
}

}  // namespace
