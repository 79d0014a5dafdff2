#pragma once
// The BLOBs an INDI camera sends, decoded into the view's 320 x 240 frame on a thread of
// its own, so a large FITS file never holds up the panel. One BLOB at most waits; a newer
// one replaces it, so a camera faster than the decoder costs frames, never memory.
//
// Two view frames: the decoder writes into the one not on hand, and the two change places
// only while no frame is being handed over, so the owner never sees one half written.
#include "platform/cameraframes/CameraFrameDecoder.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

inline constexpr int kIndiViewWidth = 320;
inline constexpr int kIndiViewHeight = 240;

// A camera frame's size in its own pixels.
struct IndiFrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const IndiFrameSize&) const = default;
};

class CIndiFrameDecoder {
public:
    // A view frame, bottom-up rows of blue, green, red padded to 4 bytes; valid during
    // the call.
    using FrameHandler = std::function<void(std::span<const std::uint8_t> frame)>;

    CIndiFrameDecoder();
    ~CIndiFrameDecoder();
    CIndiFrameDecoder(const CIndiFrameDecoder&) = delete;
    CIndiFrameDecoder& operator=(const CIndiFrameDecoder&) = delete;

    // A BLOB by the format its sender names it with; any thread, the bytes copied.
    void Submit(std::span<const std::uint8_t> data, const std::string& format);
    // The levels later frames are stretched between; false with the reason in *error.
    bool SetStretch(const StretchLevels& levels, std::string* error);
    // The size and pattern of the video stream's raw frames, from the device's properties;
    // a frame's depth, 8 or 16 bits, is what its size says. Until it is set, and for a
    // frame of another size, stream frames are refused.
    void SetStreamShape(const RawFrameShape& shape);

    // On the owner's thread: the newest frame not handed over yet, to handler; false when
    // there is none.
    bool HandOver(const FrameHandler& handler);
    // The size the frame on hand had before it was fitted to the view; zero before any.
    IndiFrameSize FrameOnHandSize() const;
    // The lines of refused BLOBs, each kind once until ForgetRefusals.
    std::vector<std::string> TakeRefusals();
    void ForgetRefusals();
    // BLOBs submitted, and BLOBs done with (decoded or refused; a replaced one never is).
    int Submitted() const;
    int Done() const;

private:
    void DecodeLoop();

    mutable std::mutex m_mutex;
    std::condition_variable m_blobWaiting;
    std::vector<std::uint8_t> m_blob;
    std::string m_format;
    bool m_hasBlob = false;
    bool m_quit = false;
    int m_submitted = 0;
    int m_done = 0;
    StretchLevels m_levels;
    bool m_levelsChanged = false;
    RawFrameShape m_streamShape;
    std::vector<std::uint8_t> m_frames[2];
    int m_onHand = 0;      // the frame handed over; the decoder writes the other
    IndiFrameSize m_onHandSize;
    bool m_fresh = false;  // the frame on hand is new
    std::vector<std::string> m_refusals;
    std::set<std::string> m_told;

    std::thread m_thread;  // last: started once everything it reads exists
};
