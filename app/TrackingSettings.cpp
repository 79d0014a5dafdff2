// "추적 설정" as the panel keeps it: the guiding mode, the seeing average and the guide
// rates of the last calibration, in veskora.ini beside the guiding directions.
#include "app/VeskoraDlg.h"

#include "guiding/GuidingTexts.h"
#include "guiding/ui/TrackingSettingsDlg.h"
#include "settings/SideSettings.h"

#include <QSettings>

std::optional<GuidingMode> g_guidingModeAtStart;

namespace {

const QString kModeKey = QStringLiteral("guiding/mode");
const QString kAverageKey = QStringLiteral("guiding/average");
const QString kRaRateKey = QStringLiteral("guiding/raRate");
const QString kDecRateKey = QStringLiteral("guiding/decRate");

QSettings SideFile()
{
    return QSettings(QString::fromLatin1(kSideSettingsFileName), QSettings::IniFormat);
}

// A rate as kept: a positive number of pixels per second, or nothing.
std::optional<double> ReadRate(const QSettings& side, const QString& key)
{
    bool ok = false;
    const double rate = side.value(key).toString().toDouble(&ok);
    return ok && rate > 0.0 && rate < 1e6 ? std::optional<double>(rate) : std::nullopt;
}

}  // namespace

// A missing key is a first run: its default, nothing to say. A damaged one means the
// defaults and one status line; the directions tell their own damage.
void CVeskoraDlg::LoadTrackingSettings()
{
    QSettings side = SideFile();
    if (side.status() != QSettings::NoError)
        return;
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
    if (side.contains(kRaRateKey) || side.contains(kDecRateKey)) {
        const auto ra = ReadRate(side, kRaRateKey);
        const auto dec = ReadRate(side, kDecRateKey);
        damaged |= !ra || !dec;
        m_guideRates = ra && dec ? GuideRates{*ra, *dec} : GuideRates{};
    }
    if (damaged) {
        m_guidingSettings = GuidingSettings{};
        AppendStatus(QStringLiteral("\r\n") + QString::fromUtf8(kDamagedTrackingSettingsText.data(),
                                                                static_cast<qsizetype>(kDamagedTrackingSettingsText.size())));
    }
    if (g_guidingModeAtStart)
        m_guidingSettings.mode = *g_guidingModeAtStart;
}

void CVeskoraDlg::SetTrackingSettings(const GuidingSettings& settings)
{
    m_guidingSettings = settings;
    // A session changing mode starts again from its next frame in the new one.
    if (m_limbWatch && m_precise != PreciseWanted())
        EndLimbWatch();
    QSettings side = SideFile();
    side.setValue(kModeKey, QString::fromLatin1(ModeToText(settings.mode).data()));
    side.setValue(kAverageKey, settings.averageFrames);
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
    QSettings side = SideFile();
    side.setValue(kRaRateKey, QString::number(rates.ra, 'g', 6));
    side.setValue(kDecRateKey, QString::number(rates.dec, 'g', 6));
}
