// "추적 설정" as the panel keeps it: the guiding mode, the seeing average, the control box's
// kind and the guide rates, angles and picture scale of the last calibration, in
// veskora.ini beside the guiding directions.
#include "app/VeskoraDlg.h"

#include "guiding/GuidingTexts.h"
#include "guiding/ui/GuideGraphWnd.h"
#include "guiding/ui/TrackingSettingsDlg.h"
#include "settings/SideSettingsFile.h"

#include <QSettings>

#include <cmath>

std::optional<GuidingMode> g_guidingModeAtStart;

namespace {

const QString kModeKey = QStringLiteral("guiding/mode");
const QString kAverageKey = QStringLiteral("guiding/average");
const QString kBoxKey = QStringLiteral("guiding/box");
const QString kRaRateKey = QStringLiteral("guiding/raRate");
const QString kDecRateKey = QStringLiteral("guiding/decRate");
const QString kWestAngleKey = QStringLiteral("guiding/westAngle");
const QString kNorthAngleKey = QStringLiteral("guiding/northAngle");
const QString kImageScaleKey = QStringLiteral("guiding/imageScale");

// A rate as kept: a positive number of pixels per second, or nothing.
std::optional<double> ReadRate(const QSettings& side, const QString& key)
{
    bool ok = false;
    const double rate = side.value(key).toString().toDouble(&ok);
    return ok && rate > 0.0 && rate < 1e6 ? std::optional<double>(rate) : std::nullopt;
}

std::optional<double> ReadNumber(const QSettings& side, const QString& key,
                                 std::optional<double> (*parse)(std::string_view))
{
    return parse(side.value(key).toString().toStdString());
}

}  // namespace

// A missing key is a first run: its default, nothing to say. A damaged one means the
// defaults and one status line; the directions tell their own damage.
void CVeskoraDlg::LoadTrackingSettings()
{
    const std::optional<QSettings> opened = OpenSideSettings();
    if (opened && opened->status() == QSettings::NoError) {
        const QSettings& side = *opened;
        bool damaged = false;
        if (side.contains(kModeKey)) {
            const auto mode = ParseMode(side.value(kModeKey).toString().toStdString());
            damaged |= !mode;
            m_guidingSettings.mode = mode.value_or(GuidingMode::Default);
        }
        if (side.contains(kAverageKey)) {
            const auto frames = ParseAverageFrames(side.value(kAverageKey).toString().toStdString());
            damaged |= !frames;
            m_guidingSettings.averageFrames = frames.value_or(1);
        }
        if (side.contains(kBoxKey)) {
            const auto box = ParseBoxKind(side.value(kBoxKey).toString().toStdString());
            damaged |= !box;
            m_guidingSettings.box = box.value_or(BoxKind::BothAxes);
        }
        if (side.contains(kRaRateKey) || side.contains(kDecRateKey)) {
            const auto ra = ReadRate(side, kRaRateKey);
            const auto dec = ReadRate(side, kDecRateKey);
            damaged |= !ra || !dec;
            m_guideRates = ra && dec ? GuideRates{*ra, *dec} : GuideRates{};
        }
        if (side.contains(kWestAngleKey) || side.contains(kNorthAngleKey)) {
            const auto west = ReadNumber(side, kWestAngleKey, ParseAngle);
            const auto north = ReadNumber(side, kNorthAngleKey, ParseAngle);
            damaged |= !west || !north;
            m_guideAngles = west && north ? std::optional(GuideAngles{*west, *north}) : std::nullopt;
        }
        if (side.contains(kImageScaleKey)) {
            const auto scale = ReadNumber(side, kImageScaleKey, ParseImageScale);
            damaged |= !scale;
            m_imageScale = scale.value_or(0.0);
        }
        if (damaged) {
            m_guidingSettings = GuidingSettings{};
            AppendStatus(QStringLiteral("\r\n") + QString::fromUtf8(kDamagedTrackingSettingsText.data(),
                                                                    static_cast<qsizetype>(kDamagedTrackingSettingsText.size())));
        }
    }
    if (g_guidingModeAtStart)
        m_guidingSettings.mode = *g_guidingModeAtStart;
}

void CVeskoraDlg::SetTrackingSettings(const GuidingSettings& settings)
{
    m_guidingSettings = settings;
    if (m_session) {
        m_session->SetSettings(settings);
        ArmDeadlineTimer(m_session->NextDeadline());
    }
    std::optional<QSettings> side = OpenSideSettings();
    if (!side)
        return;
    side->setValue(kModeKey, QString::fromLatin1(ModeToText(settings.mode).data()));
    side->setValue(kAverageKey, settings.averageFrames);
    side->setValue(kBoxKey, QString::fromLatin1(BoxKindToText(settings.box).data()));
}

void CVeskoraDlg::ShowTrackingSettings()
{
    CTrackingSettingsDlg dialog(m_guidingSettings, m_guideRates.Known(), GetWidget(), g_guidingModeAtStart.has_value());
    if (dialog.exec() == QDialog::Accepted)
        SetTrackingSettings(dialog.Settings());
}

void CVeskoraDlg::SetGuideRates(const GuideRates& rates)
{
    m_guideRates = rates;
    if (m_session)
        m_session->SetRates(rates);
    std::optional<QSettings> side = OpenSideSettings();
    if (!side)
        return;
    side->setValue(kRaRateKey, QString::number(rates.ra, 'g', 6));
    side->setValue(kDecRateKey, QString::number(rates.dec, 'g', 6));
}

void CVeskoraDlg::KeepCalibrationFigures(const CalibrationResult& result)
{
    const MountCalibration figures = MountCalibrationOf(result);
    m_guideAngles = GuideAngles{figures.xAngle, figures.yAngle};
    std::optional<QSettings> side = OpenSideSettings();
    if (side) {
        side->setValue(kWestAngleKey, QString::number(figures.xAngle, 'f', 2));
        side->setValue(kNorthAngleKey, QString::number(figures.yAngle, 'f', 2));
    }
    // A calibration that could not measure the disc leaves the scale it had: the optics
    // set it, not the calibration.
    if (result.imageScale > 0.0) {
        m_imageScale = result.imageScale;
        if (side)
            side->setValue(kImageScaleKey, QString::number(result.imageScale, 'g', 6));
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
