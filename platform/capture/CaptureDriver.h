#pragma once
// Capture drivers: the sources of frames a capture window connects to by index. A
// driver delivers whole frames in the format last set, rows bottom-up and padded to
// 4 bytes, 24-bit blue-green-red or 16-bit 5-5-5.
#include "platform/dialog/VideoTypes.h"

#include <cstddef>
#include <functional>
#include <vector>

class QWidget;

struct FrameSize {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    bool operator==(const FrameSize&) const = default;
};

class CCaptureDriver {
public:
    // Receives each delivered frame on the UI thread; the data is valid during the call.
    using FrameSink = std::function<void(const BYTE* data, std::size_t size)>;
    // Told on the UI thread when the device vanishes (frames stop) and when it comes back
    // (frames go on by themselves).
    using PresenceSink = std::function<void(bool present)>;
    // Told once, on the UI thread, when a file played in place of a camera gives no frame
    // to show.
    using NoFramesSink = std::function<void()>;

    virtual ~CCaptureDriver() = default;

    virtual BITMAPINFOHEADER Format() const = 0;
    // False, with the format unchanged, for a format the driver cannot deliver.
    virtual bool SetFormat(const BITMAPINFOHEADER& format) = 0;
    // What the driver's format dialog offers.
    virtual std::vector<FrameSize> Sizes() const = 0;
    // Delivers frames to sink until Stop.
    virtual void Start(FrameSink sink) = 0;
    virtual void Stop() = 0;
    // A driver whose device cannot vanish never calls it.
    virtual void SetPresenceSink(PresenceSink /*sink*/) {}
    // A driver that always has frames never calls it.
    virtual void SetNoFramesSink(NoFramesSink /*sink*/) {}
    // The device's own settings (an astronomy camera's exposure, gain, ...), shown in a
    // dialog of the driver's over parent; a driver whose device has none has no dialog.
    virtual bool HasSettings() const { return false; }
    virtual void ShowSettings(QWidget* /*parent*/) {}
};

// The format block of bottom-up, uncompressed frames of this size and depth.
BITMAPINFOHEADER MakeFrameFormat(const FrameSize& size);
FrameSize SizeOf(const BITMAPINFOHEADER& format);
// True for what a driver can deliver: BI_RGB, 16 or 24 bits, bottom-up, 1 to 4096
// pixels each way.
bool IsDeliverable(const BITMAPINFOHEADER& format);
// A row's bytes, padded to a multiple of 4, and a whole frame's.
std::size_t FrameStride(const BITMAPINFOHEADER& format);
std::size_t FrameBytes(const BITMAPINFOHEADER& format);

// The sizes a camera offers: 160 x 120, 320 x 240 and 640 x 480 at 24 and 16 bits.
std::vector<FrameSize> StandardFrameSizes();
