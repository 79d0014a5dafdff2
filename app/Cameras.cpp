// Which camera the webcam view shows: the one chosen in "화면설정", remembered by its id in
// veskora.ini, or for one run the one the command line names; a remembered camera that is
// missing gives the first, and one line says so.
// A file replayed in place of the camera that gives no frame is told once.
#include "app/VeskoraDlg.h"

#include "platform/capture/CameraCatalogue.h"
#include "settings/SideSettings.h"

#include <algorithm>

void CVeskoraDlg::LoadRememberedCamera()
{
    const std::string id = m_options.cameraAtStart.empty() ? LoadSideSettings().cameraId : m_options.cameraAtStart;
    SelectCamera(id);
    if (id.empty())
        return;
    const std::vector<CameraInfo> cameras = ListCameras();
    const bool present = std::any_of(cameras.begin(), cameras.end(),
                                     [&id](const CameraInfo& camera) { return camera.id == id; });
    // With no camera at all the view says so itself.
    if (present || cameras.empty())
        return;
    AppendStatus(QStringLiteral("\r\n기억된 카메라(%1)가 없어 첫 카메라 \"%2\"를 씁니다.")
                     .arg(QString::fromStdString(id), QString::fromStdString(cameras.front().description)));
}

void CVeskoraDlg::RememberCamera()
{
    const std::string& id = SelectedCamera();
    if (id.empty())
        return;
    SaveCamera(id);
}

void CVeskoraDlg::OnNoFramesToPlay()
{
    m_noFramesToPlay = true;
    AppendStatus(QStringLiteral("\r\n재생할 프레임이 없습니다. 재생하는 파일을 확인하십시오."));
}
