/*
 * Hands each tracker call straight to the dialog. The one exception is a Stop command, which goes
 * to StopMotionIfMoving instead of being sent as it is.
 */
#include "app/TrackerPanel.h"

#include "app/VeskoraDlg.h"

void CTrackerPanel::ShowTrackShift(const std::string& text)
{
    m_panel.ShowTrackShift(text);
}

bool CTrackerPanel::SendMotionCommand(MotionCommand command)
{
    return command == MotionCommand::Stop ? m_panel.StopMotionIfMoving() : m_panel.SendMotionCommand(command);
}

MotionCommand CTrackerPanel::SendCorrection(int shiftW, int shiftH, MotionCommand command)
{
    return m_panel.SendCorrection(shiftW, shiftH, command);
}

void CTrackerPanel::OnFrameArrived(const VIDEOHDR& frame)
{
    m_panel.OnFrameArrived(frame);
}

void CTrackerPanel::OnCameraPresence(bool present)
{
    m_panel.OnCameraPresence(present);
}

void CTrackerPanel::OnNoFramesToPlay()
{
    m_panel.OnNoFramesToPlay();
}
