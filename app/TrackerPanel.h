#pragma once
// The panel as the tracker sees it: the readout, the tracked frames handed to the guiding
// session, and the tracker's own STOP when tracking ends. That STOP goes out only while a
// motion may still be in force: the guiding session may have stopped it already (a guard,
// the end of a timed correction), and a motion is stopped once.
#include "tracking/TrackingPanel.h"

class CVeskoraDlg;

class CTrackerPanel final : public CTrackingPanel {
public:
    explicit CTrackerPanel(CVeskoraDlg& panel) : m_panel(panel) {}

    void ShowTrackShift(const std::string& text) override;
    bool SendMotionCommand(MotionCommand command) override;
    MotionCommand SendCorrection(int shiftW, int shiftH, MotionCommand command) override;
    void OnFrameArrived(const VIDEOHDR& frame) override;
    void OnCameraPresence(bool present) override;
    void OnNoFramesToPlay() override;

private:
    CVeskoraDlg& m_panel;
};
