/*
 * Copies each pushed frame into a ring of slots made at Start on the caller's thread, and a writer
 * thread appends them in order through a SER writer. The two threads share only m_first, m_queued
 * and m_stopping under the mutex. Pixel copies and file writes run unlocked, because a slot
 * belongs to one side at a time: Push's until it is queued, the writer's until it is released.
 * Start must come before Push. Stop lets the writer empty the queue, joins it, finishes the file,
 * and counts as dropped every frame offered but not written.
 */
#include "recording/FrameRecorder.h"

#include <algorithm>

namespace {

// 10,000 ticks per millisecond.
constexpr std::int64_t kTicksPerMillisecond = kSerTicksPerSecond / 1000;
// Timestamps for an hour of frames are reserved up front.
constexpr std::size_t kReservedTimestamps = 60 * 60 * 16;

}  // namespace

// At least one slot, since the ring arithmetic takes the index modulo the slot count.
CFrameRecorder::CFrameRecorder(std::size_t slots) : m_slots(slots == 0 ? 1 : slots) {}

CFrameRecorder::~CFrameRecorder()
{
    Stop();
}

bool CFrameRecorder::Start(const std::string& path, int width, int height, std::int64_t startTime,
                           std::string* error)
{
    // A Start during a recording first finishes the file in progress.
    Stop();
    SerHeader header;
    header.colourId = kSerBgr;
    header.width = width;
    header.height = height;
    header.bitsPerPlane = 8;
    header.dateTime = startTime;
    header.dateTimeUtc = startTime;
    SetSerText(header.observer, "");
    SetSerText(header.instrument, "Veskora webcam");
    SetSerText(header.telescope, "");
    if (!m_writer.Open(path, header, kReservedTimestamps, error))
        return false;
    m_frameBytes = SerFrameBytes(header);
    // Each slot holds exactly one frame, so Push copies without allocating.
    for (Slot& slot : m_slots)
        slot.pixels.assign(m_frameBytes, 0);
    m_first = m_queued = 0;
    m_stopping = false;
    m_startTime = startTime;
    m_hasFirstFrame = false;
    m_offered = 0;
    m_droppedAtPush = 0;
    // Recording() turns true only here, so after a failed Open, Push ignores frames.
    m_thread = std::thread([this] { WriteLoop(); });
    return true;
}

void CFrameRecorder::Push(const std::uint8_t* data, std::size_t size, std::uint32_t capturedMs)
{
    if (!Recording())
        return;
    ++m_offered;
    // For a 640 x 480 recording m_frameBytes is 921,600; any other size is dropped.
    if (size != m_frameBytes || !data) {
        ++m_droppedAtPush;
        return;
    }
    // The first frame's capture time becomes time zero: with it at 4294967290 ms, a frame at 6 ms
    // after the clock wraps lands 12 ms, or 120,000 ticks, after startTime.
    if (!m_hasFirstFrame) {
        m_hasFirstFrame = true;
        m_firstCapturedMs = capturedMs;
    }
    std::size_t free = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_queued == m_slots.size()) {
            ++m_droppedAtPush;
            return;
        }
        // The free slot follows the queued run: with m_first 30 and 5 queued of 32 slots, it is
        // slot 3.
        free = (m_first + m_queued) % m_slots.size();
    }
    // The writer never touches a slot that is not queued: this copy runs unlocked.
    Slot& slot = m_slots[free];
    std::copy(data, data + size, slot.pixels.begin());
    // Unsigned difference: right across the capture clock's wrap.
    slot.time = m_startTime + static_cast<std::int64_t>(capturedMs - m_firstCapturedMs) * kTicksPerMillisecond;
    {
        // The slot is queued only after its pixels and time are in place, so the writer always
        // sees it whole.
        std::lock_guard lock(m_mutex);
        ++m_queued;
    }
    m_wake.notify_one();
}

void CFrameRecorder::WriteLoop()
{
    auto lastSync = std::chrono::steady_clock::now();
    for (;;) {
        bool haveFrame = false;
        std::size_t next = 0;
        {
            std::unique_lock lock(m_mutex);
            // The wait is bounded by the sync interval, so the header count is still brought up to
            // date when no frames arrive.
            m_wake.wait_for(lock, m_syncInterval, [this] { return m_queued > 0 || m_stopping; });
            haveFrame = m_queued > 0;
            // The loop ends only when the queue is empty, so Stop writes every frame already
            // queued.
            if (!haveFrame && m_stopping)
                break;
            next = m_first;
        }
        if (haveFrame) {
            if (m_beforeWrite)
                m_beforeWrite();
            const Slot& slot = m_slots[next];
            // A failed write shows only through the writer's Failed and Error, read at Stop.
            m_writer.Append(slot.pixels.data(), true, slot.time);
            std::lock_guard lock(m_mutex);
            // The slot is released only after its write, so Push cannot overwrite pixels still
            // being written.
            m_first = (m_first + 1) % m_slots.size();
            --m_queued;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastSync >= m_syncInterval) {
            m_writer.SyncCount();
            lastSync = now;
        }
    }
}

RecordingFigures CFrameRecorder::Stop()
{
    // With no writer thread, as before any Start or after a Stop, the figures are all zero.
    if (!m_thread.joinable())
        return {};
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    m_writer.Finish();
    RecordingFigures figures;
    figures.written = m_writer.Frames();
    // Frames lost at Push and frames the writer never wrote both count: 100 offered, 3 refused at
    // Push and 90 written gives 10 dropped.
    figures.dropped = m_offered - figures.written;
    if (m_writer.Failed())
        figures.error = m_writer.Error();
    return figures;
}
