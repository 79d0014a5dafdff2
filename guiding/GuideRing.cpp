/*
 * Writes each sample at m_written modulo capacity, so once the ring is full the newest sample
 * overwrites the oldest.
 */
#include "guiding/GuideRing.h"

#include <stdexcept>

CGuideRing::CGuideRing(std::size_t capacity) : m_samples(capacity)
{
    if (capacity == 0)
        throw std::invalid_argument("a guide ring needs room for at least one sample");
}

void CGuideRing::Push(const GuideSample& sample)
{
    m_samples[m_written % m_samples.size()] = sample;
    ++m_written;
}

std::uint64_t CGuideRing::Oldest() const
{
    // With capacity 4 and 6 pushed, indices 2 to 5 remain.
    return m_written > m_samples.size() ? m_written - m_samples.size() : 0;
}

const GuideSample& CGuideRing::At(std::uint64_t index) const
{
    return m_samples[index % m_samples.size()];
}
