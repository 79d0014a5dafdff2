#include "platform/capture/CameraCatalogue.h"

#include <QCameraDevice>
#include <QMediaDevices>

#include <algorithm>
#include <utility>

namespace {

CameraLister& InstalledLister()
{
    static CameraLister lister;
    return lister;
}

std::string& Selection()
{
    static std::string id;
    return id;
}

std::vector<CameraInfo> SystemCameras()
{
    std::vector<CameraInfo> cameras;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        cameras.push_back(CameraInfoOf(device));
    return cameras;
}

}  // namespace

CameraInfo CameraInfoOf(const QCameraDevice& device)
{
    CameraInfo camera{device.id().toStdString(), device.description().toStdString(), {}};
    for (const QCameraFormat& format : device.videoFormats()) {
        const FrameSize frame{format.resolution().width(), format.resolution().height(), 0};
        if (std::find(camera.resolutions.begin(), camera.resolutions.end(), frame) == camera.resolutions.end())
            camera.resolutions.push_back(frame);
    }
    return camera;
}

CameraLister SetCameraLister(CameraLister lister)
{
    return std::exchange(InstalledLister(), std::move(lister));
}

std::vector<CameraInfo> ListCameras()
{
    if (const CameraLister& lister = InstalledLister())
        return lister();
    return SystemCameras();
}

void SelectCamera(const std::string& id)
{
    Selection() = id;
}

const std::string& SelectedCamera()
{
    return Selection();
}

int SelectedCameraIndex(const std::vector<CameraInfo>& cameras)
{
    if (cameras.empty())
        return -1;
    const auto at = std::find_if(cameras.begin(), cameras.end(),
                                 [](const CameraInfo& camera) { return camera.id == Selection(); });
    return at == cameras.end() ? 0 : static_cast<int>(at - cameras.begin());
}

std::vector<FrameSize> CameraFrameSizes(const CameraInfo& camera)
{
    std::vector<FrameSize> sizes{{320, 240, 24}};
    for (int bits : {24, 16}) {
        for (const FrameSize& resolution : camera.resolutions) {
            const FrameSize size{resolution.width, resolution.height, bits};
            const bool deliverable = size.width >= 1 && size.width <= 4096 && size.height >= 1 && size.height <= 4096;
            if (deliverable && std::find(sizes.begin(), sizes.end(), size) == sizes.end())
                sizes.push_back(size);
        }
    }
    return sizes;
}
