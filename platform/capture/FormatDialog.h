#pragma once
// The capture driver's format dialog: the camera to use (when the system lists cameras)
// and the sizes and depths that camera offers, the current ones selected; for a camera in
// use with settings of its own, the button that opens them; and, with a namer, the button
// that names a camera the system does not list, which joins the chooser selected.
#include "platform/capture/CameraCatalogue.h"
#include "platform/capture/CaptureDriver.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QListWidget;

class CFormatDialog : public QDialog {
    Q_OBJECT
public:
    // cameras empty and no namer: no chooser, and the sizes are the driver's own.
    // openSettings empty: no settings button.
    CFormatDialog(std::vector<CameraInfo> cameras, int currentCamera, std::vector<FrameSize> sizes,
                  const FrameSize& current, QWidget* parent, std::function<void(QWidget*)> openSettings = {},
                  CameraNamer namer = {});

    // The entries selected when the dialog was accepted; the camera -1 without chooser.
    FrameSize Chosen() const;
    int ChosenCamera() const;
    // The cameras offered, those named here last; ChosenCamera indexes them.
    const std::vector<CameraInfo>& OfferedCameras() const { return m_cameraInfos; }
    // The cameras named here, each with its driver.
    const std::vector<CameraEntry>& NamedCameras() const { return m_named; }
    QListWidget* List() const { return m_list; }
    QComboBox* Cameras() const { return m_cameras; }

private:
    void ShowSizes(const FrameSize& wanted);
    void NameCamera();

    std::vector<CameraInfo> m_cameraInfos;
    std::vector<CameraEntry> m_named;
    CameraNamer m_namer;
    std::vector<FrameSize> m_sizes;
    QComboBox* m_cameras = nullptr;
    QListWidget* m_list;
};
