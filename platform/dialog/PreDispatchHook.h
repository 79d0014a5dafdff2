#pragma once
// Inside the dialog layer: the pre-dispatch hook, one filter on the application that
// shows mouse button messages to the dialog they are aimed at before the control.

// Installs the hook once per application object; later calls do nothing.
void InstallPreDispatchHook();
