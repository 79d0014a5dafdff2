#pragma once
// What the command line tells the panel for its run, parsed in main and handed to the
// panel whole. The defaults are the panel started with no options.
#include "guiding/GuidingSettings.h"

#include <QString>

#include <optional>
#include <string>

struct PanelOptions {
    // --simulate: the link and the camera are the simulated telescope's.
    bool simulatedTelescope = false;
    // --replay FILE: the file's name; empty: the camera is a camera.
    QString replayFileName;
    // --record FILE: the panel records into FILE from its start; empty: it does not.
    QString recordAtStart;
    // --graph: the panel opens "추적 그래프" as it starts.
    bool showGuideGraphAtStart = false;
    // --guiding-mode: the mode for this run, in place of the one veskora.ini keeps; the
    // file is left as it was. Unset: the file's.
    std::optional<GuidingMode> guidingModeAtStart;
    // --indi-camera: the id of the camera the view shows for this run, in place of the one
    // veskora.ini keeps; the file is left as it was. Empty: the file's.
    std::string cameraAtStart;
    // --log-dir: where the guide logs, the day's events file and the menu's recordings
    // go; empty: DefaultGuideLogFolder().
    QString logFolder;
    // --indi HOST:PORT/DEVICE: "RS232 연결" connects to that INDI mount and every motion
    // goes to it; empty: the control box, as always.
    QString indiTarget;
};
