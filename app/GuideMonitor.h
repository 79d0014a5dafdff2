#pragma once
// How guiding goes, kept beside the panel: the guiding session writes each tracked frame
// into the guide record; once a second, off the frame path, the record feeds the session's guide
// log and figures. When tracking ends the log is closed and the figures go to the status
// log in one line. A calibration's section goes into the next session's log, before its
// guiding begins.
#include "guiding/GuideLogWriter.h"
#include "guiding/GuideRecorder.h"
#include "guiding/GuideRing.h"
#include "guiding/SessionFigures.h"

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <functional>

// Where the guide logs go unless told: Veskora/ in the user's documents folder.
QString DefaultGuideLogFolder();

class CGuideMonitor {
public:
    using StatusSink = std::function<void(const QString&)>;
    // Adds what the panel knows to a log's settings: the picture's scale, the calibration.
    using LogSettingsSource = std::function<void(GuideLogSettings&)>;

    // status receives the operator's status-log lines, each starting with a line break.
    explicit CGuideMonitor(StatusSink status);
    ~CGuideMonitor();
    CGuideMonitor(const CGuideMonitor&) = delete;
    CGuideMonitor& operator=(const CGuideMonitor&) = delete;

    // Tracking ended (switched off, reset, STOP key, program exit): the record's session
    // is closed where it still runs, and the log finished and the summary line told at
    // once. Nothing more when no session was running.
    void EndSession();
    // Where the guiding session writes each tracked frame and a session's end.
    CGuideRecorder& Recorder() { return m_recorder; }
    // Hands what the record holds to the log and the figures; the timer calls it.
    void Drain();

    // The folder the next log opens in; DefaultGuideLogFolder() until told.
    void SetLogFolder(QString folder) { m_logFolder = std::move(folder); }
    void SetLogSettingsSource(LogSettingsSource source) { m_settingsSource = std::move(source); }
    // The settings a log opened now would carry.
    GuideLogSettings LogSettings() const;
    // A successful calibration that began at began: its section waits for the next log.
    void TakeCalibration(const CalibrationResult& result, const QDateTime& began);

    // The record's times from this clock (seconds); the steady clock by default. The
    // stepped simulation gives its virtual time.
    void UseClock(CGuideRecorder::Clock clock) { m_recorder.SetClock(std::move(clock)); }

    const CGuideRing& Ring() const { return m_ring; }
    // Now on the record's clock.
    double Now() const { return m_recorder.Now(); }
    QString LogPath() const { return m_logPath; }

private:
    void Take(const GuideSample& sample);
    void OpenLog(const GuideSample& start);

    StatusSink m_status;
    QString m_logFolder;
    LogSettingsSource m_settingsSource;
    std::string m_calibrationSection;
    double m_sessionScale = 0.0;  // the picture's scale the running session's log gave
    CGuideRing m_ring;
    CGuideRecorder m_recorder;
    CGuideLogWriter m_writer;
    CSessionFigures m_figures;
    std::uint64_t m_next = 0;
    QString m_logPath;
    bool m_toldLogFailure = false;
    QTimer m_flushTimer;
};
