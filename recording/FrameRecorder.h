#pragma once
// Records the frames the view receives into a SER file without ever holding up the
// frame path: each frame is copied into one of a fixed number of slots made when the
// recording starts, and a thread of its own writes the slots to the file. When every
// slot is still waiting (a slow or full disk) the frame is dropped and counted. The
// header's frame count is brought up to date every second, so a killed program leaves a
// file that reads back.
#include "recording/SerWriter.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordingFigures {
    std::uint64_t written = 0;  // frames in the file
    std::uint64_t dropped = 0;  // frames that never reached it
    std::string error;          // why the file stopped taking frames; empty when it never did
};

class CFrameRecorder {
public:
    // About two seconds of frames at the view's rate.
    static constexpr std::size_t kDefaultSlots = 32;

    explicit CFrameRecorder(std::size_t slots = kDefaultSlots);
    ~CFrameRecorder();
    CFrameRecorder(const CFrameRecorder&) = delete;
    CFrameRecorder& operator=(const CFrameRecorder&) = delete;

    // Starts a file of width x height blue-green-red frames, rows bottom-up as the capture
    // service gives them; startTime is the first frame's UTC time in the format's ticks.
    // False, with the reason, when the file cannot be made.
    bool Start(const std::string& path, int width, int height, std::int64_t startTime,
               std::string* error);
    bool Recording() const { return m_thread.joinable(); }

    // The frame path: copies one frame (capturedMs: the capture service's frame time) into a
    // free slot, or counts it dropped. A frame of another size is dropped too.
    void Push(const std::uint8_t* data, std::size_t size, std::uint32_t capturedMs);

    // So far, as the frame path sees it: frames taken into a slot, and frames dropped for
    // want of a free slot or for their size. A disk that fails shows only at Stop.
    std::uint64_t Taken() const { return m_offered - m_droppedAtPush; }
    std::uint64_t Dropped() const { return m_droppedAtPush; }

    // Writes what the slots still hold, closes the file and tells how it went.
    RecordingFigures Stop();

    // Called on the writer's thread before each frame is written: lets a test stand in for
    // a slow disk.
    void SetBeforeWrite(std::function<void()> hook) { m_beforeWrite = std::move(hook); }
    // How often the header's frame count is brought up to date.
    void SetSyncInterval(std::chrono::milliseconds interval) { m_syncInterval = interval; }

private:
    struct Slot {
        std::vector<std::uint8_t> pixels;
        std::int64_t time = 0;
    };
    void WriteLoop();

    std::vector<Slot> m_slots;
    std::size_t m_frameBytes = 0;
    // Slots from m_first to m_first + m_queued (modulo the slot count) wait for the writer.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::size_t m_first = 0;
    std::size_t m_queued = 0;
    bool m_stopping = false;

    std::int64_t m_startTime = 0;
    bool m_hasFirstFrame = false;
    std::uint32_t m_firstCapturedMs = 0;
    // Frames handed to Push; those not in the file when it closes were dropped.
    std::uint64_t m_offered = 0;
    std::uint64_t m_droppedAtPush = 0;
    CSerWriter m_writer;
    std::function<void()> m_beforeWrite;
    std::chrono::milliseconds m_syncInterval{1000};
    std::thread m_thread;
};
