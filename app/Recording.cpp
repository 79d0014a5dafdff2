// "녹화": the frames the view receives go into a SER file, taken off the frame path by
// the recorder; the status log says where, and when it ends how many frames it holds and
// how many were dropped.
#include "app/VeskoraDlg.h"
#include "recording/FrameRecorder.h"
#include "tracking/TrackingStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The recording's first frame, in the file format's ticks.
std::int64_t NowInSerTicks()
{
    // Milliseconds times 1000 gives the microseconds the conversion expects.
    return SerTicksFromUnixMicroseconds(QDateTime::currentMSecsSinceEpoch() * 1000);
}

}  // namespace

QString NewRecordingPath(const QString& folder, const QDateTime& now)
{
    const QDir dir(folder);
    const QString stem = QStringLiteral("Veskora_Recording_") + now.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    QString path = dir.filePath(stem + QStringLiteral(".ser"));
    // A taken name gets _2, _3 and so on, so two recordings started in the same second do not
    // overwrite each other.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(stem + QStringLiteral("_%1.ser").arg(n));
    return path;
}

bool CVeskoraDlg::StartRecording(const QString& path)
{
    // A running recording is ended first, so its figures are logged before the new file begins.
    StopRecording();
    const BITMAPINFOHEADER& format = g_trackingStore.captureFormat.bmiHeader;
    // A capture format without a positive width and height falls back to kFrameWidth by
    // kFrameHeight for the file's frame size.
    const bool known = format.biWidth > 0 && format.biHeight > 0;
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto recorder = std::make_unique<CFrameRecorder>();
    std::string error;
    if (!recorder->Start(QFile::encodeName(path).toStdString(), known ? format.biWidth : kFrameWidth,
                         known ? format.biHeight : kFrameHeight, NowInSerTicks(), &error)) {
        AppendStatus(QStringLiteral("\r\n녹화 파일을 만들 수 없습니다: %1 (%2)")
                         .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(error.c_str())));
        return false;
    }
    // The recorder is kept only after Start succeeded, so a non-null m_recorder means a recording
    // has begun.
    m_recorder = std::move(recorder);
    m_recordingPath = path;
    AppendStatus(QStringLiteral("\r\n녹화를 시작합니다: %1").arg(QDir::toNativeSeparators(path)));
    ShowRecordingInMenu();
    return true;
}

void CVeskoraDlg::StopRecording()
{
    if (!m_recorder)
        return;
    const RecordingFigures figures = m_recorder->Stop();
    // The recorder is reset before ShowRecordingInMenu so the menu shows "녹화" unchecked.
    m_recorder.reset();
    ShowRecordingInMenu();
    QString line = QStringLiteral("\r\n녹화를 마쳤습니다: %1, %2프레임, 버린 프레임 %3")
                       .arg(QDir::toNativeSeparators(m_recordingPath))
                       .arg(figures.written)
                       .arg(figures.dropped);
    if (!figures.error.empty())
        line += QStringLiteral(" (쓰기 오류: %1)").arg(QString::fromLocal8Bit(figures.error.c_str()));
    AppendStatus(line);
}

void CVeskoraDlg::ToggleRecording()
{
    if (m_recorder)
        StopRecording();
    else
        StartRecording(NewRecordingPath(LogFolder(), QDateTime::currentDateTime()));
}

void CVeskoraDlg::RecordFrame(const VIDEOHDR& frame)
{
    // Frames that arrive while nothing records are dropped here without effect.
    if (m_recorder)
        m_recorder->Push(frame.lpData, frame.dwBytesUsed, frame.dwTimeCaptured);
}
