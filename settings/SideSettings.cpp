#include "settings/SideSettings.h"

#include "platform/files/RegularFiles.h"

std::string SideSettingsObstacle()
{
    return NotRegularFileKind(kSideSettingsFileName);
}
