#pragma once
// The hand-over from the client library's thread to the device's owner: the library's
// callbacks push events here, the owner takes them all on its own thread. The wake
// function runs on the library's thread after each push, so it must only post to the
// owner's loop (for the panel, a queued call to its pump).
#include "indi/IndiProperty.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

struct IndiEvent {
    enum class Kind { PropertyDefined, PropertyUpdated, PropertyRemoved, Message, ServerLost };
    Kind kind = Kind::Message;
    std::string device;          // the property events and Message: the device's name
    IndiPropertyValue property;  // the property events
    std::string text;            // Message: the device's message
    int exitCode = 0;            // ServerLost: the library's code
};

class CIndiEventQueue {
public:
    explicit CIndiEventQueue(std::function<void()> wake) : m_wake(std::move(wake)) {}

    void Push(IndiEvent event);
    std::deque<IndiEvent> TakeAll();
    // Waits until an event is queued or the time comes; whether one is.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

private:
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<IndiEvent> m_events;
    const std::function<void()> m_wake;
};
