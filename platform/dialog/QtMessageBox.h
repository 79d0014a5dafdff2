#pragma once
// The program's real message box: modal, over its owner window (or the active one).

// Installs the box as the message-box function and takes the program's title from the
// application's name (the executable's name). Call once the QApplication exists.
void InstallQtMessageBox();
