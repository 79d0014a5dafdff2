#pragma once
// The control panel as the tracker sees it: the readout the shifts are shown in and the
// link the correction commands go out on. The main dialog provides it and publishes it
// in g_pTrackingPanel together with g_pMainDlg, at the end of its initialisation.
#include "settings/MotionCommand.h"

#include <string>

class CTrackingPanel {
public:
    // Sets the tracking readout (UTF-8) and shows the panel's fields again.
    virtual void ShowTrackShift(const std::string& text) = 0;
    // Writes the command's string to the port; false when nothing went out.
    virtual bool SendMotionCommand(MotionCommand command) = 0;

protected:
    ~CTrackingPanel() = default;
};

extern CTrackingPanel* g_pTrackingPanel;
