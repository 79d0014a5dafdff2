#pragma once
// The control panel as its settings dialogs see it: the position they show and change,
// and the command strings. The main dialog provides it; the dialogs know nothing else of
// the panel.
#include "dialogs/SkyPosition.h"
#include "settings/MotionCommand.h"

class CPanelSettings {
public:
    // The position as it stands now, taken into the panel's snapshot record.
    virtual SkyPositionSnapshot* GetSkyPosition() = 0;
    virtual void SetSkyPosition(const SkyPositionSnapshot& position) = 0;
    virtual const MotionCommandSet& Commands() const = 0;
    virtual void SetCommands(const MotionCommandSet& commands) = 0;

protected:
    ~CPanelSettings() = default;
};
