#pragma once
// The guide record: a fixed ring of the most recent samples, allocated once. The frame
// path only writes into it; the graph and the log each read it from their own position
// on a timer. Every user runs on the panel's thread (the capture service delivers frames
// there), so the ring needs no locking.
#include "guiding/GuideSample.h"

#include <cstdint>
#include <vector>

// Ten minutes at the view's 66 ms frame interval is 9,091 frames; the rest is headroom
// for faster cameras and for a reader that falls behind.
constexpr std::size_t kGuideRingCapacity = 16384;

class CGuideRing {
public:
    explicit CGuideRing(std::size_t capacity = kGuideRingCapacity);

    void Push(const GuideSample& sample);
    // How many samples were ever pushed; the index of the next one.
    std::uint64_t Written() const { return m_written; }
    std::size_t Capacity() const { return m_samples.size(); }
    // The oldest index still held.
    std::uint64_t Oldest() const;
    // The sample at index; only for Oldest() <= index < Written().
    const GuideSample& At(std::uint64_t index) const;

    // Hands visit every sample from next on, oldest first, and moves next past them.
    // Answers how many were overwritten before this reader got to them.
    template <typename Visit>
    std::uint64_t ReadFrom(std::uint64_t& next, Visit&& visit) const
    {
        std::uint64_t skipped = 0;
        if (next < Oldest()) {
            skipped = Oldest() - next;
            next = Oldest();
        }
        for (; next < m_written; ++next)
            visit(At(next));
        return skipped;
    }

private:
    std::vector<GuideSample> m_samples;
    std::uint64_t m_written = 0;
};
