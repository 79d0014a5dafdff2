/*
 * Edits a GuidingSettings in a dialog. The constructor sets every control from the value passed
 * in, and Settings reads them back into a new value. The mode radio buttons share the dialog as
 * their parent, while the box-kind buttons sit in their own group box so the two choices stay
 * independent. Help lines are wrapped labels indented to line up under each choice's text. Every
 * control and help line gets an object name so it can be looked up.
 */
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

// A string_view need not end in a null, so its length is passed explicitly.
QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CTrackingSettingsDlg::CTrackingSettingsDlg(const GuidingSettings& settings, bool ratesKnown, QWidget* parent,
                                           bool modeFromCommandLine)
    : QDialog(parent)
{
    setWindowTitle(Text(kTrackingSettingsTitle));
    // Wide enough that each choice's explanation stays on its one line.
    setMinimumWidth(520);

    // Any mode other than Precise checks the default button.
    m_defaultMode = new QRadioButton(Text(kDefaultModeText), this);
    m_defaultMode->setObjectName(QStringLiteral("defaultMode"));
    m_preciseMode = new QRadioButton(Text(kPreciseModeText), this);
    m_preciseMode->setObjectName(QStringLiteral("preciseMode"));
    (settings.mode == GuidingMode::Precise ? m_preciseMode : m_defaultMode)->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    // This line appears only when the command line chose the mode.
    if (modeFromCommandLine) {
        auto* fromCommandLine = new QLabel(Text(kModeFromCommandLineText), this);
        fromCommandLine->setObjectName(QStringLiteral("modeFromCommandLine"));
        fromCommandLine->setWordWrap(true);
        layout->addWidget(fromCommandLine);
        layout->addSpacing(6);
    }
    // Under the choice's text, past its round indicator.
    const int indent = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                       style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    // Adds a wrapped help label indented by the indicator width plus its spacing.
    auto addHelp = [this, layout, indent](std::string_view text, const char* name) {
        auto* help = new QLabel(Text(text), this);
        help->setObjectName(QString::fromLatin1(name));
        help->setContentsMargins(indent, 0, 0, 0);
        help->setWordWrap(true);
        layout->addWidget(help);
    };
    layout->addWidget(m_defaultMode);
    addHelp(kDefaultModeHelp, "defaultModeHelp");
    layout->addWidget(m_preciseMode);
    addHelp(kPreciseModeHelp, "preciseModeHelp");
    // Precise stays selectable without rates; only the note is added.
    if (!ratesKnown)
        addHelp(kPreciseNeedsCalibrationText, "preciseNeedsCalibration");

    // The spin box's own validator refuses letters and numbers outside 1 to 30, and
    // what is left unfinished falls back to the last value in range.
    m_averageFrames = new QSpinBox(this);
    m_averageFrames->setObjectName(QStringLiteral("averageFrames"));
    m_averageFrames->setRange(1, kMaxAverageFrames);
    m_averageFrames->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // The stored value is clamped before it is set, so 0 becomes 1 and anything above
    // kMaxAverageFrames becomes that maximum.
    m_averageFrames->setValue(std::clamp(settings.averageFrames, 1, kMaxAverageFrames));
    auto* average = new QFormLayout;
    average->addRow(Text(kAverageFramesText), m_averageFrames);
    layout->addSpacing(8);
    layout->addLayout(average);
    auto* averageHelp = new QLabel(Text(kAverageFramesHelp), this);
    averageHelp->setObjectName(QStringLiteral("averageFramesHelp"));
    averageHelp->setWordWrap(true);
    layout->addWidget(averageHelp);

    // In a group of their own, so that they do not exclude the mode's choices.
    auto* box = new QGroupBox(Text(kBoxKindText), this);
    // Any box kind other than OneAtATime checks the both-axes button.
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
    // Replaces the buttons' own captions with Korean ones.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

GuidingSettings CTrackingSettingsDlg::Settings() const
{
    // Each group always has one checked button, so testing one button per group is enough to
    // decide.
    return GuidingSettings{m_preciseMode->isChecked() ? GuidingMode::Precise : GuidingMode::Default,
                           m_averageFrames->value(),
                           m_boxOneAtATime->isChecked() ? BoxKind::OneAtATime : BoxKind::BothAxes};
}
