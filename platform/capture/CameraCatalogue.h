#pragma once
// The cameras of the system, as the format dialog offers them and as capture driver 0
// chooses among them: each by the id the system gives it, its description and its own
// resolutions. Tests install a list of their own. The program may add cameras the system
// does not list (an INDI camera), each with the driver that opens it; they follow the
// system's in the list. It may also let the operator name such a camera in the format
// dialog.
#include "platform/capture/CaptureDriver.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CameraInfo {
    std::string id;
    std::string description;
    std::vector<FrameSize> resolutions;  // the camera's own sizes; bitCount unused
};

class QCameraDevice;
class QWidget;
CameraInfo CameraInfoOf(const QCameraDevice& device);

using CameraLister = std::function<std::vector<CameraInfo>()>;

// Installs the lister and answers the one it replaces; null puts back the system's.
CameraLister SetCameraLister(CameraLister lister);
std::vector<CameraInfo> ListCameras();

// A camera added beside the system's; one with the id of an added camera replaces it.
using CameraOpener = std::function<std::unique_ptr<CCaptureDriver>()>;
void AddCamera(CameraInfo camera, CameraOpener open);
struct CameraEntry {
    CameraInfo info;
    CameraOpener open;
};

// How the format dialog lets the operator name a camera the system does not list: the
// text of its button, and the window behind it, which answers the camera named, or none
// when the operator cancelled. None installed: no button.
struct CameraNamer {
    std::string buttonText;
    std::function<std::optional<CameraEntry>(QWidget* parent)> ask;
};
// Installs the namer and answers the one it replaces.
CameraNamer SetCameraNamer(CameraNamer namer);
const CameraNamer& InstalledCameraNamer();
void ClearAddedCameras();
// The driver of the added camera with this id; null when none has it.
std::unique_ptr<CCaptureDriver> OpenAddedCamera(const std::string& id);
// The first added camera's id; empty when there is none.
std::string FirstAddedCamera();

// The camera capture driver 0 opens: the one with this id while it is listed, else the
// first. Empty: the first.
void SelectCamera(const std::string& id);
const std::string& SelectedCamera();
// The index of the camera driver 0 opens now; -1 when none is listed.
int SelectedCameraIndex(const std::vector<CameraInfo>& cameras);

// The formats offered for a camera: the tracker's 320 x 240 at 24 bits first, then each
// of the camera's own resolutions at 24 and at 16 bits.
std::vector<FrameSize> CameraFrameSizes(const CameraInfo& camera);
