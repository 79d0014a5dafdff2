/*
 * Wraps a replay driver as a CCaptureDriver that passes format, sizes, presence and stop straight
 * through and adds an end notice to Start. For a SER driver, each delivered frame queues a check
 * of Ended; for a video driver, the player's EndOfMedia status marks the end. TellEnd lets onEnd
 * run only the first time.
 */
#include "platform/capture/ReplayEndWatch.h"

#include "platform/capture/ReplayDrivers.h"

#include <QMediaPlayer>
#include <QTimer>

namespace {

class CReplayEndWatch : public CCaptureDriver {
public:
    CReplayEndWatch(std::unique_ptr<CCaptureDriver> driver, std::function<void()> onEnd)
        : m_driver(std::move(driver)), m_onEnd(std::move(onEnd))
    {
    }

    BITMAPINFOHEADER Format() const override { return m_driver->Format(); }
    bool SetFormat(const BITMAPINFOHEADER& format) override { return m_driver->SetFormat(format); }
    std::vector<FrameSize> Sizes() const override { return m_driver->Sizes(); }
    void SetPresenceSink(PresenceSink sink) override { m_driver->SetPresenceSink(std::move(sink)); }
    void Stop() override { m_driver->Stop(); }

    void Start(FrameSink sink) override
    {
        // dynamic_cast gives null for any other driver, and then no check is queued.
        auto* ser = dynamic_cast<CSerReplayDriver*>(m_driver.get());
        // The player counts a frame as played once its sink has returned: it is asked
        // right after.
        m_driver->Start([this, ser, sink = std::move(sink)](const BYTE* data, std::size_t size) {
            sink(data, size);
            if (ser)
                QTimer::singleShot(0, &m_context, [this, ser] {
                    if (ser->Ended())
                        TellEnd();
                });
        });
        // The player exists only once Start has made it, so the connection follows
        // m_driver->Start; with the player as context, the connection ends when Stop destroys it.
        if (auto* video = dynamic_cast<CVideoReplayDriver*>(m_driver.get()); video && video->Player()) {
            QObject::connect(video->Player(), &QMediaPlayer::mediaStatusChanged, video->Player(),
                             [this](QMediaPlayer::MediaStatus status) {
                                 if (status == QMediaPlayer::EndOfMedia)
                                     TellEnd();
                             });
        }
    }

private:
    void TellEnd()
    {
        if (m_told)
            return;
        m_told = true;
        if (m_onEnd)
            m_onEnd();
    }

    QObject m_context;  // what is asked later goes with the watch
    std::unique_ptr<CCaptureDriver> m_driver;
    std::function<void()> m_onEnd;
    bool m_told = false;
};

}  // namespace

std::unique_ptr<CCaptureDriver> WatchReplayEnd(std::unique_ptr<CCaptureDriver> driver, std::function<void()> onEnd)
{
    if (!driver)
        return nullptr;
    return std::make_unique<CReplayEndWatch>(std::move(driver), std::move(onEnd));
}
