// The control panel's start and end: what it shows when it opens, the settings file it
// writes on every way out, the About box from both places, and the webcam view's start
// before the panel is published.
#include "app/GuideMonitor.h"
#include "guiding/ui/GuideGraphWnd.h"
#include "resources/Resource.h"
#include "tests/support/PanelFixture.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

using namespace std::string_literals;

const std::string kDefaultFile =
    "\x52\x00\x44\x00\x55\x00\x4C\x00\x53\x00\x30\x39\x36\x30\x30\x00\x43\x4F\x4D\x31\x00"s;

using PanelStartTest = PanelFixture;

bool IsChecked(QWidget* radio) { return static_cast<QAbstractButton*>(radio)->isChecked(); }

TEST_F(PanelStartTest, AfterStart_LogGreetsReadoutsEmptySlewChosen)
{
    StartPanel();
    EXPECT_EQ(StatusText(), QStringLiteral("통신상태창입니다."));
    EXPECT_EQ(ControlTextOf(IDC_STATUS), QStringLiteral("통신상태창입니다."));
    EXPECT_EQ(ControlTextOf(IDC_RA_TEXT), QString());
    EXPECT_EQ(ControlTextOf(IDC_DEC_TEXT), QString());
    EXPECT_EQ(ControlTextOf(IDC_TRACK_SHIFT), QString());
    EXPECT_TRUE(IsChecked(Control(IDC_SLEW)));
    EXPECT_FALSE(IsChecked(Control(IDC_MOUSE)));
    EXPECT_EQ(Panel().ControlMode(), 0);
    EXPECT_EQ(Panel().SlewLatch(), 0);
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_FALSE(ReadoutTimerRunning());
    // A first start creates the file with the defaults.
    EXPECT_EQ(ReadSettingsFile(), kDefaultFile);
}

// ---- every way out writes the settings first ----

enum class Exit { EscapeKey, CloseBox, ExitButton };

class PanelExitTest : public PanelFixture, public ::testing::WithParamInterface<Exit> {
protected:
    void Leave()
    {
        switch (GetParam()) {
        case Exit::EscapeKey:
            QTest::keyClick(Window(), Qt::Key_Escape);
            break;
        case Exit::CloseBox:
            Window()->close();
            break;
        case Exit::ExitButton:
            Click(IDCANCEL);
            break;
        }
    }
};

TEST_P(PanelExitTest, EndsThePanelAfterWritingTheDefaults)
{
    ASSERT_FALSE(std::filesystem::exists(kSettingsFileName));
    const INT_PTR result = RunPanelModal([this] {
        // Gone, so that only the exit can have written it.
        std::filesystem::remove(kSettingsFileName);
        Leave();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(ReadSettingsFile(), kDefaultFile);
}

// Commands "X", "" and "ABC": the file keeps what its 2-byte fields hold, and writes
// back zeros behind an early NUL.
TEST_P(PanelExitTest, KeepsWhatTheFileHeldAsTheFormatKeepsIt)
{
    WriteSettingsFile("\x58\x00\x00\x51\x41\x42\x4C\x00\x53\x00"
                      "19200\x00"
                      "COM3\x00"s);
    const INT_PTR result = RunPanelModal([this] { Leave(); });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(ReadSettingsFile(), "\x58\x00\x00\x00\x41\x42\x4C\x00\x53\x00"
                                  "19200\x00"
                                  "COM3\x00"s);
    EXPECT_EQ(Panel().Commands()[MotionCommand::RaPlus], "X");
    EXPECT_EQ(Panel().Commands()[MotionCommand::RaMinus], "");
    EXPECT_EQ(Panel().Commands()[MotionCommand::DecPlus], "AB");
    EXPECT_EQ(LinkSettings::baudRate, 19200);
    EXPECT_EQ(LinkSettings::portName, "COM3");
}

std::string ExitName(const ::testing::TestParamInfo<Exit>& info)
{
    switch (info.param) {
    case Exit::EscapeKey:
        return "EscapeKey";
    case Exit::CloseBox:
        return "CloseBox";
    case Exit::ExitButton:
        return "ExitButton";
    }
    return "";
}

INSTANTIATE_TEST_SUITE_P(Ways, PanelExitTest,
                         ::testing::Values(Exit::EscapeKey, Exit::CloseBox, Exit::ExitButton),
                         ExitName);

// ---- a working directory where the settings cannot be saved ----

struct UnwritableCase {
    const char* name;
    bool needsNonRoot;
    std::function<void()> before;  // before the panel starts
    std::function<void()> atExit;  // just before the exit key; undone after it
    std::function<void()> undo;

    friend void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }
};

class UnwritableSettingsTest : public PanelFixture,
                               public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableSettingsTest, ExitStillEndsThePanelAndTellsTheOperator)
{
    const UnwritableCase& c = GetParam();
    if (c.needsNonRoot && geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only directory; the other cases cover it";
    c.before();
    const INT_PTR result = RunPanelModal([&] {
        m_boxes.Clear();
        c.atExit();
        QTest::keyClick(Window(), Qt::Key_Escape);
        c.undo();
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << BoxTexts();
    const MessageBoxRequest& box = m_boxes.Boxes()[0];
    EXPECT_NE(box.text.find("veskora.inf"), std::string::npos) << box.text;
    EXPECT_TRUE(box.type & MB_ICONERROR);
    EXPECT_EQ(box.caption, ProgramTitle());
}

void LimitFileSize(rlim_t bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableSettingsTest,
    ::testing::Values(
        UnwritableCase{"DirectoryInPlaceOfFile", false,
                       [] { std::filesystem::create_directory(kSettingsFileName); }, [] {}, [] {}},
        // A full disk: nothing more can be written while the panel exits.
        UnwritableCase{"NoRoomLeft", false, [] {},
                       [] {
                           std::signal(SIGXFSZ, SIG_IGN);
                           LimitFileSize(0);
                       },
                       [] {
                           LimitFileSize(RLIM_INFINITY);
                           std::signal(SIGXFSZ, SIG_DFL);
                       }},
        UnwritableCase{"ReadOnlyDirectory", true, [] {},
                       [] {
                           std::filesystem::permissions(".", std::filesystem::perms::owner_read |
                                                                 std::filesystem::perms::owner_exec);
                       },
                       [] {
                           std::filesystem::permissions(".", std::filesystem::perms::owner_all);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the About box, from the menu and from the button ----

// Plays the operator while a menu or modal box is open: picks the About item from the
// panel's menu, reads the About box and closes it with "확인".
class AboutOperator {
public:
    AboutOperator()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(0);
    }

    QStringList m_aboutLines;  // the About box's texts, once it was open
    int m_aboutBoxes = 0;

private:
    void Look()
    {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Veskora 정보(&A)...")) {
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                    return;
                }
            }
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->windowTitle() != QStringLiteral("Veskora 정보"))
            return;
        ++m_aboutBoxes;
        for (const QLabel* label : modal->findChildren<QLabel*>())
            m_aboutLines << label->text();
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            if (button->text() == QStringLiteral("확인"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    QTimer m_timer;
};

TEST_F(PanelStartTest, SystemMenuEndsWithSeparatorAndAboutItem)
{
    StartPanel();
    CMenu* menu = Panel().GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    const auto& items = menu->Items();
    ASSERT_GE(items.size(), 2u);
    EXPECT_TRUE(items[items.size() - 2].flags & MF_SEPARATOR);
    EXPECT_EQ(items.back().id, 16u);
    EXPECT_EQ(items.back().text, QStringLiteral("Veskora 정보(&A)..."));
}

// Ours first, "방향 보정" at the top, where the desktop tests reach it with one step
// down; the window's own "닫기" after them, away from it.
TEST_F(PanelStartTest, SystemMenuHoldsOurItemsInOrder)
{
    StartPanel();
    const auto& items = Panel().GetSystemMenu(FALSE)->Items();
    const std::vector<std::pair<UINT_PTR, QString>> expected = {
        {IDM_CALIBRATE, QStringLiteral("방향 보정")},
        {IDM_TRACKSETTINGS, QStringLiteral("추적 설정")},
        {IDM_GUIDEGRAPH, QStringLiteral("추적 그래프")},
        {IDM_RECORD, QStringLiteral("녹화")},
        {IDM_HISTORY, QStringLiteral("이벤트 기록")},
        {IDM_MOUNTSETTINGS, QStringLiteral("장치 설정")},
        {SC_CLOSE, QStringLiteral("닫기")},
        {0, QString()},
        {IDM_ABOUTBOX, QStringLiteral("Veskora 정보(&A)...")}};
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, expected[i].first) << i;
        EXPECT_EQ(items[i].text, expected[i].second) << i;
        EXPECT_EQ((items[i].flags & MF_SEPARATOR) != 0, expected[i].first == 0) << i;
    }
}

TEST_F(PanelStartTest, AboutItemOfTheMenu_ShowsAboutBox)
{
    StartPanel();
    AboutOperator operatorAtDesk;
    const QPoint at = Background();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, Window()->mapToGlobal(at));
    QApplication::sendEvent(Window(), &rightClick);

    EXPECT_EQ(operatorAtDesk.m_aboutBoxes, 1);
    EXPECT_TRUE(operatorAtDesk.m_aboutLines.contains(QStringLiteral("Veskora 버전 1.5")));
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
}

// "추적 그래프" sits in the same menu, ahead of the About item, and opens the graph
// beside the panel without a modal box.
TEST_F(PanelStartTest, GuideGraphItemOfTheMenu_OpensTheGraph)
{
    StartPanel();
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("추적 그래프"))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        }
    });
    picker.start(0);
    const QPoint at = Background();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, Window()->mapToGlobal(at));
    QApplication::sendEvent(Window(), &rightClick);

    QWidget* graph = Panel().GuideGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->isVisible());
    EXPECT_EQ(graph->windowTitle(), QStringLiteral("추적 그래프"));
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
}

// "녹화" follows "추적 그래프". Chosen, it starts a time-stamped recording in the log
// folder and reads "녹화 중지"; chosen again, it ends it, and the status log says where
// the file went and what it holds.
TEST_F(PanelStartTest, RecordItemOfTheMenu_StartsAndEndsARecordingInTheLogFolder)
{
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    m_options.logFolder = logs.path();
    StartPanel();
    const auto& items = Panel().GetSystemMenu(FALSE)->Items();
    ASSERT_GE(items.size(), 7u);
    EXPECT_EQ(items[items.size() - 7].text, QStringLiteral("추적 그래프"));
    EXPECT_EQ(items[items.size() - 6].text, QStringLiteral("녹화"));
    EXPECT_EQ(items[items.size() - 6].id, static_cast<UINT_PTR>(IDM_RECORD));

    auto chooseRecord = [this](const QString& text) {
        QTimer picker;
        QObject::connect(&picker, &QTimer::timeout, [text] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                if (action->text() == text)
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            }
        });
        picker.start(0);
        const QPoint at = Background();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, Window()->mapToGlobal(at));
        QApplication::sendEvent(Window(), &rightClick);
    };

    chooseRecord(QStringLiteral("녹화"));
    ASSERT_TRUE(Panel().IsRecording()) << StatusText().toStdString();
    const QStringList files = QDir(logs.path()).entryList({QStringLiteral("Veskora_Recording_*.ser")});
    ASSERT_EQ(files.size(), 1);
    const QString path = QDir::toNativeSeparators(QDir(logs.path()).filePath(files[0]));
    EXPECT_TRUE(StatusText().endsWith(QStringLiteral("\r\n녹화를 시작합니다: ") + path)) << StatusText().toStdString();

    chooseRecord(QStringLiteral("녹화 중지"));
    EXPECT_FALSE(Panel().IsRecording());
    EXPECT_TRUE(StatusText().endsWith(QStringLiteral("\r\n녹화를 마쳤습니다: %1, 0프레임, 버린 프레임 0").arg(path)))
        << StatusText().toStdString();
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
}

// The disk fills after two and a half frames: the frames keep coming to the view, and the
// line at the end counts what the file holds, what was dropped, and why.
TEST_F(PanelStartTest, RecordingOntoAFullDisk_EndsWithTheDroppedFramesAndTheReason)
{
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    StartPanel();
    const QString path = QDir(logs.path()).filePath(QStringLiteral("full.ser"));
    ASSERT_TRUE(Panel().StartRecording(path));
    std::vector<BYTE> pixels(320 * 240 * 3, 90);
    VIDEOHDR frame{};
    frame.lpData = pixels.data();
    frame.dwBufferLength = frame.dwBytesUsed = static_cast<DWORD>(pixels.size());
    std::signal(SIGXFSZ, SIG_IGN);
    LimitFileSize(178 + pixels.size() * 5 / 2);
    for (DWORD n = 0; n < 6; ++n) {
        frame.dwTimeCaptured = 66 * n;
        Panel().OnFrameArrived(frame);
    }
    Panel().StopRecording();
    LimitFileSize(RLIM_INFINITY);
    std::signal(SIGXFSZ, SIG_DFL);

    const QString line = QStringLiteral("\r\n녹화를 마쳤습니다: %1, 2프레임, 버린 프레임 4 (쓰기 오류: ")
                             .arg(QDir::toNativeSeparators(path));
    EXPECT_TRUE(StatusText().contains(line)) << StatusText().toStdString();
    EXPECT_EQ(QFileInfo(path).size(), qint64(178 + pixels.size() * 2));
}

TEST_F(PanelStartTest, ProgramInfoButton_ShowsAboutBox)
{
    StartPanel();
    AboutOperator operatorAtDesk;
    Click(IDC_PROGRAM_INFO);

    EXPECT_EQ(operatorAtDesk.m_aboutBoxes, 1);
    EXPECT_TRUE(operatorAtDesk.m_aboutLines.contains(QStringLiteral("Veskora 버전 1.5")));
    EXPECT_EQ(StatusText(), QStringLiteral("통신상태창입니다."));
}

// ---- start-up order ----

TEST_F(PanelStartTest, WebcamViewStartsBeforeThePanelIsPublished)
{
    bool driverAsked = false;
    CVeskoraDlg* panelSeen = reinterpret_cast<CVeskoraDlg*>(1);
    m_captureFactory = [&](int index) -> std::unique_ptr<CCaptureDriver> {
        EXPECT_EQ(index, 0);
        driverAsked = true;
        panelSeen = g_pMainDlg;
        return nullptr;
    };
    StartPanel();
    EXPECT_TRUE(driverAsked);
    EXPECT_EQ(panelSeen, nullptr);
    EXPECT_EQ(g_pMainDlg, &Panel());
    ASSERT_NE(g_pWebCam, nullptr);
    EXPECT_TRUE(g_pWebCam->GetWidget()->isVisible());
    // No camera is not a reason to stop.
    ASSERT_EQ(m_startupBoxes.size(), 1u);
    EXPECT_EQ(m_startupBoxes[0].text, "웹캠 연결실패");
}

// ---- the minimised icon ----

struct IconCase {
    int clientWidth, clientHeight, iconWidth, iconHeight;
    LONG x, y;
};

class MinimizedIconTest : public ::testing::TestWithParam<IconCase> {};

TEST_P(MinimizedIconTest, IconIsCentredRoundingHalvesUp)
{
    const IconCase& c = GetParam();
    const POINT at = MinimizedIconPosition(c.clientWidth, c.clientHeight, c.iconWidth, c.iconHeight);
    EXPECT_EQ(at.x, c.x);
    EXPECT_EQ(at.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Cases, MinimizedIconTest,
                         ::testing::Values(IconCase{36, 36, 32, 32, 2, 2},
                                           IconCase{37, 35, 32, 32, 3, 2},
                                           IconCase{32, 32, 32, 32, 0, 0}));

}  // namespace
