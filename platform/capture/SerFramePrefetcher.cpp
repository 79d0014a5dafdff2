/*
 * Runs one worker thread over state guarded by m_mutex. Request stores the wanted job and wakes
 * the worker; Run reads and fits the frame with the lock released, stores it as m_made and calls
 * onReady; Take hands it out only when the index and size match the caller's.
 */
#include "platform/capture/SerFramePrefetcher.h"

#include "platform/capture/CaptureDriver.h"

namespace {

bool SameFormat(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b)
{
    // Two formats count as the same when SizeOf gives equal results; other header fields are not
    // compared.
    return SizeOf(a) == SizeOf(b);
}

}  // namespace

CSerFramePrefetcher::CSerFramePrefetcher(CSerFrameSource& source, std::function<void()> onReady)
    : m_source(source), m_onReady(std::move(onReady)), m_thread([this] { Run(); })
{
}

CSerFramePrefetcher::~CSerFramePrefetcher()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so the worker cannot miss it between checking and waiting; join then
        // waits for any read in progress.
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void CSerFramePrefetcher::Request(std::uint64_t index, const BITMAPINFOHEADER& format)
{
    {
        const std::lock_guard lock(m_mutex);
        m_requested = Job{index, format};
    }
    m_wake.notify_one();
}

CSerFramePrefetcher::Taken CSerFramePrefetcher::Take(std::uint64_t index, const BITMAPINFOHEADER& format,
                                                     std::vector<BYTE>& out, std::string* error)
{
    const std::lock_guard lock(m_mutex);
    // A frame made for another index or size stays in place until a later Take or the next made
    // frame replaces it.
    if (!m_made || m_made->job.index != index || !SameFormat(m_made->job.format, format))
        return Taken::Pending;
    Made made = std::move(*m_made);
    m_made.reset();
    if (!made.ok) {
        if (error)
            *error = made.error;
        return Taken::Failed;
    }
    out = std::move(made.frame);
    return Taken::Frame;
}

void CSerFramePrefetcher::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_requested; });
        if (m_quit)
            return;
        Made made;
        made.job = *m_requested;
        m_requested.reset();
        // Unlocked while reading, so Request and Take never wait on the file.
        lock.unlock();
        made.frame.resize(FrameBytes(made.job.format));
        made.ok = m_source.ReadFrame(made.job.index, made.job.format, made.frame, &made.error);
        lock.lock();
        m_made = std::move(made);
        // onReady runs unlocked, so it may call Request or Take without deadlock.
        lock.unlock();
        m_onReady();
        lock.lock();
    }
}
