/*
 * Builds the Korean status lines about veskora.inf: a repair line chosen by SettingsRepair, then a
 * save line only when CanSaveSettings is false.
 */
#include "settings/SettingsStatus.h"

namespace {

std::string RepairStatus(SettingsRepair repair)
{
    switch (repair) {
    case SettingsRepair::Cut:
        return "\r\nveskora.inf 파일이 손상되어 기본값을 사용합니다.";
    case SettingsRepair::EmptyStop:
        return "\r\nveskora.inf 파일의 STOP 명령이 비어 있어 S를 사용합니다.";
    case SettingsRepair::None:
        break;
    }
    return {};
}

} // namespace

std::string SettingsSaveStatus()
{
    if (CanSaveSettings())
        return {};
    return "\r\nveskora.inf 파일을 쓸 수 없어 종료할 때 설정이 저장되지 않습니다.";
}

// The repair line comes first; the result is empty when neither part has anything to tell.
std::string SettingsStartupStatus(SettingsRepair repair)
{
    return RepairStatus(repair) + SettingsSaveStatus();
}
