#pragma once
// --replay FILE: capture driver 0 plays the file in place of a camera.
#include <QString>

// Installs the player as capture driver 0. False, with the reason on standard error,
// for a file that does not exist or a SER file that does not play.
bool InstallReplay(const QString& path, bool loop);
