#pragma once
// Reads and fits a SER file's frames on a thread of its own, one frame ahead of the
// replay, so that reading a large frame never holds up the UI thread. It holds at most
// the frame being made and the one made last, whatever size the file's frames are.
#include "platform/capture/SerFrameSource.h"
#include "platform/dialog/VideoTypes.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CSerFramePrefetcher {
public:
    // onReady is called on the prefetcher's thread each time a frame has been made.
    CSerFramePrefetcher(CSerFrameSource& source, std::function<void()> onReady);
    ~CSerFramePrefetcher();
    CSerFramePrefetcher(const CSerFramePrefetcher&) = delete;
    CSerFramePrefetcher& operator=(const CSerFramePrefetcher&) = delete;

    // Asks for frame index in format; replaces a request not yet begun.
    void Request(std::uint64_t index, const BITMAPINFOHEADER& format);

    enum class Taken { Frame, Failed, Pending };
    // The frame made for index in format, moved into out; Failed with the reason when it
    // could not be read; Pending until it has been made.
    Taken Take(std::uint64_t index, const BITMAPINFOHEADER& format, std::vector<BYTE>& out, std::string* error);

private:
    struct Job {
        std::uint64_t index = 0;
        BITMAPINFOHEADER format{};
    };
    struct Made {
        Job job;
        bool ok = false;
        std::vector<BYTE> frame;
        std::string error;
    };

    void Run();

    CSerFrameSource& m_source;
    std::function<void()> m_onReady;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_requested;
    std::optional<Made> m_made;
    bool m_quit = false;
    std::thread m_thread;  // last: starts once everything it uses is there
};
