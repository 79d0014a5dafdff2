#pragma once
// Capture drivers that play a file instead of a camera (--replay): a SER file, paced by
// its timestamps or at 15 frames a second, or any video Qt Multimedia plays, decoded by
// QMediaPlayer into a QVideoSink and converted as a camera's frames are. Either may
// start again at the end (--replay-loop).
#include "platform/capture/CaptureDriver.h"
#include "platform/capture/SerFramePrefetcher.h"
#include "platform/capture/SerFrameSource.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QMediaPlayer;
class QObject;
class QTimer;
class QVideoFrame;
class QVideoSink;

// Frame interval of a file without timestamps: 15 frames a second.
constexpr double kReplayFrameIntervalMs = 1000.0 / 15.0;
// A video that has shown no frame this long after it started has none to show.
constexpr int kReplayFirstFrameWaitMs = 5000;

class CSerReplayDriver : public CCaptureDriver {
public:
    // Null, with the reason, when the file does not play.
    static std::unique_ptr<CSerReplayDriver> Open(const std::string& path, bool loop, std::string* error);
    ~CSerReplayDriver() override;

    BITMAPINFOHEADER Format() const override { return m_format; }
    bool SetFormat(const BITMAPINFOHEADER& format) override;
    std::vector<FrameSize> Sizes() const override { return StandardFrameSizes(); }
    void Start(FrameSink sink) override;
    void Stop() override;

    // Whether the file has played to its end (never with the loop on).
    bool Ended() const { return !m_loop && m_next >= m_source.FrameCount(); }

private:
    explicit CSerReplayDriver(bool loop);
    // The next frame is due: delivered as soon as the prefetcher has made it.
    void DeliverDue();
    void DeliverWhenMade();
    void ScheduleNext();
    double DueTime(std::uint64_t index) const;

    CSerFrameSource m_source;
    bool m_loop;
    BITMAPINFOHEADER m_format;
    std::vector<BYTE> m_frame;
    FrameSink m_sink;
    std::unique_ptr<QTimer> m_timer;
    QElapsedTimer m_clock;   // since the pass through the file began
    double m_originMs = 0.0;  // the file's time at which the clock read zero
    std::uint64_t m_next = 0;
    bool m_due = false;
    bool m_toldFailure = false;
    // Last: its thread ends before the source and the timer it tells through go.
    std::unique_ptr<CSerFramePrefetcher> m_prefetcher;
};

class CVideoReplayDriver : public CCaptureDriver {
public:
    CVideoReplayDriver(const QString& path, bool loop);
    ~CVideoReplayDriver() override;

    BITMAPINFOHEADER Format() const override { return m_format; }
    bool SetFormat(const BITMAPINFOHEADER& format) override;
    std::vector<FrameSize> Sizes() const override { return StandardFrameSizes(); }
    void Start(FrameSink sink) override;
    void Stop() override;
    void SetNoFramesSink(NoFramesSink sink) override { m_noFramesSink = std::move(sink); }

    // The player, for a test to watch it reach the end.
    QMediaPlayer* Player() const { return m_player.get(); }

private:
    void OnVideoFrame(const QVideoFrame& frame);
    // Told when the player ends, fails or has shown nothing for a while: without a
    // frame so far, standard error and the no-frames sink hear it, once.
    void CheckFramesCame(const char* why);

    QString m_path;
    bool m_loop;
    BITMAPINFOHEADER m_format;
    std::vector<BYTE> m_frame;
    FrameSink m_sink;
    NoFramesSink m_noFramesSink;
    bool m_frameCame = false;
    bool m_toldNoFrames = false;
    // As in the camera driver: frames arrive through this object, which goes first.
    std::unique_ptr<QObject> m_receiver;
    std::unique_ptr<QVideoSink> m_videoSink;
    std::unique_ptr<QMediaPlayer> m_player;
};

// A SER file (known by its first bytes) or else a video. Null, with the reason, for a
// file that does not exist or a SER file that does not play; a video's decoding errors
// show once it plays.
std::unique_ptr<CCaptureDriver> OpenReplayDriver(const QString& path, bool loop, std::string* error);
