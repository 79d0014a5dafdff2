// The guide log of a closed-loop run, read back with the reader written from the format's
// public description: its frames and RMS are the run's own, and the session's figures
// reach the status log once tracking ends. After a calibration the log carries it: its
// section, the Mount line's figures, and the scale the simulated Sun's disc gave, judged
// against the simulator's own. A log folder that cannot be written never
// stops tracking (that it is told once: tests/app/GuideMonitorTest.cpp; the box's
// replies replace the status log's text here).
#include "app/GuideMonitor.h"
#include "app/VeskoraDlg.h"
#include "guiding/GuideLogFormat.h"
#include "guiding/GuidingTexts.h"
#include "guiding/ephemeris/SunEphemeris.h"
#include "guiding/ui/GuideGraphWnd.h"
#include "resources/Resource.h"
#include "settings/SideSettings.h"
#include "sim/CameraOrientation.h"
#include "tests/closedloop/SteppedGuiding.h"
#include "tests/guiding/GuideLogReader.h"
#include "tracking/TrackingStore.h"

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QXYSeries>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kRunSeconds = 30.0;
constexpr double kGraphSeconds = 25.0;

const QString kLogFailure = QStringLiteral("추적 기록을 쓸 수 없습니다");

class GuideLogClosedLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_logDir.isValid());
        UseLogFolder(m_logDir.path());
    }

    // A new telescope whose panel keeps its guide logs in folder.
    void UseLogFolder(const QString& folder)
    {
        ObservatoryOptions options;
        options.mount.driftX = 0.6;
        options.mount.driftY = 0.3;
        PanelOptions panel;
        panel.logFolder = folder;
        m_guiding.reset();
        m_guiding = std::make_unique<CSteppedGuiding>(options, panel);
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

    // The one log the run wrote.
    GuideLog ReadTheLog() const
    {
        const QStringList logs = QDir(m_logDir.path()).entryList({QStringLiteral("Veskora_GuideLog_*")}, QDir::Files);
        EXPECT_EQ(logs.size(), 1) << logs.join(' ').toStdString();
        if (logs.isEmpty())
            return {};
        std::string error;
        const std::optional<GuideLog> log =
            ReadGuideLog(QFile::encodeName(QDir(m_logDir.path()).filePath(logs[0])).toStdString(), &error);
        EXPECT_TRUE(log.has_value()) << error;
        return log.value_or(GuideLog{});
    }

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

    const QStringList logs = QDir(m_logDir.path()).entryList({QStringLiteral("Veskora_GuideLog_*")}, QDir::Files);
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

// An "INFO:" line's four lengths: RA and DEC in pixels and in arc-seconds.
struct InfoLengths {
    double raPx = -1.0;
    double raArcSec = -1.0;
    double decPx = -1.0;
    double decArcSec = -1.0;
};

InfoLengths LengthsIn(const std::string& info)
{
    InfoLengths lengths;
    const std::size_t at = info.find(": RA ");
    if (at != std::string::npos)
        std::sscanf(info.c_str() + at, ": RA %lf px (%lf arc-sec), DEC %lf px (%lf arc-sec)", &lengths.raPx,
                    &lengths.raArcSec, &lengths.decPx, &lengths.decArcSec);
    return lengths;
}

TEST_F(GuideLogClosedLoop, CalibratedSessionsLogCarriesTheCalibrationTheSunsScaleAndBothRms)
{
    std::string error;
    ASSERT_TRUE(m_guiding->Start(&error)) << error;
    const CalibrationResult calibration = m_guiding->Calibrate();
    ASSERT_EQ(calibration.outcome, CalibrationOutcome::Succeeded) << calibration.message;
    const double sunDiameter = SunApparentDiameter(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
    const double trueScale = sunDiameter / (2.0 * m_guiding->Observatory().Renderer().Appearance().radius);
    EXPECT_NEAR(calibration.imageScale / trueScale, 1.0, 0.01);
    const QSettings side(QString::fromLatin1(kSideSettingsFileName), QSettings::IniFormat);
    EXPECT_NEAR(side.value(QStringLiteral("guiding/imageScale")).toDouble(), calibration.imageScale, 1e-4)
        << "kept for the sessions to come";
    m_guiding->ClickLimbsWhereTheDiscIs();
    ASSERT_TRUE(m_guiding->Tracking());
    m_guiding->Run(15.0);
    PressTrackingButton();
    ASSERT_EQ(g_trackingStore.trackingEnabled, 0);

    const GuideLog log = ReadTheLog();
    ASSERT_EQ(log.calibrations.size(), 1u);
    const CalibrationLogSection& calibrationSection = log.calibrations[0];
    EXPECT_TRUE(calibrationSection.complete);
    ASSERT_EQ(calibrationSection.rows.size(), calibration.steps.size());
    for (std::size_t i = 0; i < calibration.steps.size(); ++i) {
        EXPECT_NEAR(calibrationSection.rows[i].x, calibration.steps[i].x, 0.0005) << i;
        EXPECT_NEAR(calibrationSection.rows[i].dy, calibration.steps[i].dy, 0.0005) << i;
    }
    EXPECT_NEAR(calibrationSection.angles.at("North"), calibration.legAngles[2], 0.05);

    ASSERT_EQ(log.sections.size(), 1u);
    const GuideLogSection& section = log.sections[0];
    const MountCalibration mount = MountCalibrationOf(calibration);
    EXPECT_NEAR(HeaderNumber(section.header, "xAngle").value_or(1e9), mount.xAngle, 0.05);
    EXPECT_NEAR(HeaderNumber(section.header, "xRate").value_or(1e9), mount.xRate, 0.0005);
    EXPECT_NEAR(HeaderNumber(section.header, "yAngle").value_or(1e9), mount.yAngle, 0.05);
    EXPECT_NEAR(HeaderNumber(section.header, "yRate").value_or(1e9), mount.yRate, 0.0005);
    EXPECT_NEAR(HeaderNumber(section.header, "Pixel scale").value_or(0.0) / trueScale, 1.0, 0.01);
    EXPECT_EQ(HeaderNumber(section.header, "Exposure"), 66.0);
    EXPECT_EQ(section.header.count("Max RA duration"), 0u) << "the default step has no longest correction";

    // Both RMS at the section's end, against the run's own samples.
    const std::vector<GuidedFrame>& frames = m_guiding->TrackedFrames();
    ASSERT_EQ(section.rows.size(), frames.size());
    double sumW = 0.0, sumH = 0.0, squaresW = 0.0, squaresH = 0.0;
    int measured = 0;
    for (const GuidedFrame& frame : frames) {
        if (frame.LostLimb())
            continue;
        sumW += frame.shiftW;
        sumH += frame.shiftH;
        squaresW += frame.shiftW * frame.shiftW;
        squaresH += frame.shiftH * frame.shiftH;
        ++measured;
    }
    ASSERT_GT(measured, 0);
    const double meanW = sumW / measured;
    const double meanH = sumH / measured;
    ASSERT_EQ(section.infos.size(), 2u);
    const InfoLengths reference = LengthsIn(section.infos[0]);
    const InfoLengths spread = LengthsIn(section.infos[1]);
    const double referenceRa = std::sqrt(squaresW / measured);
    const double spreadDec = std::sqrt(squaresH / measured - meanH * meanH);
    EXPECT_NEAR(reference.raPx, referenceRa, 0.005) << section.infos[0];
    EXPECT_NEAR(reference.decPx, std::sqrt(squaresH / measured), 0.005) << section.infos[0];
    EXPECT_NEAR(spread.raPx, std::sqrt(squaresW / measured - meanW * meanW), 0.005) << section.infos[1];
    EXPECT_NEAR(spread.decPx, spreadDec, 0.005) << section.infos[1];
    EXPECT_NEAR(reference.raArcSec, referenceRa * calibration.imageScale, 0.005);
    EXPECT_NEAR(spread.decArcSec, spreadDec * calibration.imageScale, 0.005);

    const QString status = g_pMainDlg->StatusText();
    EXPECT_TRUE(status.contains(QStringLiteral("기준 대비 RA RMS %1 px (").arg(reference.raPx, 0, 'f', 2)))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("평균 대비 RA RMS %1 px (").arg(spread.raPx, 0, 'f', 2)))
        << status.toStdString();
}

TEST_F(GuideLogClosedLoop, UnwritableFolderIsToldOnceAndTrackingGoesOn)
{
    // A folder path running through a plain file can be neither made nor written.
    QFile blocker(QDir(m_logDir.path()).filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UseLogFolder(QDir(blocker.fileName()).filePath(QStringLiteral("logs")));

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

// The runaway guard ends tracking on a camera turned half round (as under --simulate
// --sim-rotation 180 --log-dir DIR): its session's log is the only one and is finished,
// with the frame that made the guard fire in it, however long frames go on arriving after.
// The limb points are reset, so the next "추적시작" begins with choosing the limbs.
TEST_F(GuideLogClosedLoop, GuardStop_LeavesExactlyOneFinishedLog)
{
    ObservatoryOptions options;
    options.mount.camera = {*CameraRotationFromDegrees(180), false};
    options.mount.driftX = 1.2;
    options.mount.driftY = -1.0;
    PanelOptions panel;
    panel.logFolder = m_logDir.path();
    m_guiding.reset();
    m_guiding = std::make_unique<CSteppedGuiding>(options, panel);
    StartTracking();
    m_guiding->Run(15.0);
    ASSERT_TRUE(m_guiding->GuardFiredAt()) << "the guard never fired";
    m_guiding->Run(3.0);
    g_pMainDlg->GuideMonitor()->Drain();

    const GuideLog log = ReadTheLog();
    ASSERT_EQ(log.sections.size(), 1u);
    EXPECT_FALSE(log.sections[0].ends.empty()) << "the log was left open";
    ASSERT_FALSE(log.sections[0].rows.empty());
    // The harness sees tracking off after the frame that made the guard fire: that frame
    // is the log's last row.
    EXPECT_EQ(log.sections[0].rows.size(), m_guiding->TrackedFrames().size() + 1);
    EXPECT_EQ(g_trackingStore.trackingEnabled, 0);
    EXPECT_EQ(g_trackingStore.trackingPhase, 0);
    EXPECT_EQ(m_guiding->CountStatusLines("추적 요약: ", 0.0), 1);
    EXPECT_EQ(m_guiding->CountStatusLines(kChooseLimbsAgainText, 0.0), 1);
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
