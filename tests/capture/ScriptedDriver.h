#pragma once
// A capture driver under the test's control: it starts in a chosen format, records every
// format it is sent, and delivers the frames the test pushes. The script outlives the
// driver, so the test can see what happened after the window let it go.
#include "platform/capture/CaptureDrivers.h"

#include <memory>
#include <vector>

struct DriverScript {
    BITMAPINFOHEADER format = MakeFrameFormat({320, 240, 24});
    std::vector<FrameSize> sizes = StandardFrameSizes();
    std::vector<BITMAPINFOHEADER> sent;  // every SetFormat, as sent
    CCaptureDriver::FrameSink sink;      // set while started
    CCaptureDriver::PresenceSink presence;  // set while a window holds the driver
    CCaptureDriver::NoFramesSink noFrames;  // likewise
    int starts = 0;
    int stops = 0;
    int alive = 0;  // drivers of this script not yet destroyed

    // Delivers one frame if the driver is started; false if not.
    bool Push(const std::vector<BYTE>& frame) const
    {
        if (!sink)
            return false;
        sink(frame.data(), frame.size());
        return true;
    }
    // The device vanishes or comes back, as the system tells a camera driver.
    bool SetPresent(bool present) const
    {
        if (!presence)
            return false;
        presence(present);
        return true;
    }
    // The file the driver plays has given no frame to show.
    bool TellNoFrames() const
    {
        if (!noFrames)
            return false;
        noFrames();
        return true;
    }
};

class ScriptedDriver : public CCaptureDriver {
public:
    explicit ScriptedDriver(std::shared_ptr<DriverScript> script) : m_script(std::move(script))
    {
        ++m_script->alive;
    }
    ~ScriptedDriver() override
    {
        m_script->sink = nullptr;
        m_script->presence = nullptr;
        m_script->noFrames = nullptr;
        --m_script->alive;
    }

    BITMAPINFOHEADER Format() const override { return m_script->format; }
    bool SetFormat(const BITMAPINFOHEADER& format) override
    {
        m_script->sent.push_back(format);
        if (!IsDeliverable(format))
            return false;
        m_script->format = MakeFrameFormat(SizeOf(format));
        return true;
    }
    std::vector<FrameSize> Sizes() const override { return m_script->sizes; }
    void Start(FrameSink sink) override
    {
        ++m_script->starts;
        m_script->sink = std::move(sink);
    }
    void Stop() override
    {
        ++m_script->stops;
        m_script->sink = nullptr;
    }
    void SetPresenceSink(PresenceSink sink) override { m_script->presence = std::move(sink); }
    void SetNoFramesSink(NoFramesSink sink) override { m_script->noFrames = std::move(sink); }

private:
    std::shared_ptr<DriverScript> m_script;
};

// Makes driver 0 a scripted driver (or no driver at all when script is null) for the
// lifetime of the object.
class ScriptedDriverInstalled {
public:
    explicit ScriptedDriverInstalled(std::shared_ptr<DriverScript> script)
    {
        m_previous = SetCaptureDriverFactory([script](int index) -> std::unique_ptr<CCaptureDriver> {
            if (index != 0 || !script)
                return nullptr;
            return std::make_unique<ScriptedDriver>(script);
        });
    }
    ~ScriptedDriverInstalled() { SetCaptureDriverFactory(std::move(m_previous)); }
    ScriptedDriverInstalled(const ScriptedDriverInstalled&) = delete;
    ScriptedDriverInstalled& operator=(const ScriptedDriverInstalled&) = delete;

private:
    CaptureDriverFactory m_previous;
};

// A 24-bit frame of one colour (blue, green, red bytes), bottom-up rows of the format.
inline std::vector<BYTE> SolidFrame(const BITMAPINFOHEADER& format, BYTE b, BYTE g, BYTE r)
{
    std::vector<BYTE> frame(FrameBytes(format), 0);
    const std::size_t stride = FrameStride(format);
    for (LONG y = 0; y < format.biHeight; ++y)
        for (LONG x = 0; x < format.biWidth; ++x) {
            BYTE* p = frame.data() + y * stride + x * 3;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return frame;
}
