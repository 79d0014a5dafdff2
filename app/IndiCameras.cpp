#include "app/IndiCameras.h"

#include "app/VeskoraDlg.h"
#include "platform/indicamera/IndiCaptureDriver.h"
#include "settings/SideSettings.h"

namespace {

void StatusLine(const std::string& line)
{
    if (g_pMainDlg)
        g_pMainDlg->AppendStatus(QStringLiteral("\r\n") + QString::fromStdString(line));
}

void KeepLevels(const StretchLevels& levels)
{
    SaveCameraLevels({levels.black, levels.white});
}

}  // namespace

void AddIndiCameras(const std::optional<IndiTarget>& forThisRun)
{
    const SideSettings side = LoadSideSettings();
    const CameraLevels& kept = side.cameraLevels.value;
    const StretchLevels levels{kept.black, kept.white};
    if (const std::optional<IndiTarget> remembered = IndiCameraTarget(side.cameraId))
        AddIndiCamera(*remembered, levels, StatusLine, KeepLevels);
    if (forThisRun)
        AddIndiCamera(*forThisRun, levels, StatusLine, KeepLevels);
}
