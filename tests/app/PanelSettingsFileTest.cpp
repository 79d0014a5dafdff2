// What the panel does with the settings file as people leave it: cut short, with an
// empty STOP, linked elsewhere, write-protected, a pipe in its place, or with the
// temporary files of a killed save beside it. The status log says at start-up what was
// found; the exit box stays the only word at exit.
#include "guiding/ui/GuideGraphWnd.h"
#include "tests/support/PanelFixture.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const QString kGreeting = QStringLiteral("통신상태창입니다.");
const QString kDamaged = QStringLiteral("\r\nveskora.inf 파일이 손상되어 기본값을 사용합니다.");
const QString kEmptyStop = QStringLiteral("\r\nveskora.inf 파일의 STOP 명령이 비어 있어 S를 사용합니다.");
const QString kCannotSave = QStringLiteral("\r\nveskora.inf 파일을 쓸 수 없어 종료할 때 설정이 저장되지 않습니다.");
const std::string kNotSavedBox = "설정을 저장하지 못했습니다. 작업 폴더에 veskora.inf 파일을 쓸 수 없습니다.";

const std::string kDefaultFile = "R\0D\0U\0L\0S\0" "09600\0" "COM1\0"s;
// Not the defaults anywhere: RA+ "X", RA- empty, 19200 baud, COM3.
const std::string kStored = "X\0\0\0U\0L\0S\0" "19200\0" "COM3\0"s;

// What one run of the panel showed: the log and the commands once it had started, and
// the boxes of its exit.
struct PanelRun {
    INT_PTR result = 0;
    QString statusAtStart;
    MotionCommandSet commands;
    std::vector<MessageBoxRequest> exitBoxes;
};

class PanelSettingsFileTest : public PanelFixture {
protected:
    PanelRun StartAndLeave(const std::function<void()>& whileRunning = {})
    {
        PanelRun run;
        run.result = RunPanelModal([&] {
            run.statusAtStart = StatusText();
            run.commands = Panel().Commands();
            if (whileRunning)
                whileRunning();
            m_boxes.Clear();
            QTest::keyClick(Window(), Qt::Key_Escape);
        });
        run.exitBoxes = m_boxes.Boxes();
        return run;
    }

    static void ExpectNotSavedBox(const PanelRun& run)
    {
        ASSERT_EQ(run.exitBoxes.size(), 1u);
        EXPECT_EQ(run.exitBoxes[0].text, kNotSavedBox);
        EXPECT_TRUE(run.exitBoxes[0].type & MB_ICONERROR);
    }
};

// ---- a file cut short, or with an empty STOP ----

struct ContentCase {
    const char* name;
    std::string file;
    QString statusLine;          // what the log says after its greeting
    MotionCommandSet commands;   // loaded
    std::string savedAtExit;

    friend void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }
};

MotionCommandSet Commands(const char* raPlus, const char* raMinus, const char* stop)
{
    MotionCommandSet commands = DefaultSettings().commands;
    commands[MotionCommand::RaPlus] = raPlus;
    commands[MotionCommand::RaMinus] = raMinus;
    commands[MotionCommand::Stop] = stop;
    return commands;
}

class PanelFileContentTest : public PanelSettingsFileTest,
                             public ::testing::WithParamInterface<ContentCase> {};

TEST_P(PanelFileContentTest, LogSaysWhatWasRepairedAndExitWritesAWholeFile)
{
    const ContentCase& c = GetParam();
    WriteSettingsFile(c.file);
    const PanelRun run = StartAndLeave();
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(run.statusAtStart.toStdString(), (kGreeting + c.statusLine).toStdString());
    EXPECT_EQ(run.commands.strings, c.commands.strings);
    EXPECT_TRUE(run.exitBoxes.empty()) << BoxTexts();
    EXPECT_EQ(ReadSettingsFile(), c.savedAtExit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelFileContentTest,
    ::testing::Values(
        ContentCase{"Empty", "", kDamaged, DefaultSettings().commands, kDefaultFile},
        ContentCase{"CutInsideRaMinus", "X\0Y"s, kDamaged, Commands("X", "D", "S"),
                    "X\0D\0U\0L\0S\0" "09600\0" "COM1\0"s},
        // A full disk cut the port name: the whole fields stay, empty RA- and 19200 included.
        ContentCase{"CutInsidePort", kStored.substr(0, 19), kDamaged, Commands("X", "", "S"),
                    "X\0\0\0U\0L\0S\0" "19200\0" "COM1\0"s},
        ContentCase{"WholeWithEmptyStop", "R\0D\0U\0L\0\0\0" "09600\0" "COM1\0"s, kEmptyStop,
                    DefaultSettings().commands, kDefaultFile},
        ContentCase{"WholeWithEmptyMotionCommand", kStored, QString(), Commands("X", "", "S"), kStored}),
    [](const auto& info) { return std::string(info.param.name); });

// The panel loaded "S" for the empty STOP: releasing RA+ stops the motor.
TEST_F(PanelSettingsFileTest, EmptyStopInTheFile_ReleaseSendsS)
{
    WriteSettingsFile("R\0D\0U\0L\0\0\0" "09600\0" "COM1\0"s);
    StartPanel();
    Connect();
    Click(IDC_RA_PLUS);  // Slew: the press sends, the release latches
    Click(IDC_RA_PLUS);  // the next release stops
    EXPECT_EQ(WireBytes(), "RS");
    EXPECT_TRUE(StatusText().endsWith(QStringLiteral("\r\n버튼을 떼었습니다.")));
}

// ---- a file the save may not replace ----

TEST_F(PanelSettingsFileTest, WriteProtectedFile_LoadedKeptAndSaidAtStartAndExit)
{
    WriteSettingsFile(kStored);
    fs::permissions(kSettingsFileName, fs::perms(0444));
    const PanelRun run = StartAndLeave([] { LinkSettings::baudRate = 1200; });
    EXPECT_EQ(run.statusAtStart.toStdString(), (kGreeting + kCannotSave).toStdString());
    EXPECT_EQ(run.commands.strings, Commands("X", "", "S").strings);
    ExpectNotSavedBox(run);
    EXPECT_EQ(ReadSettingsFile(), kStored);
    EXPECT_EQ(fs::status(kSettingsFileName).permissions(), fs::perms(0444));
}

// Releases a start-up that waits on a pipe for a writer: after 5 s without word that
// the panel started, it opens the pipe's writing end once, which the waiting open takes
// as its writer and then reads as empty. So a panel that waits fails the test instead of
// hanging it.
class CPipeRelease {
public:
    explicit CPipeRelease(std::string path) : m_thread([this, path = std::move(path)] { Watch(path); }) {}
    ~CPipeRelease()
    {
        Started();
        m_thread.join();
    }
    CPipeRelease(const CPipeRelease&) = delete;
    CPipeRelease& operator=(const CPipeRelease&) = delete;

    void Started()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_started = true;
        }
        m_startedChanged.notify_all();
    }
    bool Released() const { return m_released; }

private:
    void Watch(const std::string& path)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_startedChanged.wait_for(lock, std::chrono::seconds(5), [this] { return m_started; }))
            return;
        // Succeeds only while a reader has the pipe open, that is while the start-up waits.
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            m_released = true;
            close(fd);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_startedChanged;
    bool m_started = false;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

TEST_F(PanelSettingsFileTest, PipeInPlaceOfFile_StartsAtOnceWithDefaultsAndKeepsIt)
{
    ASSERT_EQ(mkfifo(kSettingsFileName, 0644), 0);
    CPipeRelease release(kSettingsFileName);
    const PanelRun run = StartAndLeave([&] { release.Started(); });
    EXPECT_FALSE(release.Released()) << "the start-up waited on the pipe";
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(run.statusAtStart.toStdString(), (kGreeting + kCannotSave).toStdString());
    EXPECT_EQ(run.commands.strings, DefaultSettings().commands.strings);
    EXPECT_EQ(LinkSettings::portName, "COM1");
    ExpectNotSavedBox(run);
    EXPECT_TRUE(fs::is_fifo(kSettingsFileName));
}

// veskora.ini is a FIFO: QSettings would wait on it, so it is passed by: the defaults,
// one line that says what it is, and the FIFO left as it is.
TEST_F(PanelSettingsFileTest, PipeInPlaceOfSideFile_StartsAtOnceWithDefaultsAndOneLine)
{
    WriteSettingsFile(kStored);
    ASSERT_EQ(mkfifo("veskora.ini", 0644), 0);
    CPipeRelease release("veskora.ini");
    const PanelRun run = StartAndLeave([&] { release.Started(); });
    EXPECT_FALSE(release.Released()) << "the start-up waited on the pipe";
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(run.statusAtStart.toStdString(),
              (kGreeting + QStringLiteral("\r\nveskora.ini이(가) 일반 파일이 아니어서(a FIFO) 읽지도 쓰지도 않고 "
                                          "기본값을 씁니다."))
                  .toStdString());
    EXPECT_TRUE(run.exitBoxes.empty()) << BoxTexts();
    EXPECT_TRUE(fs::is_fifo("veskora.ini"));
}

// With veskora.ini a pipe, what the panel keeps there as it runs (a window's place, the
// directions, the tracking settings and rates) is passed by: nothing waits on the pipe.
TEST_F(PanelSettingsFileTest, PipeInPlaceOfSideFile_NothingKeptThereWaits)
{
    WriteSettingsFile(kStored);
    ASSERT_EQ(mkfifo("veskora.ini", 0644), 0);
    CPipeRelease release("veskora.ini");
    StartAndLeave([&] {
        Panel().ShowGuideGraph();
        ASSERT_NE(Panel().GuideGraph(), nullptr);
        Panel().GuideGraph()->close();
        Panel().SetDirections(GuidingDirections{});
        Panel().SetTrackingSettings(GuidingSettings{});
        Panel().SetGuideRates(GuideRates{10.0, 10.0});
        release.Started();
    });
    EXPECT_FALSE(release.Released()) << "the panel waited on the pipe";
    EXPECT_TRUE(fs::is_fifo("veskora.ini"));
}

// ---- a linked file ----

// veskora.inf links to a file in another folder: the panel reads that file, and its
// exit replaces that file there; the link stays a link.
TEST_F(PanelSettingsFileTest, LinkedFile_ExitSavesBesideTheLinksTarget)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const fs::path target = fs::path(elsewhere.path().toStdString()) / "shared.inf";
    std::ofstream(target, std::ios::binary) << kStored;
    fs::create_symlink(target, kSettingsFileName);

    const PanelRun run = StartAndLeave([] { LinkSettings::baudRate = 1200; });
    EXPECT_EQ(run.statusAtStart.toStdString(), kGreeting.toStdString());
    EXPECT_EQ(run.commands.strings, Commands("X", "", "S").strings);
    EXPECT_TRUE(run.exitBoxes.empty()) << BoxTexts();
    EXPECT_TRUE(fs::is_symlink(kSettingsFileName));
    EXPECT_EQ(fs::read_symlink(kSettingsFileName), target);
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "X\0\0\0U\0L\0S\0" "01200\0" "COM3\0"s);
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), "shared.inf");
}

// ---- temporary files of a save that was killed ----

TEST_F(PanelSettingsFileTest, ExitRemovesTemporaryFilesOfKilledSaves)
{
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    WriteSettingsFile(kStored);
    const std::string left = std::string(kSettingsFileName) + ".tmp-" + std::to_string(ended);
    std::ofstream(left, std::ios::binary) << kStored.substr(0, 7);

    StartAndLeave();
    EXPECT_EQ(ReadSettingsFile(), kStored);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), kSettingsFileName);
}

}  // namespace
