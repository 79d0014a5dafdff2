/*
 * Sits between the tracker and the real panel: a parsed readout marks the next command as that
 * frame's correction, which the runaway guard may turn into STOP; any other command is mapped
 * through the guiding directions.
 */
#include "tests/closedloop/GuidingHook.h"

#include <cstdio>

CGuidingHook::CGuidingHook(CTrackingPanel& panel, Clock clock)
    : m_panel(panel), m_clock(std::move(clock))
{
    g_pTrackingPanel = this;
}

CGuidingHook::~CGuidingHook()
{
    // Hands the global back only if no later hook has taken it over.
    if (g_pTrackingPanel == this)
        g_pTrackingPanel = &m_panel;
}

void CGuidingHook::ShowTrackShift(const std::string& text)
{
    m_panel.ShowTrackShift(text);
    m_trackedFrame = std::sscanf(text.c_str(), "RA방향%d DEC방향%d", &m_shiftW, &m_shiftH) == 2;
}

bool CGuidingHook::SendMotionCommand(MotionCommand command)
{
    const bool trackedFrame = m_trackedFrame;
    // Cleared before use, so only the first command after a readout counts as its correction.
    m_trackedFrame = false;
    if (trackedFrame && m_guard.OnTrackedFrame(m_clock(), m_shiftW, m_shiftH, command)) {
        m_firedAt = m_clock();
        return m_panel.SendMotionCommand(MotionCommand::Stop);
    }
    return m_panel.SendMotionCommand(MapCorrection(command, m_directions));
}
