/*
 * Moves guide samples from the ring the recorder fills to the log writer and the session figures,
 * draining once a second on a timer. A Start mark opens a new log named by the session's
 * wall-clock start, a Frame is written, and an End finishes the log with a wall time and sends the
 * figures' summary to the status sink. A calibration section waits in m_calibrationSection until
 * the next log opens.
 */
#include "app/GuideMonitor.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr int kFlushIntervalMs = 1000;

QString WallTime(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

QString DefaultGuideLogFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Veskora"));
}

CGuideMonitor::CGuideMonitor(StatusSink status)
    : m_status(std::move(status)), m_logFolder(DefaultGuideLogFolder()), m_recorder(m_ring)
{
    QObject::connect(&m_flushTimer, &QTimer::timeout, [this] { Drain(); });
    m_flushTimer.start(kFlushIntervalMs);
}

CGuideMonitor::~CGuideMonitor()
{
    m_status = nullptr;  // the panel is going away: no more lines for it
    EndSession();
}

void CGuideMonitor::EndSession()
{
    m_recorder.EndSession();
    Drain();
}

void CGuideMonitor::Drain()
{
    // ReadFrom walks the ring from m_next, handing each sample to Take in order.
    m_ring.ReadFrom(m_next, [this](const GuideSample& sample) { Take(sample); });
    if (m_writer.IsOpen())
        m_writer.Flush();
    // A log failure is told once per log; OpenLog clears the flag for the next one.
    if (m_writer.Failed() && !m_toldLogFailure) {
        m_toldLogFailure = true;
        if (m_status)
            m_status(QStringLiteral("\r\n추적 기록을 쓸 수 없습니다: %1. 추적은 계속됩니다.")
                         .arg(QDir::toNativeSeparators(m_logPath)));
    }
}

void CGuideMonitor::Take(const GuideSample& sample)
{
    m_figures.Add(sample);
    switch (sample.mark) {
    case GuideMark::Start:
        OpenLog(sample);
        break;
    case GuideMark::Frame:
        m_writer.Take(sample);
        break;
    case GuideMark::End:
        m_writer.Take(sample, WallTime(QDateTime::currentDateTime()).toStdString());
        if (m_status)
            m_status(QStringLiteral("\r\n") + QString::fromStdString(m_figures.Summary(m_sessionScale)));
        break;
    }
}

void CGuideMonitor::OpenLog(const GuideSample& start)
{
    m_toldLogFailure = false;
    // The start's age on the record's clock gives its wall time: a Start 2.5 s old when drained
    // gives a time 2500 ms before now.
    const double ago = m_recorder.Now() - start.time;
    const QDateTime began = QDateTime::currentDateTime().addMSecs(-qRound64(ago * 1000.0));
    const QDir folder(m_logFolder);
    // Sessions that start within one second get a number after the time.
    const QString stem = QStringLiteral("Veskora_GuideLog_") +
                         began.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    m_logPath = folder.filePath(stem + QStringLiteral(".txt"));
    // If the plain name exists, _2, _3 and so on are tried until a free name is found.
    for (int n = 2; QFileInfo::exists(m_logPath); ++n)
        m_logPath = folder.filePath(stem + QStringLiteral("_%1.txt").arg(n));
    GuideLogSettings settings = LogSettings();
    settings.calibrationSection = std::move(m_calibrationSection);
    // Cleared after the move, so the section goes into this log only.
    m_calibrationSection.clear();
    m_sessionScale = settings.imageScale;
    // A folder that cannot be made shows as a file that cannot be created.
    QDir().mkpath(folder.path());
    m_writer.Open(QFile::encodeName(m_logPath).toStdString(), settings,
                  WallTime(began).toStdString(), start.time, nullptr);
}

GuideLogSettings CGuideMonitor::LogSettings() const
{
    GuideLogSettings settings;
    settings.program = "Veskora version " VESKORA_VERSION;
    settings.mount = "Veskora control box";
    settings.camera = "webcam, full size = 320 x 240";
    // The source may overwrite these defaults with what the panel knows, such as the picture's
    // scale and the calibration.
    if (m_settingsSource)
        m_settingsSource(settings);
    return settings;
}

void CGuideMonitor::TakeCalibration(const CalibrationResult& result, const QDateTime& began)
{
    m_calibrationSection = CalibrationSectionText(LogSettings(), WallTime(began).toStdString(), result);
}
