// "추적 설정" as the panel keeps it: the guiding mode, the seeing average, the control box's
// kind and the guide rates, angles and picture scale of the last calibration, in
// veskora.ini beside the guiding directions.
#include "app/VeskoraDlg.h"

#include "guiding/GuidingTexts.h"
#include "guiding/ui/GuideGraphWnd.h"
#include "guiding/ui/TrackingSettingsDlg.h"
#include "settings/SideSettings.h"

#include <cmath>

// A missing key is a first run: its default, nothing to say. A damaged one means the
// defaults and one status line; the directions tell their own damage.
void CVeskoraDlg::LoadTrackingSettings(const SideSettings& side)
{
    m_guidingSettings = side.tracking.value;
    m_guideRates = side.rates.value;
    m_guideAngles = side.angles.value;
    m_imageScale = side.imageScale.value;
    if (side.tracking.damaged || side.rates.damaged || side.angles.damaged || side.imageScale.damaged) {
        m_guidingSettings = GuidingSettings{};
        AppendStatus(QStringLiteral("\r\n") + QString::fromUtf8(kDamagedTrackingSettingsText.data(),
                                                                static_cast<qsizetype>(kDamagedTrackingSettingsText.size())));
    }
    if (m_options.guidingModeAtStart)
        m_guidingSettings.mode = *m_options.guidingModeAtStart;
}

void CVeskoraDlg::SetTrackingSettings(const GuidingSettings& settings)
{
    m_guidingSettings = settings;
    if (m_session) {
        m_session->SetSettings(settings);
        ArmDeadlineTimer(m_session->NextDeadline());
    }
    SaveTrackingSettings(settings);
}

void CVeskoraDlg::ShowTrackingSettings()
{
    CTrackingSettingsDlg dialog(m_guidingSettings, m_guideRates.Known(), GetWidget(),
                                m_options.guidingModeAtStart.has_value());
    if (dialog.exec() == QDialog::Accepted)
        SetTrackingSettings(dialog.Settings());
}

void CVeskoraDlg::SetGuideRates(const GuideRates& rates)
{
    m_guideRates = rates;
    if (m_session)
        m_session->SetRates(rates);
    SaveGuideRates(rates);
}

void CVeskoraDlg::KeepCalibrationFigures(const CalibrationResult& result)
{
    const MountCalibration figures = MountCalibrationOf(result);
    m_guideAngles = GuideAngles{figures.xAngle, figures.yAngle};
    SaveGuideAngles(*m_guideAngles);
    // A calibration that could not measure the disc leaves the scale it had: the optics
    // set it, not the calibration.
    if (result.imageScale > 0.0) {
        m_imageScale = result.imageScale;
        SaveImageScale(m_imageScale);
        if (m_guideGraph)
            m_guideGraph->SetImageScale(m_imageScale);
    }
}

std::optional<MountCalibration> CVeskoraDlg::LogCalibration() const
{
    if (!m_guideRates.Known() || !m_guideAngles)
        return std::nullopt;
    return MountCalibration{m_guideAngles->west, m_guideRates.ra, m_guideAngles->north, m_guideRates.dec};
}

void CVeskoraDlg::AddGuideLogSettings(GuideLogSettings& settings) const
{
    settings.imageScale = m_imageScale;
    settings.calibration = LogCalibration();
    if (m_session && m_session->Precise())
        settings.maxDurationMs = static_cast<int>(std::lround(m_session->MaxPulse() * 1000.0));
}
