#pragma once
// The application object: runs the control panel modally; the program ends with it.
#include "app/PanelOptions.h"

class CVeskoraApp {
public:
    // Runs the panel with the command line's options; false, so that the process ends
    // when the panel has closed.
    bool InitInstance(PanelOptions options);
};

extern CVeskoraApp theApp;
