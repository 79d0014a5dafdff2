/*
 * Hands events from the library's thread to the owner: Push appends under the mutex, then wakes
 * any WaitUntil and calls the wake function outside the lock, and TakeAll empties the queue in one
 * swap.
 */
#include "indi/IndiEventQueue.h"

void CIndiEventQueue::Push(IndiEvent event)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    m_queued.notify_all();
    if (m_wake)
        m_wake();
}

std::deque<IndiEvent> CIndiEventQueue::TakeAll()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<IndiEvent> taken;
    taken.swap(m_events);
    return taken;
}

bool CIndiEventQueue::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate guards against spurious wakeups, and it is checked at the deadline too, so the
    // result is true whenever an event is queued.
    return m_queued.wait_until(lock, deadline, [this] { return !m_events.empty(); });
}
