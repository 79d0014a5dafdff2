#pragma once
// The play in an axis's gears, as the precise mode learns it: a correction that reverses
// the axis's last one turns the motor through the play before the tube follows, so it
// falls short by about the play. The shortfall of steady reversals is learnt, and added to
// the next reversal's move.
class CBacklashEstimate {
public:
    // The move to send for the move wanted (pixels, signed): a reversal gets the play
    // added on its own side.
    double Plan(double move);
    // The last planned move reverses the last one sent.
    bool Reversing() const { return m_reversing; }
    // A move of this sign was sent.
    void Sent(double move);
    // The last reversal sent, of this size (pixels), moved the picture back by cameBack
    // pixels: what it fell short by is the play, when that is believable.
    void Learn(double size, double cameBack);
    double Play() const { return m_play; }

private:
    double m_lastSign = 0.0;  // of the last move sent; 0 before the first
    bool m_reversing = false;
    double m_play = 0.0;  // pixels
};
