/*
 * Builds the device-settings dialog from a MotionTargetSettings. It has two groups of
 * auto-exclusive radio buttons, for the target (box or INDI mount) and the mount's rate, plus the
 * INDI target field with a hidden error label beneath it. Settings() reads the current choices
 * back, and accept() keeps the dialog open while the INDI target fails ParseIndiTarget.
 */
#include "app/MountSettingsDlg.h"

#include "indi/IndiTarget.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CMountSettingsDlg::CMountSettingsDlg(const MotionTargetSettings& settings, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(kMountSettingsTitle));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);

    auto* target = new QGroupBox(QStringLiteral("움직일 장치"), this);
    m_box = new QRadioButton(QStringLiteral("RS-232 제어 상자"), target);
    m_box->setObjectName(QStringLiteral("box"));
    m_indi = new QRadioButton(QStringLiteral("INDI 가대 (호스트:포트/장치 이름)"), target);
    m_indi->setObjectName(QStringLiteral("indi"));
    (settings.kind == MotionTargetKind::Indi ? m_indi : m_box)->setChecked(true);
    // The stored target text is shown even when the box is chosen, so switching to INDI keeps it.
    m_target = new QLineEdit(QString::fromStdString(settings.indiTarget), target);
    m_target->setObjectName(QStringLiteral("indiTarget"));
    m_target->setPlaceholderText(QStringLiteral("localhost:7624/Telescope Simulator"));
    m_targetError = new QLabel(target);
    m_targetError->setObjectName(QStringLiteral("indiTargetError"));
    m_targetError->setWordWrap(true);
    // The label stays hidden until accept() finds the target unparsable.
    m_targetError->hide();
    auto* targetLayout = new QVBoxLayout(target);
    targetLayout->addWidget(m_box);
    targetLayout->addWidget(m_indi);
    targetLayout->addWidget(m_target);
    targetLayout->addWidget(m_targetError);
    layout->addWidget(target);

    auto* rate = new QGroupBox(QStringLiteral("INDI 가대의 이동 속도"), this);
    m_guideRate = new QRadioButton(QStringLiteral("가이드 속도"), rate);
    m_guideRate->setObjectName(QStringLiteral("guideRate"));
    m_centringRate = new QRadioButton(QStringLiteral("센터링 속도"), rate);
    m_centringRate->setObjectName(QStringLiteral("centringRate"));
    (settings.rate == MountRate::Centring ? m_centringRate : m_guideRate)->setChecked(true);
    auto* rateLayout = new QVBoxLayout(rate);
    rateLayout->addWidget(m_guideRate);
    rateLayout->addWidget(m_centringRate);
    layout->addWidget(rate);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

MotionTargetSettings CMountSettingsDlg::Settings() const
{
    // Trims the target exactly as accept() does, so the text that passed the check is the text
    // returned. The target is returned even when the box is chosen.
    return MotionTargetSettings{m_indi->isChecked() ? MotionTargetKind::Indi : MotionTargetKind::Box,
                                m_target->text().trimmed().toStdString(),
                                m_centringRate->isChecked() ? MountRate::Centring : MountRate::Guide};
}

void CMountSettingsDlg::accept()
{
    // With the box chosen, the target is not parsed, so an empty or malformed target does not
    // block "확인".
    if (m_indi->isChecked()) {
        const IndiTargetParse parsed = ParseIndiTarget(m_target->text().trimmed().toStdString());
        if (!parsed.target) {
            m_targetError->setText(QString::fromStdString(parsed.error));
            m_targetError->show();
            // Returning without QDialog::accept keeps the dialog open with parsed.error shown
            // under the field.
            return;
        }
    }
    QDialog::accept();
}
