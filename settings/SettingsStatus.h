#pragma once
// What the status log tells the operator about veskora.inf when the panel starts, as
// UTF-8 lines that each begin with "\r\n", like every line after the log's first.
#include "settings/Settings.h"

#include <string>

// The line that says the settings will not reach the file at exit, when
// CanSaveSettings() says so now; empty when they can be saved. Writes nothing.
std::string SettingsSaveStatus();
// What the panel appends after loading: a line for a file that loading had to repair,
// then SettingsSaveStatus(); empty when there is nothing to tell.
std::string SettingsStartupStatus(SettingsRepair repair);
