/*
 * Plays a recorded file in place of a camera. OpenReplayDriver turns away anything that is not an
 * existing regular file, sends a file that starts with the SER signature to CSerReplayDriver, and
 * sends any other file to CVideoReplayDriver. The SER driver paces itself: ScheduleNext asks the
 * prefetcher for the next frame and arms a single-shot timer for its due time, DeliverDue marks
 * the frame due, and DeliverWhenMade hands it to the sink once it is both due and made, whichever
 * of timer and prefetcher comes last, then schedules the one after. The video driver leaves pacing
 * to QMediaPlayer and converts each frame its video sink receives.
 */
#include "platform/capture/ReplayDrivers.h"

#include "platform/capture/FrameConversion.h"
#include "platform/files/RegularFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cstdio>

namespace {

constexpr QByteArrayView kSerSignature("LUCAM-RECORDER");
// A gap in a file's timestamps longer than this (a paused recording) plays as this.
constexpr double kLongestGapMs = 2000.0;

bool IsSerFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened, or is shorter than the signature, reads back unequal and so
    // counts as no SER file.
    return file.open(QIODevice::ReadOnly) && file.read(kSerSignature.size()) == kSerSignature;
}

}  // namespace

std::unique_ptr<CSerReplayDriver> CSerReplayDriver::Open(const std::string& path, bool loop, std::string* error)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<CSerReplayDriver> driver(new CSerReplayDriver(loop));
    if (!driver->m_source.Open(path, error))
        return nullptr;
    CSerReplayDriver* const self = driver.get();
    driver->m_prefetcher = std::make_unique<CSerFramePrefetcher>(self->m_source, [self] {
        // onReady runs on the prefetcher's thread; queuing DeliverWhenMade on the timer moves the
        // call to the timer's thread, so the driver's state is only touched there.
        QMetaObject::invokeMethod(self->m_timer.get(), [self] { self->DeliverWhenMade(); }, Qt::QueuedConnection);
    });
    return driver;
}

CSerReplayDriver::CSerReplayDriver(bool loop)
    : m_loop(loop),
      m_format(MakeFrameFormat({320, 240, 24})),
      m_timer(std::make_unique<QTimer>())
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    // The timer is also the connection's context, so the connection ends with the timer.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { DeliverDue(); });
}

CSerReplayDriver::~CSerReplayDriver() = default;

bool CSerReplayDriver::SetFormat(const BITMAPINFOHEADER& format)
{
    // Only the size is taken, rebuilt by MakeFrameFormat. While playing, the next frame is asked
    // for again in the new format, because Take hands out only a frame made at the size it is
    // asked for.
    if (!IsDeliverable(format))
        return false;
    m_format = MakeFrameFormat(SizeOf(format));
    if (m_sink)
        m_prefetcher->Request(m_next, m_format);
    return true;
}

void CSerReplayDriver::Start(FrameSink sink)
{
    m_sink = std::move(sink);
    // Start plays from the first frame, with the clock at zero and no frame due.
    m_next = 0;
    m_due = false;
    m_originMs = 0.0;
    m_clock.start();
    ScheduleNext();
}

void CSerReplayDriver::Stop()
{
    // A frame already requested is still made; its queued DeliverWhenMade finds no sink and
    // returns.
    m_timer->stop();
    m_sink = nullptr;
    m_due = false;
}

double CSerReplayDriver::DueTime(std::uint64_t index) const
{
    // With no timestamps, frames are spaced evenly: frame 30 is due at 30 x 66.7 = 2000 ms.
    const double stamped = m_source.TimeOf(index);
    if (stamped < 0.0)
        return static_cast<double>(index) * kReplayFrameIntervalMs;
    return stamped;
}

void CSerReplayDriver::ScheduleNext()
{
    if (!m_sink)
        return;
    // Past the last frame without the loop, nothing is scheduled, which Ended reports; with the
    // loop, the pass starts over at frame 0 on a fresh clock.
    if (m_next >= m_source.FrameCount()) {
        if (!m_loop)
            return;
        m_next = 0;
        m_originMs = 0.0;
        m_clock.start();
    }
    // The frame is asked for before the wait, so reading it overlaps the wait.
    m_prefetcher->Request(m_next, m_format);
    const double elapsed = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
    double wait = DueTime(m_next) - m_originMs - elapsed;
    // Example: a frame stamped 10000 ms, with origin 0 and 1000 ms elapsed, gives a wait of 9000
    // ms; the origin becomes 7000 and the wait 2000. A next frame stamped 10100, at 3000 ms
    // elapsed, then waits 10100 - 7000 - 3000 = 100 ms.
    if (wait > kLongestGapMs) {
        // The frames after a long gap keep their spacing among themselves.
        m_originMs += wait - kLongestGapMs;
        wait = kLongestGapMs;
    }
    // A frame already late, with a negative wait, fires at once.
    m_timer->start(static_cast<int>(std::max(0.0, wait)));
}

void CSerReplayDriver::DeliverDue()
{
    // Only a playing driver marks a frame due.
    m_due = m_sink != nullptr;
    DeliverWhenMade();
}

void CSerReplayDriver::DeliverWhenMade()
{
    // Reached from the timer through DeliverDue and from the prefetcher's ready signal; it goes on
    // only once both have happened for m_next.
    if (!m_sink || !m_due)
        return;
    std::string error;
    switch (m_prefetcher->Take(m_next, m_format, m_frame, &error)) {
    // Not made yet: m_due stays set, and the ready signal calls again.
    case CSerFramePrefetcher::Taken::Pending:
        return;
    case CSerFramePrefetcher::Taken::Frame:
        m_sink(m_frame.data(), m_frame.size());
        break;
    case CSerFramePrefetcher::Taken::Failed:
        // A frame that cannot be read is skipped and play goes on; only the first failure is
        // printed.
        if (!m_toldFailure) {
            m_toldFailure = true;
            std::fprintf(stderr, "veskora: replay: %s\n", error.c_str());
        }
        break;
    }
    // Clearing the flag before advancing keeps a late ready signal from delivering the next frame
    // before its timer fires.
    m_due = false;
    ++m_next;
    ScheduleNext();
}

CVideoReplayDriver::CVideoReplayDriver(const QString& path, bool loop)
    : m_path(path), m_loop(loop), m_format(MakeFrameFormat({320, 240, 24})), m_frame(FrameBytes(m_format))
{
}

CVideoReplayDriver::~CVideoReplayDriver()
{
    // Stop cuts the connections before the player and sink go.
    Stop();
}

bool CVideoReplayDriver::SetFormat(const BITMAPINFOHEADER& format)
{
    if (!IsDeliverable(format))
        return false;
    m_format = MakeFrameFormat(SizeOf(format));
    // The buffer follows the format, since ConvertVideoFrame refuses an out shorter than one
    // frame.
    m_frame.assign(FrameBytes(m_format), 0);
    return true;
}

void CVideoReplayDriver::Start(FrameSink sink)
{
    // A second Start replaces the player and its connections.
    Stop();
    m_sink = std::move(sink);
    // The receiver is made first and is the context of every connection and of the first-frame
    // timer, so resetting it cuts them all at once.
    m_receiver = std::make_unique<QObject>();
    m_videoSink = std::make_unique<QVideoSink>();
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setVideoOutput(m_videoSink.get());
    m_player->setLoops(m_loop ? QMediaPlayer::Infinite : 1);
    QObject::connect(m_videoSink.get(), &QVideoSink::videoFrameChanged, m_receiver.get(),
                     [this](const QVideoFrame& frame) { OnVideoFrame(frame); });
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_receiver.get(),
                     [this](QMediaPlayer::Error, const QString& text) {
                         std::fprintf(stderr, "veskora: replay of %s: %s\n", qPrintable(m_path), qPrintable(text));
                         CheckFramesCame("the player failed");
                     });
    QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_receiver.get(),
                     [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                             CheckFramesCame("the file ended");
                     });
    // Fires once after 5000 ms; CheckFramesCame does nothing if a frame has come by then.
    QTimer::singleShot(kReplayFirstFrameWaitMs, m_receiver.get(),
                       [this] { CheckFramesCame("none came in the first seconds"); });
    // The path is made absolute here, so a relative path is resolved against the current working
    // directory.
    m_player->setSource(QUrl::fromLocalFile(QFileInfo(m_path).absoluteFilePath()));
    m_player->play();
}

void CVideoReplayDriver::Stop()
{
    // The receiver goes first, so no callback runs on a player being stopped or destroyed.
    m_receiver.reset();
    if (m_player)
        m_player->stop();
    m_player.reset();
    m_videoSink.reset();
    m_sink = nullptr;
}

void CVideoReplayDriver::OnVideoFrame(const QVideoFrame& frame)
{
    // A frame the conversion refuses is dropped and does not count as a frame that came.
    if (m_sink && ConvertVideoFrame(frame, m_format, m_frame)) {
        m_frameCame = true;
        m_sink(m_frame.data(), m_frame.size());
    }
}

void CVideoReplayDriver::CheckFramesCame(const char* why)
{
    // Whichever of the end, the failure and the first-frame timer calls first, the report comes at
    // most once.
    if (m_frameCame || m_toldNoFrames)
        return;
    m_toldNoFrames = true;
    std::fprintf(stderr, "veskora: replay of %s: no frame to play (%s)\n", qPrintable(m_path), why);
    if (m_noFramesSink)
        m_noFramesSink();
}

std::unique_ptr<CCaptureDriver> OpenReplayDriver(const QString& path, bool loop, std::string* error)
{
    // Neither a FIFO nor a device is ever opened: either would hold the start-up.
    if (const std::string kind = NotRegularFileKind(QFile::encodeName(path).toStdString()); !kind.empty()) {
        if (error)
            *error = path.toStdString() + " is " + kind + ", not a regular file";
        return nullptr;
    }
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = "no such file: " + path.toStdString();
        return nullptr;
    }
    // IsSerFile opens the file, which is why it comes only after the regular-file check.
    if (IsSerFile(path))
        return CSerReplayDriver::Open(QFile::encodeName(path).toStdString(), loop, error);
    // A video is not checked further; its decoding errors show when it plays.
    return std::make_unique<CVideoReplayDriver>(path, loop);
}
