/*
 * Registers INDI cameras with the stretch levels veskora.ini keeps, passing callbacks that write
 * their lines to the main panel's status log and save changed levels. The namer asks for a camera
 * when the operator chooses it.
 */
#include "app/IndiCameras.h"

#include "app/VeskoraDlg.h"
#include "platform/indicamera/IndiCameraDialog.h"
#include "platform/indicamera/IndiCaptureDriver.h"
#include "settings/SideSettings.h"

namespace {

void StatusLine(const std::string& line)
{
    // Lines are dropped while there is no main panel.
    if (g_pMainDlg)
        g_pMainDlg->AppendStatus(QStringLiteral("\r\n") + QString::fromStdString(line));
}

void KeepLevels(const StretchLevels& levels)
{
    SaveCameraLevels({levels.black, levels.white});
}

StretchLevels KeptLevels(const SideSettings& side)
{
    const CameraLevels& kept = side.cameraLevels.value;
    return {kept.black, kept.white};
}

}  // namespace

void AddIndiCameras(const std::optional<IndiTarget>& forThisRun)
{
    const SideSettings side = LoadSideSettings();
    const StretchLevels levels = KeptLevels(side);
    // The remembered camera is added when its id gives an INDI target, then the one for this run,
    // if any.
    if (const std::optional<IndiTarget> remembered = IndiCameraTarget(side.cameraId))
        AddIndiCamera(*remembered, levels, StatusLine, KeepLevels);
    if (forThisRun)
        AddIndiCamera(*forThisRun, levels, StatusLine, KeepLevels);
}

void InstallIndiCameraNamer()
{
    SetCameraNamer({"INDI 카메라...", [](QWidget* parent) {
                        const SideSettings side = LoadSideSettings();
                        return AskIndiCamera(parent, FirstIndiCameraServer(side.motionTarget.value.indiTarget),
                                             KeptLevels(side), StatusLine, KeepLevels);
                    }});
}
