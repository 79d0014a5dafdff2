#include "guiding/ui/TrackingSettingsDlg.h"

#include "guiding/GuidingTexts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CTrackingSettingsDlg::CTrackingSettingsDlg(const GuidingSettings& settings, bool ratesKnown, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Text(kTrackingSettingsTitle));

    m_defaultMode = new QRadioButton(Text(kDefaultModeText), this);
    m_defaultMode->setObjectName(QStringLiteral("defaultMode"));
    m_preciseMode = new QRadioButton(Text(kPreciseModeText), this);
    m_preciseMode->setObjectName(QStringLiteral("preciseMode"));
    (settings.mode == GuidingMode::Precise ? m_preciseMode : m_defaultMode)->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_defaultMode);
    layout->addWidget(m_preciseMode);
    if (!ratesKnown) {
        auto* needsCalibration = new QLabel(Text(kPreciseNeedsCalibrationText), this);
        needsCalibration->setObjectName(QStringLiteral("preciseNeedsCalibration"));
        // Under the choice's text, past its round indicator.
        const int indent = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                           style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
        needsCalibration->setContentsMargins(indent, 0, 0, 0);
        layout->addWidget(needsCalibration);
    }

    // The spin box's own validator refuses letters and numbers outside 1 to 30, and
    // what is left unfinished falls back to the last value in range.
    m_averageFrames = new QSpinBox(this);
    m_averageFrames->setObjectName(QStringLiteral("averageFrames"));
    m_averageFrames->setRange(1, kMaxAverageFrames);
    m_averageFrames->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    m_averageFrames->setValue(std::clamp(settings.averageFrames, 1, kMaxAverageFrames));
    auto* average = new QFormLayout;
    average->addRow(Text(kAverageFramesText), m_averageFrames);
    layout->addSpacing(8);
    layout->addLayout(average);

    // In a group of their own, so that they do not exclude the mode's choices.
    auto* box = new QGroupBox(Text(kBoxKindText), this);
    m_boxBothAxes = new QRadioButton(Text(kBoxBothAxesText), box);
    m_boxBothAxes->setObjectName(QStringLiteral("boxBothAxes"));
    m_boxOneAtATime = new QRadioButton(Text(kBoxOneAtATimeText), box);
    m_boxOneAtATime->setObjectName(QStringLiteral("boxOneAtATime"));
    (settings.box == BoxKind::OneAtATime ? m_boxOneAtATime : m_boxBothAxes)->setChecked(true);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_boxBothAxes);
    boxLayout->addWidget(m_boxOneAtATime);
    layout->addWidget(box);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

GuidingSettings CTrackingSettingsDlg::Settings() const
{
    return GuidingSettings{m_preciseMode->isChecked() ? GuidingMode::Precise : GuidingMode::Default,
                           m_averageFrames->value(),
                           m_boxOneAtATime->isChecked() ? BoxKind::OneAtATime : BoxKind::BothAxes};
}
