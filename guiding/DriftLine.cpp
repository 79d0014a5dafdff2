/*
 * Keeps least-squares sums of readings against time, with older readings weighted down
 * exponentially. Forget scales the sums by the age since the last reading, and Add appends a
 * reading at weight one. Slope, SlopeScatter and ValueAt then solve the fit from the same five
 * sums.
 */
#include "guiding/DriftLine.h"

#include <cmath>

void CDriftLine::Forget(double time)
{
    if (m_weight <= 0.0)
        return;
    // A reading 2·memory seconds after the last one scales every sum by exp(-2), about 0.135.
    // Scaling all five by one factor leaves the slope unchanged.
    const double kept = std::exp(-(time - m_last) / m_memory);
    m_weight *= kept;
    m_sumT *= kept;
    m_sumTT *= kept;
    m_sumV *= kept;
    m_sumTV *= kept;
}

void CDriftLine::Add(double time, double value)
{
    // An empty line measures time from this reading and clears the old sums.
    if (m_weight == 0.0) {
        m_origin = time;
        m_sumT = m_sumTT = m_sumV = m_sumTV = 0.0;
    }
    const double t = time - m_origin;
    m_weight += 1.0;
    m_sumT += t;
    m_sumTT += t * t;
    m_sumV += value;
    m_sumTV += t * value;
    m_last = time;
}

std::optional<double> CDriftLine::Slope() const
{
    const double spread = Spread();
    if (!(spread > 0.0))
        return std::nullopt;
    return (m_weight * m_sumTV - m_sumT * m_sumV) / spread;
}

std::optional<double> CDriftLine::SlopeScatter(double scatter) const
{
    const double spread = Spread();
    if (!(spread > 0.0))
        return std::nullopt;
    return scatter * std::sqrt(m_weight / spread);
}

double CDriftLine::ValueAt(double time, double slope) const
{
    return (m_sumV - slope * m_sumT) / m_weight + slope * (time - m_origin);
}
