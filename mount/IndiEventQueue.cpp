/*
 * Queues events for the owner under a mutex and calls the wake function after each push, outside
 * the lock; TakeAll swaps the whole queue out at once.
 */
#include "mount/IndiEventQueue.h"

void CIndiEventQueue::Push(IndiEvent event)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
    }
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
