#pragma once
// What the status log tells the operator about veskora.inf when the panel starts, as
// UTF-8 lines that each begin with "\r\n", like every line after the log's first.
#include "settings/Settings.h"

#include <string>

// The line for a file that loading had to repair; empty for SettingsRepair::None.
std::string SettingsRepairStatus(SettingsRepair repair);
// The line that says the settings will not reach the file at exit, when
// CanSaveSettings() says so now; empty when they can be saved. Writes nothing.
std::string SettingsSaveStatus();
// Both of the above, in that order: what the panel appends after loading.
std::string SettingsStartupStatus(SettingsRepair repair);
