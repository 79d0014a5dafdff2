/*
 * Keeps the catalogue's state in function-local statics built on first use: the installed lister,
 * the namer, the selected id and the added cameras. ListCameras answers the installed lister's
 * list, or the system's when none is installed, with the added cameras appended. OpenAddedCamera
 * and FirstAddedCamera search only the added cameras. SelectedCameraIndex matches the selection
 * against whatever list it is given.
 */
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

CameraNamer& Namer()
{
    static CameraNamer namer;
    return namer;
}

std::string& Selection()
{
    static std::string id;
    return id;
}

std::vector<CameraEntry>& Added()
{
    static std::vector<CameraEntry> cameras;
    return cameras;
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
    // The id and description are converted to UTF-8 strings. The resolutions are filled in below.
    CameraInfo camera{device.id().toStdString(), device.description().toStdString(), {}};
    for (const QCameraFormat& format : device.videoFormats()) {
        // The bit count is left at 0, and a resolution already listed is not added again.
        const FrameSize frame{format.resolution().width(), format.resolution().height(), 0};
        if (std::find(camera.resolutions.begin(), camera.resolutions.end(), frame) == camera.resolutions.end())
            camera.resolutions.push_back(frame);
    }
    return camera;
}

CameraLister SetCameraLister(CameraLister lister)
{
    // Answers the lister it replaces. An empty function makes ListCameras fall back to the
    // system's cameras.
    return std::exchange(InstalledLister(), std::move(lister));
}

std::vector<CameraInfo> ListCameras()
{
    std::vector<CameraInfo> cameras = InstalledLister() ? InstalledLister()() : SystemCameras();
    for (const CameraEntry& added : Added())
        cameras.push_back(added.info);
    return cameras;
}

void AddCamera(CameraInfo camera, CameraOpener open)
{
    std::vector<CameraEntry>& added = Added();
    // A camera with an id already added replaces that entry in its place in the list; a new id
    // goes at the end.
    const auto same = std::find_if(added.begin(), added.end(),
                                   [&camera](const CameraEntry& a) { return a.info.id == camera.id; });
    if (same != added.end())
        *same = {std::move(camera), std::move(open)};
    else
        added.push_back({std::move(camera), std::move(open)});
}

CameraNamer SetCameraNamer(CameraNamer namer)
{
    return std::exchange(Namer(), std::move(namer));
}

const CameraNamer& InstalledCameraNamer()
{
    return Namer();
}

void ClearAddedCameras()
{
    Added().clear();
}

std::unique_ptr<CCaptureDriver> OpenAddedCamera(const std::string& id)
{
    // An entry without an opener is passed over.
    for (const CameraEntry& added : Added())
        if (added.info.id == id && added.open)
            return added.open();
    return nullptr;
}

std::string FirstAddedCamera()
{
    return Added().empty() ? std::string() : Added().front().info.id;
}

void SelectCamera(const std::string& id)
{
    Selection() = id;
}

const std::string& SelectedCamera()
{
    return Selection();
}

// When no camera has the selected id, the answer is 0, the first camera.
int SelectedCameraIndex(const std::vector<CameraInfo>& cameras)
{
    if (cameras.empty())
        return -1;
    const auto at = std::find_if(cameras.begin(), cameras.end(),
                                 [](const CameraInfo& camera) { return camera.id == Selection(); });
    return at == cameras.end() ? 0 : static_cast<int>(at - cameras.begin());
}

// The 320 x 240 at 24 bits comes first, then every 24-bit size, then every 16-bit size. Sides
// outside 1..4096 and repeats are dropped. For example, a camera offering 640 x 480 and 320 x 240
// gives 320 x 240 x 24, 640 x 480 x 24, 640 x 480 x 16 and 320 x 240 x 16.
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
