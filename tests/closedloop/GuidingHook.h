#pragma once
// What the panel will do around its tracking step, stood in for between the tracker and
// the panel: each tracked frame's correction goes through the runaway guard and the
// guiding directions before the panel sends it. Installed as the panel the tracker sees,
// it forwards the readout and the mapped command to the real panel. Commands sent outside
// a tracked frame (the STOP that ends tracking) pass straight through: STOP maps to STOP.
#include "guiding/GuidingDirections.h"
#include "guiding/RunawayGuard.h"
#include "tracking/TrackingPanel.h"

#include <functional>
#include <optional>

class CGuidingHook : public CTrackingPanel {
public:
    using Clock = std::function<double()>;

    CGuidingHook(CTrackingPanel& panel, Clock clock);
    ~CGuidingHook();
    CGuidingHook(const CGuidingHook&) = delete;
    CGuidingHook& operator=(const CGuidingHook&) = delete;

    void SetDirections(const GuidingDirections& directions) { m_directions = directions; }
    CRunawayGuard& Guard() { return m_guard; }
    // When the guard fired (it sent STOP in place of that frame's command), if it did.
    std::optional<double> GuardFiredAt() const { return m_firedAt; }

    void ShowTrackShift(const std::string& text) override;
    bool SendMotionCommand(MotionCommand command) override;

private:
    CTrackingPanel& m_panel;
    Clock m_clock;
    GuidingDirections m_directions;
    CRunawayGuard m_guard;
    std::optional<double> m_firedAt;
    bool m_trackedFrame = false;  // a readout was shown: the next command is its correction
    int m_shiftW = 0;
    int m_shiftH = 0;
};
