#pragma once
// The capture driver's format dialog: the camera to use (when the system lists cameras)
// and the sizes and depths that camera offers, the current ones selected; and, for a
// camera in use with settings of its own, the button that opens them.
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
    // cameras empty: no chooser, and the sizes are the driver's own.
    // openSettings empty: no settings button.
    CFormatDialog(std::vector<CameraInfo> cameras, int currentCamera, std::vector<FrameSize> sizes,
                  const FrameSize& current, QWidget* parent, std::function<void(QWidget*)> openSettings = {});

    // The entries selected when the dialog was accepted; the camera -1 without chooser.
    FrameSize Chosen() const;
    int ChosenCamera() const;
    QListWidget* List() const { return m_list; }
    QComboBox* Cameras() const { return m_cameras; }

private:
    void ShowSizes(const FrameSize& wanted);

    std::vector<CameraInfo> m_cameraInfos;
    std::vector<FrameSize> m_sizes;
    QComboBox* m_cameras = nullptr;
    QListWidget* m_list;
};
