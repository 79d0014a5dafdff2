#include "guiding/SessionFigures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

void CSessionFigures::Add(const GuideSample& sample)
{
    switch (sample.mark) {
    case GuideMark::Start:
        *this = CSessionFigures();
        m_start = m_end = sample.time;
        return;
    case GuideMark::End:
        m_end = sample.time;
        return;
    case GuideMark::Frame:
        break;
    }
    m_end = sample.time;
    ++m_frames;
    if (sample.command != MotionCommand::Stop && sample.command != m_previous)
        ++m_commands;
    m_previous = sample.command;
    if (sample.lost) {
        ++m_lostFrames;
        return;
    }
    m_sumSquaresW += static_cast<double>(sample.shiftW) * sample.shiftW;
    m_sumSquaresH += static_cast<double>(sample.shiftH) * sample.shiftH;
    if (std::abs(sample.shiftW) <= kBand && std::abs(sample.shiftH) <= kBand)
        ++m_insideBand;
}

double CSessionFigures::RmsW() const
{
    const int measured = m_frames - m_lostFrames;
    return measured > 0 ? std::sqrt(m_sumSquaresW / measured) : 0.0;
}

double CSessionFigures::RmsH() const
{
    const int measured = m_frames - m_lostFrames;
    return measured > 0 ? std::sqrt(m_sumSquaresH / measured) : 0.0;
}

double CSessionFigures::ShareInsideBand() const
{
    return m_frames > 0 ? static_cast<double>(m_insideBand) / m_frames : 0.0;
}

std::string CSessionFigures::Summary() const
{
    const double seconds = Duration() > 0.0 ? Duration() : 0.0;
    const int minutes = static_cast<int>(seconds / 60.0);
    char text[256];
    std::snprintf(text, sizeof text,
                  "추적 요약: %d분 %.1f초, %d프레임, RA RMS %.2f px, DEC RMS %.2f px, "
                  "±%d px 안 %.1f%%, 놓친 프레임 %d, 보정 명령 %d회",
                  minutes, seconds - minutes * 60.0, m_frames, RmsW(), RmsH(), kBand,
                  100.0 * ShareInsideBand(), m_lostFrames, m_commands);
    return text;
}
