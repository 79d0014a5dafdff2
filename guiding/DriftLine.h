#pragma once
// A straight line through readings over time that forgets slowly: each reading weighs
// exp(-age / memory). The precise mode reads an axis's drift off its slope, and its error
// off the line where seeing shakes the single frames. Times are kept from the line's first
// reading, so the sums stay small however long guiding runs.
#include <optional>

class CDriftLine {
public:
    explicit CDriftLine(double memory) : m_memory(memory) {}

    // The readings so far lose the weight their age since the last one costs them.
    void Forget(double time);
    void Add(double time, double value);
    // No readings: the next one starts a new line at its own time.
    void Restart() { m_weight = 0.0; }
    bool Empty() const { return m_weight == 0.0; }

    double Weight() const { return m_weight; }
    // Seconds from the line's first reading to time.
    double Span(double time) const { return time - m_origin; }
    // The least-squares slope, value per second; none while the readings' times do not
    // spread (fewer than two distinct ones).
    std::optional<double> Slope() const;
    // How far that slope may be off (one standard deviation), value per second, for
    // readings that scatter by scatter about the line; none while there is no slope.
    std::optional<double> SlopeScatter(double scatter) const;
    // The value at time on the line of the given slope through the readings' weighted
    // centre. Only for a line with readings.
    double ValueAt(double time, double slope) const;

private:
    double Spread() const { return m_weight * m_sumTT - m_sumT * m_sumT; }

    double m_memory;
    double m_origin = 0.0;
    double m_last = 0.0;
    double m_weight = 0.0;
    double m_sumT = 0.0;
    double m_sumTT = 0.0;
    double m_sumV = 0.0;
    double m_sumTV = 0.0;
};
