// The guide log of a closed-loop run, read back with the reader written from the format's
// public description: its frames and RMS are the run's own, and the session's figures
// reach the status log once tracking ends. A log folder that cannot be written never
// stops tracking (that it is told once: tests/app/GuideMonitorTest.cpp; the box's
// replies replace the status log's text here).
#include "app/GuideMonitor.h"
#include "app/VeskoraDlg.h"
#include "guiding/ui/GuideGraphWnd.h"
#include "resources/Resource.h"
#include "tests/closedloop/SteppedGuiding.h"
#include "tests/guiding/GuideLogReader.h"
#include "tracking/TrackingStore.h"

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QXYSeries>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kRunSeconds = 30.0;
constexpr double kGraphSeconds = 25.0;

const QString kLogFailure = QStringLiteral("추적 기록을 쓸 수 없습니다");

class GuideLogClosedLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_logDir.isValid());
        SetGuideLogFolder(m_logDir.path());
        ObservatoryOptions options;
        options.mount.driftX = 0.6;
        options.mount.driftY = 0.3;
        m_guiding = std::make_unique<CSteppedGuiding>(options);
    }
    void TearDown() override
    {
        m_guiding.reset();
        SetGuideLogFolder({});
    }

    void StartTracking()
    {
        std::string error;
        ASSERT_TRUE(m_guiding->Start(&error)) << error;
        m_guiding->ClickLimbsWhereTheDiscIs();
        ASSERT_TRUE(m_guiding->Tracking());
    }

    static void PressTrackingButton()
    {
        CWnd* control = g_pMainDlg->GetDlgItem(IDC_TRACK_TOGGLE);
        auto* button = control ? qobject_cast<QAbstractButton*>(control->GetWidget()) : nullptr;
        ASSERT_NE(button, nullptr);
        button->click();
    }

    static int Occurrences(const QString& text, const QString& part) { return text.count(part); }

    QTemporaryDir m_logDir;
    std::unique_ptr<CSteppedGuiding> m_guiding;
};

}  // namespace

TEST_F(GuideLogClosedLoop, LogHoldsTheRunsFramesAndRmsAndTheSummaryFollows)
{
    StartTracking();
    m_guiding->Run(kRunSeconds);
    PressTrackingButton();
    ASSERT_EQ(g_trackingStore.trackingEnabled, 0);

    const std::vector<GuidedFrame>& frames = m_guiding->TrackedFrames();
    double sumW = 0.0;
    double sumH = 0.0;
    int measured = 0;
    for (const GuidedFrame& frame : frames) {
        if (frame.LostLimb())
            continue;
        sumW += frame.shiftW * frame.shiftW;
        sumH += frame.shiftH * frame.shiftH;
        ++measured;
    }
    ASSERT_GT(measured, 0);

    const QStringList logs = QDir(m_logDir.path()).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1) << logs.join(' ').toStdString();
    EXPECT_TRUE(logs[0].startsWith(QStringLiteral("Veskora_GuideLog_")));
    std::string error;
    const std::optional<GuideLog> log =
        ReadGuideLog(QFile::encodeName(QDir(m_logDir.path()).filePath(logs[0])).toStdString(), &error);
    ASSERT_TRUE(log.has_value()) << error;
    ASSERT_EQ(log->sections.size(), 1u);
    const GuideLogSection& section = log->sections[0];
    EXPECT_FALSE(section.ends.empty());
    EXPECT_EQ(section.rows.size(), frames.size());
    EXPECT_NEAR(section.RmsDx(), std::sqrt(sumW / measured), 1e-9);
    EXPECT_NEAR(section.RmsDy(), std::sqrt(sumH / measured), 1e-9);
    ASSERT_FALSE(section.rows.empty());
    EXPECT_NEAR(section.rows.back().time, frames.back().time - frames.front().time, 0.0005);
    int corrections = 0;
    for (const GuideLogRow& row : section.rows)
        corrections += !row.raDirection.empty() || !row.decDirection.empty();
    EXPECT_GT(corrections, 0) << "a drifting mount needs corrections";

    const QString status = g_pMainDlg->StatusText();
    EXPECT_EQ(Occurrences(status, QStringLiteral("추적 요약: ")), 1) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("%1프레임").arg(frames.size()))) << status.toStdString();
    EXPECT_EQ(Occurrences(status, kLogFailure), 0);
}

TEST_F(GuideLogClosedLoop, UnwritableFolderIsToldOnceAndTrackingGoesOn)
{
    // A folder path running through a plain file can be neither made nor written.
    QFile blocker(QDir(m_logDir.path()).filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetGuideLogFolder(QDir(blocker.fileName()).filePath(QStringLiteral("logs")));

    StartTracking();
    m_guiding->Run(kRunSeconds / 2);
    g_pMainDlg->GuideMonitor()->Drain();  // the once-a-second flush
    const std::size_t framesBefore = m_guiding->TrackedFrames().size();
    m_guiding->Run(kRunSeconds / 2);
    g_pMainDlg->GuideMonitor()->Drain();

    EXPECT_EQ(g_trackingStore.trackingEnabled, 1);
    EXPECT_GT(m_guiding->TrackedFrames().size(), framesBefore);
    PressTrackingButton();
    EXPECT_EQ(Occurrences(g_pMainDlg->StatusText(), QStringLiteral("추적 요약: ")), 1);
}

// The graph opened beside the panel follows the run: every tracked frame drawn, the
// session's start marked, the corrections in their colours. With VESKORA_SCREENSHOT set
// to a file name, the window is saved there to be looked at.
TEST_F(GuideLogClosedLoop, GraphDrawsEveryTrackedFrameWithItsMarks)
{
    StartTracking();
    g_pMainDlg->ShowGuideGraph();
    CGuideGraphWnd* graph = g_pMainDlg->GuideGraph();
    ASSERT_NE(graph, nullptr);
    m_guiding->Run(kGraphSeconds);  // all of it inside the 30 s the graph opens on
    graph->Refresh();

    int corrections = 0;
    int shiftPoints = -1;
    int startMarks = -1;
    for (QAbstractSeries* series : graph->findChild<QChartView*>()->chart()->series()) {
        const auto* points = qobject_cast<QXYSeries*>(series);
        if (!points)
            continue;
        if (series->name() == QStringLiteral("RA"))
            shiftPoints = points->count();
        else if (series->name() == QStringLiteral("시작"))
            startMarks = points->count();
        else if (series->name() != QStringLiteral("DEC") &&
                 (series->name().startsWith(QStringLiteral("RA")) ||
                  series->name().startsWith(QStringLiteral("DEC"))))
            corrections += points->count();
    }
    EXPECT_EQ(shiftPoints, static_cast<int>(m_guiding->TrackedFrames().size()));
    EXPECT_EQ(startMarks, 1);
    EXPECT_GT(corrections, 0);

    const QByteArray screenshot = qgetenv("VESKORA_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        EXPECT_TRUE(graph->grab().save(QString::fromLocal8Bit(screenshot)));
    }
}
