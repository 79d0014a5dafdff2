// The windows and lines around the panel, on the real panel against a pseudo-terminal
// box: what the panel writes stays in the event history after a box reply has rewritten
// the status log, boxes are kept too; the state line and the camera notice in the webcam
// view; the STOP key in a settings window and in a box a task waits on; the graph's STOP
// button and Escape in the panel's own windows; the recording item's check and count; the
// graph's kept place.
#include "app/EventHistory.h"
#include "app/EventHistoryWnd.h"
#include "app/GuideMonitor.h"
#include "app/StateLine.h"
#include "guiding/ui/GuideGraphWnd.h"
#include "settings/SideSettings.h"
#include "tests/support/PanelFixture.h"
#include "tracking/Tracker.h"
#include "tracking/TrackingStore.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <vector>

namespace {

class OperatorWindowsTest : public PanelFixture {
protected:
    // The panel, with the events of its start (the missing camera's box) set aside.
    void Start()
    {
        StartPanel();
        m_startEvents = static_cast<qsizetype>(Panel().EventHistory()->Entries().size());
    }
    QStringList EventsSinceStart()
    {
        QStringList texts;
        for (const EventEntry& entry : Panel().EventHistory()->Entries())
            texts << entry.text;
        return texts.mid(m_startEvents);
    }
    QString EventsFile()
    {
        QFile file(Panel().EventHistory()->FilePath(QDate::currentDate()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Tracking in phase 4 with a correction in force, as after a tracked frame.
    static void TrackingWithCorrection()
    {
        g_trackingStore.trackingPhase = 4;
        g_trackingStore.trackingEnabled = 1;
        g_trackerState.lastCommand = MotionCommand::DecMinus;
    }

    static void PressKeyIn(QWidget* window, Qt::Key key)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* focused = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(focused, key);
    }

    qsizetype m_startEvents = 0;
};

}  // namespace

// The connect line and the box's reply: the reply replaces the status log, the connect
// line stays in the history and in the day's events file; the reply itself is the box's,
// not the panel's, and is kept nowhere.
TEST_F(OperatorWindowsTest, PanelsLinesOutliveTheBoxReplyInTheHistoryAndTheFile)
{
    Start();
    Connect();
    ASSERT_TRUE(Box().WriteMaster("ok\r"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return StatusText() == QStringLiteral("ok\r\n"); }, kWaitMs));
    Click(IDC_DISCONNECT);

    const QStringList expected = {QStringLiteral("9600COM1로 연결되었습니다."), QStringLiteral("연결이 끊겼습니다.")};
    EXPECT_EQ(EventsSinceStart(), expected);
    const QString file = EventsFile();
    for (const QString& line : expected)
        EXPECT_TRUE(file.contains(QStringLiteral("  ") + line + QLatin1Char('\n'))) << file.toStdString();
    EXPECT_FALSE(file.contains(QStringLiteral("ok"))) << file.toStdString();
}

TEST_F(OperatorWindowsTest, BoxTextsAreKeptWithTheLines)
{
    Start();
    Panel().StartCalibration();  // without a link: refused in a box
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(EventsSinceStart(), QStringList{QString::fromStdString(m_boxes.Boxes()[0].text)});
}

// The history window shows what came before it opened and follows what comes after.
TEST_F(OperatorWindowsTest, HistoryWindowFollowsTheEvents)
{
    Start();
    Click(IDC_DISCONNECT);  // "먼저 연결하십시오."
    Panel().ShowEventHistory();
    CEventHistoryWnd* window = Panel().EventHistoryWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Text().endsWith(QStringLiteral("  먼저 연결하십시오."))) << window->Text().toStdString();
    Connect();
    EXPECT_TRUE(window->Text().endsWith(QStringLiteral("  9600COM1로 연결되었습니다."))) << window->Text().toStdString();
}

TEST_F(OperatorWindowsTest, StateLineSitsUnderThePictureAndOpensTheHistory)
{
    Start();
    CStateLine* line = Panel().StateLine();
    ASSERT_NE(line, nullptr);
    QWidget* view = g_pWebCam->GetWidget();
    EXPECT_EQ(line->parentWidget(), view);
    EXPECT_EQ(line->geometry(), QRect(0, kFrameHeight, view->width(), view->height() - kFrameHeight));
    EXPECT_TRUE(line->FullText().startsWith(QStringLiteral("연결 안 됨 · 추적 꺼짐"))) << line->FullText().toStdString();

    Connect();
    line->Refresh();
    EXPECT_TRUE(line->FullText().startsWith(QStringLiteral("COM1 연결 · 추적 꺼짐 · "))) << line->FullText().toStdString();
    EXPECT_TRUE(line->FullText().endsWith(QStringLiteral(" 9600COM1로 연결되었습니다."))) << line->FullText().toStdString();

    QTest::mouseClick(line, Qt::LeftButton);
    ASSERT_NE(Panel().EventHistoryWindow(), nullptr);
    EXPECT_TRUE(Panel().EventHistoryWindow()->isVisible());
}

// The fixture has no camera: the picture area says so, and the limb clicks still reach
// the view beneath the notice.
TEST_F(OperatorWindowsTest, WithoutACameraThePictureAreaSaysWhereToChooseOne)
{
    Start();
    QLabel* notice = Panel().CameraNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->geometry(), QRect(0, 0, kFrameWidth, kFrameHeight));
    EXPECT_TRUE(notice->text().contains(QStringLiteral("화면설정")));
    EXPECT_TRUE(notice->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A box the limb choice or a connect still waits on: STOP goes out, and tracking, which
// that task may still change, is left as it is. Once the box is gone the key ends
// tracking as always.
TEST_F(OperatorWindowsTest, StopKeyInABoxATaskWaitsOnSendsStopOnly)
{
    Start();
    Connect();
    TrackingWithCorrection();
    m_boxes.OnShow([this](const MessageBoxRequest&) { QTest::keyClick(Window(), Qt::Key_F2); });
    Click(IDC_CONNECT);  // connected already: the box that the port cannot be opened
    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << BoxTexts();
    EXPECT_EQ(WireBytes(), "S");
    EXPECT_EQ(g_trackingStore.trackingEnabled, 1);

    m_boxes.OnShow(nullptr);
    QTest::keyClick(Window(), Qt::Key_F2);
    EXPECT_EQ(g_trackingStore.trackingEnabled, 0);
}

// A settings window open over the panel: F2 in it ends tracking as in the panel.
TEST_F(OperatorWindowsTest, StopKeyInASettingsWindowEndsTracking)
{
    Start();
    Connect();
    TrackingWithCorrection();
    bool pressed = false;
    QTimer::singleShot(0, [&pressed] {
        QWidget* settings = QApplication::activeModalWidget();
        if (!settings)
            return;
        QTest::keyClick(settings, Qt::Key_F2);
        pressed = true;
        QTest::keyClick(settings, Qt::Key_Escape);
    });
    Click(IDC_COMM_SETTING);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(WireBytes(), "S");
    EXPECT_EQ(g_trackingStore.trackingEnabled, 0);
}

TEST_F(OperatorWindowsTest, GraphsStopButtonEndsTrackingWithStop)
{
    Start();
    Connect();
    TrackingWithCorrection();
    Panel().ShowGuideGraph();
    QPushButton* stop = nullptr;
    for (QPushButton* button : Panel().GuideGraph()->findChildren<QPushButton*>()) {
        if (button->text().startsWith(QStringLiteral("STOP")))
            stop = button;
    }
    ASSERT_NE(stop, nullptr);
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(WireBytes(), "S");
    EXPECT_EQ(g_trackingStore.trackingEnabled, 0);
}

// Escape closes the window it is pressed in; the panel stays.
TEST_F(OperatorWindowsTest, EscapeClosesOnlyTheWindowItIsPressedIn)
{
    Start();
    Panel().ShowGuideGraph();
    Panel().ShowEventHistory();
    for (QWidget* window : {static_cast<QWidget*>(Panel().GuideGraph()),
                            static_cast<QWidget*>(Panel().EventHistoryWindow())}) {
        ASSERT_TRUE(window->isVisible());
        PressKeyIn(window, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
        EXPECT_TRUE(Window()->isVisible());
    }
}

// "녹화" is checked and reads "녹화 중지" while a recording runs; the state line counts
// its frames.
TEST_F(OperatorWindowsTest, RecordingItemIsCheckedAndTheStateLineCountsFrames)
{
    Start();
    auto recordItem = [this] {
        for (const CMenu::Item& item : Panel().GetSystemMenu(FALSE)->Items()) {
            if (item.id == static_cast<UINT_PTR>(IDM_RECORD))
                return item;
        }
        ADD_FAILURE() << "no recording item";
        return CMenu::Item{};
    };
    Panel().ToggleRecording();
    ASSERT_TRUE(Panel().IsRecording());
    EXPECT_EQ(recordItem().text, QStringLiteral("녹화 중지"));
    EXPECT_TRUE(recordItem().flags & MF_CHECKED);

    std::vector<BYTE> pixels(kFrameBytes, 0x40);
    for (DWORD i = 0; i < 3; ++i) {
        VIDEOHDR frame{};
        frame.lpData = pixels.data();
        frame.dwBufferLength = frame.dwBytesUsed = static_cast<DWORD>(pixels.size());
        frame.dwTimeCaptured = i * 66;
        Panel().OnFrameArrived(frame);
    }
    Panel().StateLine()->Refresh();
    EXPECT_TRUE(Panel().StateLine()->FullText().contains(QStringLiteral(" · 녹화 3"))) << Panel().StateLine()->FullText().toStdString();

    Panel().ToggleRecording();
    EXPECT_EQ(recordItem().text, QStringLiteral("녹화"));
    EXPECT_FALSE(recordItem().flags & MF_CHECKED);
}

// The place the operator gives the graph is kept when it closes. (Where it opens is shown
// under a real X server, whose screen has room beside the panel.)
TEST_F(OperatorWindowsTest, GraphKeepsThePlaceItIsGiven)
{
    Start();
    Panel().ShowGuideGraph();
    QWidget* graph = Panel().GuideGraph();
    graph->move(700, 500);
    graph->resize(500, 300);
    graph->close();
    const QSettings side(QString::fromLatin1(kSideSettingsFileName), QSettings::IniFormat);
    EXPECT_EQ(side.value(QStringLiteral("windows/graph")).toString(), QStringLiteral("700,500,500,300"));
}
