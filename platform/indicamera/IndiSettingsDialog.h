#pragma once
// The INDI camera's own settings, opened from "화면설정": exposure, gain, binning, the
// region of the sensor and the stream's frame rate as the camera offers them, and the
// black and white levels its frames are stretched between. Each value goes to the camera on OK, which tells a refused one in a line and keeps the
// old one; levels it takes go to the keep function, for veskora.ini.
#include "platform/indicamera/IndiCamera.h"

#include <QDialog>

#include <functional>

class QDoubleSpinBox;
class QSpinBox;

class CIndiSettingsDialog : public QDialog {
    Q_OBJECT
public:
    using KeepLevels = std::function<void(const StretchLevels& levels)>;

    CIndiSettingsDialog(CIndiCamera& camera, KeepLevels keep, QWidget* parent);

    // Sends every value to the camera; whether it took them all.
    bool Apply();

private:
    CIndiCamera& m_camera;
    KeepLevels m_keep;
    QDoubleSpinBox* m_exposure;
    QDoubleSpinBox* m_gain = nullptr;     // none when the camera offers no gain
    QSpinBox* m_binning = nullptr;        // nor binning
    QSpinBox* m_regionX = nullptr;        // nor a region
    QSpinBox* m_regionY = nullptr;
    QSpinBox* m_regionWidth = nullptr;
    QSpinBox* m_regionHeight = nullptr;
    QSpinBox* m_streamRate = nullptr;     // none unless the camera streams and offers a rate
    QSpinBox* m_black;
    QSpinBox* m_white;
};
