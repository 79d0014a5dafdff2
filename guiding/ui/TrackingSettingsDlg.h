#pragma once
// "추적 설정": the guiding mode, the seeing average and the control box's kind, edited as
// one GuidingSettings
// value. It keeps nothing itself; whoever opens it stores Settings() after "확인".
#include "guiding/GuidingSettings.h"

#include <QDialog>

class QRadioButton;
class QSpinBox;

class CTrackingSettingsDlg : public QDialog {
    Q_OBJECT
public:
    // ratesKnown: a calibration has measured the guide rates the precise mode times its
    // corrections from; without them a line under "정밀 추적" says calibration comes first.
    // modeFromCommandLine: --guiding-mode chose this run's mode; a line at the top says so.
    CTrackingSettingsDlg(const GuidingSettings& settings, bool ratesKnown, QWidget* parent = nullptr,
                         bool modeFromCommandLine = false);

    GuidingSettings Settings() const;

private:
    QRadioButton* m_defaultMode = nullptr;
    QRadioButton* m_preciseMode = nullptr;
    QSpinBox* m_averageFrames = nullptr;
    QRadioButton* m_boxBothAxes = nullptr;
    QRadioButton* m_boxOneAtATime = nullptr;
};
