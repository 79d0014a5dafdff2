#pragma once
// A capture driver whose frames come from a function instead of a camera: the program
// supplies the source (the simulated telescope's Sun), and the driver asks it for a
// frame every interval, on a timer in real time.
#include "platform/capture/CaptureDriver.h"

#include <memory>
#include <vector>

class QTimer;

class CSimulatedCaptureDriver : public CCaptureDriver {
public:
    // Fills a buffer of size bytes with one frame of the driver's format.
    using FrameSource = std::function<void(BYTE* data, std::size_t size)>;

    // The source draws frames of this one size; the driver offers no other.
    CSimulatedCaptureDriver(FrameSource source, FrameSize size = {320, 240, 24}, int intervalMs = 66);
    ~CSimulatedCaptureDriver() override;

    BITMAPINFOHEADER Format() const override { return m_format; }
    bool SetFormat(const BITMAPINFOHEADER& format) override;
    std::vector<FrameSize> Sizes() const override { return {SizeOf(m_format)}; }
    void Start(FrameSink sink) override;
    void Stop() override;

private:
    void Deliver();

    FrameSource m_source;
    BITMAPINFOHEADER m_format;
    std::vector<BYTE> m_frame;
    FrameSink m_sink;
    std::unique_ptr<QTimer> m_timer;
};
