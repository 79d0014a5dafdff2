#include "guiding/BacklashEstimate.h"

namespace {

// The most play in the gears that is learnt, pixels: a larger shortfall is the picture
// moved by something else.
constexpr double kMaxPlay = 5.0;

double Sign(double value)
{
    return value > 0.0 ? 1.0 : value < 0.0 ? -1.0 : 0.0;
}

}  // namespace

double CBacklashEstimate::Plan(double move)
{
    m_reversing = m_lastSign != 0.0 && Sign(move) != m_lastSign;
    return m_reversing ? move + Sign(move) * m_play : move;
}

void CBacklashEstimate::Sent(double move)
{
    m_lastSign = Sign(move);
}

void CBacklashEstimate::Learn(double size, double cameBack)
{
    const double shortfall = size - cameBack;
    if (shortfall > 0.0 && shortfall < kMaxPlay)
        m_play = 0.5 * (m_play + shortfall);  // halfway from what was learnt to this one
}
