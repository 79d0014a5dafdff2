// What stays in view for the operator, as plain logic: the event history and its daily
// file, the state line's words, and where the panel's own windows open.
#include "app/EventHistory.h"
#include "app/StateLineText.h"
#include "app/WindowPlaces.h"
#include "settings/SideSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns an empty string when the file cannot be opened, so a missing file compares as empty
// text.
QString FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Two seconds before midnight, so kEvening.addSecs(5) falls on the next day: 23:59:58 plus 5 s is
// 00:00:03 on 2026-06-22.
const QDateTime kEvening(QDate(2026, 6, 21), QTime(23, 59, 58));

}  // namespace

// ---- the event history ----

TEST(EventHistoryTest, StatusLinesBecomeOneEventPerLineInMemoryAndInTheDaysFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("logs"));  // made on the first event
    CEventHistory history(folder);
    std::vector<QString> heard;
    // Collects each event's text in the order the history announces it. The collected list must
    // match the events put in memory.
    history.SetListener([&heard](const EventEntry& entry) { heard.push_back(entry.text); });

    struct Case {
        const char* text;
        std::vector<QString> events;
    };
    // Each status text becomes one event per non-empty line, without the line breaks. A lone CRLF
    // or an empty text gives no event. In the last case both LF and CRLF split lines, and the
    // empty line between them is dropped, giving three events.
    const Case cases[] = {
        {"\r\n녹화를 시작합니다: a.ser", {QStringLiteral("녹화를 시작합니다: a.ser")}},
        {"9600COM1로 연결되었습니다.", {QStringLiteral("9600COM1로 연결되었습니다.")}},
        {"\r\n", {}},
        {"", {}},
        {"first\nsecond\r\n\r\nthird", {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}},
    };
    std::vector<QString> expected;
    for (const Case& c : cases) {
        history.Add(QString::fromUtf8(c.text), kEvening);
        expected.insert(expected.end(), c.events.begin(), c.events.end());
    }
    EXPECT_EQ(heard, expected);
    // Five events in all: one, one, none, none and three.
    ASSERT_EQ(history.Entries().size(), expected.size());
    // An entry keeps the time given to Add rather than the clock's time.
    EXPECT_EQ(history.Entries().back().time, kEvening);

    // The file is named after the event's date. Each line holds the date, the time, two spaces and
    // the text.
    const QString file = FileText(QDir(folder).filePath(QStringLiteral("Veskora_Events_2026-06-21.txt")));
    EXPECT_EQ(file, QStringLiteral("2026-06-21 23:59:58  녹화를 시작합니다: a.ser\n"
                                   "2026-06-21 23:59:58  9600COM1로 연결되었습니다.\n"
                                   "2026-06-21 23:59:58  first\n"
                                   "2026-06-21 23:59:58  second\n"
                                   "2026-06-21 23:59:58  third\n"));
    // An empty failure text means every write to the file succeeded.
    EXPECT_TRUE(history.TakeFileFailure().isEmpty());
}

TEST(EventHistoryTest, PastMidnightTheNextDaysFileBeginsAndAnEarlierRunsEventsStay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The inner scope destroys this history before the next one opens the same folder. Its
        // line must still come first, so a later history appends to the day's file.
        CEventHistory earlier(dir.path());
        earlier.Add(QStringLiteral("\r\n앞선 실행"), kEvening);
    }
    CEventHistory history(dir.path());
    history.Add(QStringLiteral("\r\n자정 전"), kEvening);
    history.Add(QStringLiteral("\r\n자정 후"), kEvening.addSecs(5));
    // FilePath gives the file for one date, so each day can be read back on its own.
    EXPECT_EQ(FileText(history.FilePath(kEvening.date())),
              QStringLiteral("2026-06-21 23:59:58  앞선 실행\n2026-06-21 23:59:58  자정 전\n"));
    EXPECT_EQ(FileText(history.FilePath(kEvening.date().addDays(1))),
              QStringLiteral("2026-06-22 00:00:03  자정 후\n"));
}

// A folder that cannot be made is told once; the events stay in memory for the window.
TEST(EventHistoryTest, FileThatCannotBeWrittenIsToldOnceAndEventsAreKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file used as the parent folder, so the logs folder under it cannot be made.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CEventHistory history(QDir(blocker.fileName()).filePath(QStringLiteral("logs")));
    history.Add(QStringLiteral("\r\none"), kEvening);
    // The first failure is reported with a fixed prefix followed by the details.
    const QString failure = history.TakeFileFailure();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("이벤트 기록 파일을 쓸 수 없습니다: "))) << failure.toStdString();
    history.Add(QStringLiteral("\r\ntwo"), kEvening);
    // Once taken, the same failure is not reported again on later events.
    EXPECT_TRUE(history.TakeFileFailure().isEmpty());
    // Both events stay in memory although neither reached the file.
    EXPECT_EQ(history.Entries().size(), 2u);
}

TEST(EventHistoryTest, MemoryKeepsTheNewestEvents)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CEventHistory history(dir.path());
    // Adds three more events than memory keeps. The three oldest ("0", "1", "2") are dropped, so
    // the front entry is "3".
    for (std::size_t i = 0; i < CEventHistory::kKeptEntries + 3; ++i)
        history.Add(QString::number(i), kEvening);
    ASSERT_EQ(history.Entries().size(), CEventHistory::kKeptEntries);
    EXPECT_EQ(history.Entries().front().text, QStringLiteral("3"));
}

// ---- the state line ----

TEST(StateLineTextTest, MostImportantFirstInTheOperatorsWords)
{
    const QDateTime at(QDate(2026, 6, 21), QTime(14, 7, 30));
    struct Case {
        const char* name;
        PanelStatus status;
        QString text;
        StateTone tone;
    };
    // Every case starts from a status with port COM1 and applies its own change.
    auto with = [](auto change) {
        PanelStatus status;
        status.port = QStringLiteral("COM1");
        change(status);
        return status;
    };
    // In these cases the line shows the link, then the guiding state, then an optional last event,
    // recording or replay part, joined by " · ". A simulated mount replaces the port name. Tone is
    // Alarm for a lost limb or link, Active while guiding on an open link, and Quiet otherwise.
    // The last event shows its time as hours and minutes (14:07 from 14:07:30).
    const Case cases[] = {
        {"start", with([](PanelStatus&) {}), QStringLiteral("연결 안 됨 · 추적 꺼짐"), StateTone::Quiet},
        {"simulated, not connected", with([](PanelStatus& s) { s.simulated = true; }),
         QStringLiteral("모의 망원경 연결 안 됨 · 추적 꺼짐"), StateTone::Quiet},
        {"simulated, connected", with([](PanelStatus& s) { s.simulated = true; s.link = LinkState::Open; }),
         QStringLiteral("모의 망원경 연결 · 추적 꺼짐"), StateTone::Quiet},
        {"choosing limbs",
         with([](PanelStatus& s) { s.link = LinkState::Open; s.guiding = GuidingState::ChoosingLimbs; }),
         QStringLiteral("COM1 연결 · 림 선택 중"), StateTone::Active},
        {"default guiding with the last event",
         with([&at](PanelStatus& s) {
             s.link = LinkState::Open;
             s.guiding = GuidingState::Default;
             s.lastEventTime = at;
             s.lastEvent = QStringLiteral("녹화를 시작합니다");
         }),
         QStringLiteral("COM1 연결 · 기본 추적 · 14:07 녹화를 시작합니다"), StateTone::Active},
        {"precise guiding", with([](PanelStatus& s) { s.link = LinkState::Open; s.guiding = GuidingState::Precise; }),
         QStringLiteral("COM1 연결 · 정밀 추적"), StateTone::Active},
        {"limb lost", with([](PanelStatus& s) { s.link = LinkState::Open; s.guiding = GuidingState::LimbLost; }),
         QStringLiteral("COM1 연결 · 림 놓침"), StateTone::Alarm},
        {"link lost", with([](PanelStatus& s) { s.link = LinkState::WatchingReplug; }),
         QStringLiteral("COM1 끊김 · 추적 꺼짐"), StateTone::Alarm},
        {"calibrating",
         with([](PanelStatus& s) {
             s.link = LinkState::Open;
             s.guiding = GuidingState::Calibrating;
             s.calibrationStep = QStringLiteral("RA+ 7.5 px");
         }),
         QStringLiteral("COM1 연결 · 방향 보정 RA+ 7.5 px"), StateTone::Active},
        {"recording",
         with([](PanelStatus& s) { s.recording = true; s.recordedFrames = 120; }),
         QStringLiteral("연결 안 됨 · 추적 꺼짐 · 녹화 120"), StateTone::Quiet},
        {"recording with drops",
         with([](PanelStatus& s) { s.recording = true; s.recordedFrames = 120; s.droppedFrames = 4; }),
         QStringLiteral("연결 안 됨 · 추적 꺼짐 · 녹화 120(버림 4)"), StateTone::Quiet},
        {"replaying", with([](PanelStatus& s) { s.replayFile = QStringLiteral("sun.ser"); }),
         QStringLiteral("연결 안 됨 · 추적 꺼짐 · 재생 sun.ser"), StateTone::Quiet},
        {"replay ended",
         with([](PanelStatus& s) { s.replayFile = QStringLiteral("sun.ser"); s.replayEnded = true; }),
         QStringLiteral("연결 안 됨 · 추적 꺼짐 · 재생 끝"), StateTone::Quiet},
        {"a replay without frames",
         with([](PanelStatus& s) {
             s.replayFile = QStringLiteral("noise.avi");
             s.replayEnded = true;
             s.replayWithoutFrames = true;
         }),
         QStringLiteral("연결 안 됨 · 추적 꺼짐 · 재생할 프레임 없음"), StateTone::Quiet},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StateLineText(c.status), c.text) << c.name;
        EXPECT_EQ(StateLineTone(c.status), c.tone) << c.name;
    }
}

// ---- where the windows open ----

TEST(WindowPlacesTest, BesideThePanelAndTheViewNeverOverThem)
{
    // The screen and the size the window asks for. Where the room is short in one direction, the
    // window shrinks rather than overlapping.
    const QRect screen(0, 0, 1280, 1024);
    const QSize wanted(900, 460);
    struct Case {
        const char* name;
        QRect panel;
        QRect view;
        QPoint at;     // where the window goes
        QSize size;
    };
    // Traced, the gap is 8 px each time. On the right, the view ends at 740, so x is 748 and the
    // width is 1280 - 748 = 532. Below, the panel ends at 400, so y is 408. On the left, the panel
    // starts at 600, so the width is 592. Above, y is 600 - 8 - 460 = 132.
    const Case cases[] = {
        {"room on the right", {0, 0, 400, 500}, {410, 0, 330, 280}, {748, 0}, {532, 460}},
        {"room below", {0, 0, 700, 400}, {710, 0, 500, 300}, {0, 408}, {900, 460}},
        {"room on the left only", {600, 0, 400, 1000}, {1000, 0, 280, 300}, {0, 0}, {592, 460}},
        {"room above only", {0, 600, 1000, 424}, {1000, 600, 280, 300}, {0, 132}, {900, 460}},
    };
    for (const Case& c : cases) {
        const QRect place = PlaceBeside(c.panel, c.view, wanted, screen);
        EXPECT_FALSE(place.intersects(c.panel)) << c.name;
        EXPECT_FALSE(place.intersects(c.view)) << c.name;
        EXPECT_TRUE(screen.contains(place)) << c.name;
        EXPECT_EQ(place, QRect(c.at, c.size)) << c.name;
    }
}

TEST(WindowPlacesTest, KeptPlaceIsUsedOnlyWhenWholeAndOnTheScreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The side settings file is opened by a relative name, so the working folder is moved into the
    // temporary folder and restored at the end.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        const char* value;
        std::optional<QRect> place;
    };
    // Spaces after the commas are accepted. A place off the screen, three numbers, words, or a 10
    // x 10 size give no place.
    const Case cases[] = {
        {"100,50,600,400", QRect(100, 50, 600, 400)},
        {"100, 50, 600, 400", QRect(100, 50, 600, 400)},
        {"5000,5000,600,400", std::nullopt},  // off the screen
        {"100,50,600", std::nullopt},
        {"a,b,c,d", std::nullopt},
        {"100,50,10,10", std::nullopt},  // too small to use
    };
    for (const Case& c : cases) {
        {
            // The inner scope closes this QSettings, which writes the value to the file before
            // KeptWindowPlace reads it.
            QSettings side(QString::fromLatin1(kSideSettingsFileName), QSettings::IniFormat);
            side.setValue(QStringLiteral("windows/graph"), QString::fromLatin1(c.value));
        }
        EXPECT_EQ(KeptWindowPlace(QStringLiteral("graph"), screen), c.place) << c.value;
    }
    // A window that has no entry at all gets no kept place.
    EXPECT_EQ(KeptWindowPlace(QStringLiteral("history"), screen), std::nullopt);
    QDir::setCurrent(previous);
}
