#pragma once
// Ways out of the program that skip the panel's own close path, one row each in
// kHandledSignals (app/HandledSignals.h). A quit signal is turned into a call on the UI
// thread, so the panel closes as the operator would close it. Any other signal that ends
// the program, or an exit() from elsewhere (the display connection lost), sends the
// last-gasp STOP first.
#include <functional>

// Call once, with the application object created.
void InstallExitSignals(std::function<void()> onQuitSignal);
