/*
 * Gathers one tracking session's figures from guide samples, one at a time, and turns them into a
 * status-log line. Add is the only way in: a Start mark resets every field, each frame adds to
 * counts and running sums, and an End mark only closes the tracked time through Track. Only sums
 * and counts are kept. The RMS and spreads are worked out from them on demand, and Summary formats
 * them through Length.
 */
#include "guiding/SessionFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The spread about the mean from the sums: the shifts are whole pixels of at most 15, so
// the sums are exact and nothing cancels badly.
double Spread(double sum, double sumSquares, int count)
{
    // With no measured frame there is no mean, so 0 comes back instead of a division by zero.
    if (count <= 0)
        return 0.0;
    const double mean = sum / count;
    // Variance is the mean of the squares less the square of the mean. It is clamped at zero so
    // that rounding can never hand sqrt a negative. Example: shifts 1 and 3 give 10/2 = 5, mean 2,
    // 5 − 4 = 1, spread 1.
    return std::sqrt(std::max(sumSquares / count - mean * mean, 0.0));
}

std::string Length(double pixels, double imageScale, bool told)
{
    // Fewer than kRmsFrames measured frames means told is false, and every RMS then shows a dash.
    if (!told)
        return "—";
    char text[64];
    // A scale of 0 means the scale is unknown, so only pixels are shown. At 2.0″/px, 1.50 px reads
    // "1.50 px (3.00″)".
    if (imageScale > 0.0)
        std::snprintf(text, sizeof text, "%.2f px (%.2f″)", pixels, pixels * imageScale);
    else
        std::snprintf(text, sizeof text, "%.2f px", pixels);
    return text;
}

}  // namespace

void CSessionFigures::Add(const GuideSample& sample)
{
    switch (sample.mark) {
    case GuideMark::Start:
        *this = CSessionFigures();
        m_last = sample.time;
        return;
    case GuideMark::End:
        // An End mark adds tracked time but is not counted as a frame.
        Track(sample.time);
        return;
    case GuideMark::Frame:
        break;
    }
    Track(sample.time);
    ++m_frames;
    // A command counts only when it is not STOP and differs from the frame before. RA+, RA+, STOP,
    // RA+ counts 2.
    if (sample.command != MotionCommand::Stop && sample.command != m_previous)
        ++m_commands;
    m_previous = sample.command;
    // Lost frames still count in m_frames, which lowers the inside-band share, but they add
    // nothing to the sums.
    if (sample.lost) {
        ++m_lostFrames;
        return;
    }
    m_sumW += sample.shiftW;
    m_sumH += sample.shiftH;
    m_sumSquaresW += static_cast<double>(sample.shiftW) * sample.shiftW;
    m_sumSquaresH += static_cast<double>(sample.shiftH) * sample.shiftH;
    if (std::abs(sample.shiftW) <= kBand && std::abs(sample.shiftH) <= kBand)
        ++m_insideBand;
}

void CSessionFigures::Track(double time)
{
    // A backward step adds 0 and a long gap adds at most kTrackedGap. Frames at 10.0 s and 13.5 s
    // add 1.0.
    m_tracked += std::clamp(time - m_last, 0.0, kTrackedGap);
    m_last = time;
}

double CSessionFigures::RmsW() const
{
    const int measured = m_frames - m_lostFrames;
    // RMS about zero: the square root of the mean square over measured frames only.
    return measured > 0 ? std::sqrt(m_sumSquaresW / measured) : 0.0;
}

double CSessionFigures::RmsH() const
{
    const int measured = m_frames - m_lostFrames;
    return measured > 0 ? std::sqrt(m_sumSquaresH / measured) : 0.0;
}

SessionRms CSessionFigures::Rms() const
{
    const int measured = m_frames - m_lostFrames;
    return {RmsW(), RmsH(), Spread(m_sumW, m_sumSquaresW, measured), Spread(m_sumH, m_sumSquaresH, measured)};
}

double CSessionFigures::ShareInsideBand() const
{
    // The share is taken over all frames, lost ones included.
    return m_frames > 0 ? static_cast<double>(m_insideBand) / m_frames : 0.0;
}

std::string CSessionFigures::Summary(double imageScale) const
{
    const double seconds = Duration() > 0.0 ? Duration() : 0.0;
    // 125.3 s splits into 2 whole minutes and 5.3 s.
    const int minutes = static_cast<int>(seconds / 60.0);
    const SessionRms rms = Rms();
    const bool told = MeasuredFrames() >= kRmsFrames;
    char text[512];
    std::snprintf(text, sizeof text,
                  "추적 요약: %d분 %.1f초, %d프레임, 기준 대비 RA RMS %s, DEC RMS %s, "
                  "평균 대비 RA RMS %s, DEC RMS %s, ±%d px 안 %.1f%%, 놓친 프레임 %d, 보정 명령 %d회",
                  minutes, seconds - minutes * 60.0, m_frames, Length(rms.referenceRa, imageScale, told).c_str(),
                  Length(rms.referenceDec, imageScale, told).c_str(), Length(rms.meanRa, imageScale, told).c_str(),
                  Length(rms.meanDec, imageScale, told).c_str(), kBand, 100.0 * ShareInsideBand(), m_lostFrames,
                  m_commands);
    return text;
}
