#pragma once
// "장치 설정": where motions go, the control box or an INDI mount ("HOST:PORT/DEVICE"), and
// the rate the mount moves at. It keeps nothing itself; whoever opens it stores Settings()
// after "확인".
#include "settings/SideSettings.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;

inline constexpr char kMountSettingsTitle[] = "장치 설정";

class CMountSettingsDlg : public QDialog {
    Q_OBJECT
public:
    CMountSettingsDlg(const MotionTargetSettings& settings, QWidget* parent = nullptr);

    MotionTargetSettings Settings() const;

    // "확인" is refused with the reason under the target while the INDI target does not parse.
    void accept() override;

private:
    QRadioButton* m_box = nullptr;
    QRadioButton* m_indi = nullptr;
    QLineEdit* m_target = nullptr;
    QLabel* m_targetError = nullptr;
    QRadioButton* m_guideRate = nullptr;
    QRadioButton* m_centringRate = nullptr;
};
