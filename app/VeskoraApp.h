#pragma once
// The application object: runs the control panel modally; the program ends with it.

class CVeskoraApp {
public:
    // Runs the panel; false, so that the process ends when the panel has closed.
    bool InitInstance();
};

extern CVeskoraApp theApp;
