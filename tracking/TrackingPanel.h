#pragma once
// The control panel as the tracker sees it: the readout the shifts are shown in and the
// link the correction commands go out on. The main dialog provides it (its tracker's
// face, which hands each tracked frame to the guiding session) and publishes it in
// g_pTrackingPanel together with g_pMainDlg, at the end of its initialisation.
#include "platform/dialog/VideoTypes.h"
#include "settings/MotionCommand.h"

#include <string>

class CTrackingPanel {
public:
    // Sets the tracking readout (UTF-8) and shows the panel's fields again.
    virtual void ShowTrackShift(const std::string& text) = 0;
    // Writes the command's string to the port; false when nothing went out.
    virtual bool SendMotionCommand(MotionCommand command) = 0;
    // The correction tracking chose for a frame's shifts. The panel may turn it to fit the
    // telescope, or stop instead; by default it goes out as chosen. Returns the command the
    // mount was given for the frame, whether or not its bytes went out.
    virtual MotionCommand SendCorrection(int /*shiftW*/, int /*shiftH*/, MotionCommand command)
    {
        SendMotionCommand(command);
        return command;
    }
    // Every frame the capture service delivers, before the tracker looks at it.
    virtual void OnFrameArrived(const VIDEOHDR& /*frame*/) {}
    // The camera vanished (false) or came back (true) while the view runs.
    virtual void OnCameraPresence(bool /*present*/) {}
    // The file replayed in place of the camera gave no frame to show.
    virtual void OnNoFramesToPlay() {}

protected:
    ~CTrackingPanel() = default;
};

extern CTrackingPanel* g_pTrackingPanel;
