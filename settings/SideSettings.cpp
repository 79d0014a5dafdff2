/*
 * Reads and writes veskora.ini through QSettings in INI format, one group of keys at a time.
 * Before any QSettings object is made, the name is checked with NotRegularFileKind, and anything
 * there that is not a regular file is passed by. Each Read function turns its keys into a
 * SideGroup, falling back to defaults and marking damage, and LoadSideSettings gathers the groups.
 * Each Save function opens the file afresh, sets only its own keys and lets the object's
 * destruction write them, so saving one group leaves the other groups' keys in place.
 */
#include "settings/SideSettings.h"

#include "platform/files/RegularFiles.h"

#include <QSettings>
#include <QString>
#include <QStringList>

namespace {

const QString kCameraKey = QStringLiteral("camera/id");
const QString kBlackKey = QStringLiteral("camera/black");
const QString kWhiteKey = QStringLiteral("camera/white");
const QString kDirectionsKey = QStringLiteral("guiding/directions");
const QString kModeKey = QStringLiteral("guiding/mode");
const QString kAverageKey = QStringLiteral("guiding/average");
const QString kBoxKey = QStringLiteral("guiding/box");
const QString kRaRateKey = QStringLiteral("guiding/raRate");
const QString kDecRateKey = QStringLiteral("guiding/decRate");
const QString kWestAngleKey = QStringLiteral("guiding/westAngle");
const QString kNorthAngleKey = QStringLiteral("guiding/northAngle");
const QString kImageScaleKey = QStringLiteral("guiding/imageScale");
const QString kMotionTargetKey = QStringLiteral("motion/target");
const QString kMotionIndiKey = QStringLiteral("motion/indi");
const QString kMotionRateKey = QStringLiteral("motion/rate");
const QString kPortsGroup = QStringLiteral("ports");
const QString kWindowsGroup = QStringLiteral("windows");

// None when veskora.ini is there but not a regular file.
std::optional<QSettings> OpenSideFile()
{
    // This is checked again on every save, so a pipe or directory put in place after loading is
    // also passed by.
    if (!NotRegularFileKind(kSideSettingsFileName).empty())
        return std::nullopt;
    return std::optional<QSettings>(std::in_place, QString::fromLatin1(kSideSettingsFileName),
                                    QSettings::IniFormat);
}

// A missing key reads as an empty string.
std::string Text(const QSettings& side, const QString& key)
{
    return side.value(key).toString().toStdString();
}

// Written by hand without quotes, a value with commas reads as a list split at them.
QString JoinedText(const QSettings& side, const QString& key)
{
    return side.value(key).toStringList().join(QLatin1Char(','));
}

// A rate as kept: a positive number of pixels per second, or nothing.
std::optional<double> ReadRate(const QSettings& side, const QString& key)
{
    bool ok = false;
    const double rate = side.value(key).toString().toDouble(&ok);
    // The value is read as text, so "abc", an empty or missing key, zero, a negative rate or one
    // of a million or more all read as nothing.
    return ok && rate > 0.0 && rate < 1e6 ? std::optional<double>(rate) : std::nullopt;
}

SideGroup<GuidingDirections> ReadDirections(const QSettings& side)
{
    if (!side.contains(kDirectionsKey))
        return {};
    const ParsedDirections parsed = ParseDirections(JoinedText(side, kDirectionsKey).toStdString());
    // A key that ParseDirections rejects still yields whatever directions the parse returned, with
    // damaged set.
    return {parsed.directions, !parsed.ok};
}

// A missing key keeps its default; a damaged one makes the whole group the defaults.
SideGroup<GuidingSettings> ReadTracking(const QSettings& side)
{
    SideGroup<GuidingSettings> group;
    if (side.contains(kModeKey)) {
        const auto mode = ParseMode(Text(side, kModeKey));
        group.damaged |= !mode;
        group.value.mode = mode.value_or(GuidingMode::Default);
    }
    if (side.contains(kAverageKey)) {
        const auto frames = ParseAverageFrames(Text(side, kAverageKey));
        group.damaged |= !frames;
        group.value.averageFrames = frames.value_or(1);
    }
    if (side.contains(kBoxKey)) {
        const auto box = ParseBoxKind(Text(side, kBoxKey));
        group.damaged |= !box;
        group.value.box = box.value_or(BoxKind::BothAxes);
    }
    // The reset happens after all three keys are checked, so one damaged key also discards the
    // other two even if they parsed.
    if (group.damaged)
        group.value = GuidingSettings{};
    return group;
}

SideGroup<GuideRates> ReadRates(const QSettings& side)
{
    if (!side.contains(kRaRateKey) && !side.contains(kDecRateKey))
        return {};
    const auto ra = ReadRate(side, kRaRateKey);
    const auto dec = ReadRate(side, kDecRateKey);
    // One key without the other reads as damaged, because the missing one parses as nothing.
    if (!ra || !dec)
        return {GuideRates{}, true};
    return {GuideRates{*ra, *dec}, false};
}

SideGroup<std::optional<GuideAngles>> ReadAngles(const QSettings& side)
{
    if (!side.contains(kWestAngleKey) && !side.contains(kNorthAngleKey))
        return {};
    const auto west = ParseAngle(Text(side, kWestAngleKey));
    const auto north = ParseAngle(Text(side, kNorthAngleKey));
    // Angles are kept only as a pair; a pair with a damaged side leaves none.
    if (!west || !north)
        return {std::nullopt, true};
    return {GuideAngles{*west, *north}, false};
}

SideGroup<double> ReadImageScale(const QSettings& side)
{
    if (!side.contains(kImageScaleKey))
        return {};
    const auto scale = ParseImageScale(Text(side, kImageScaleKey));
    // A rejected scale stays 0, the value meaning unknown.
    return {scale.value_or(0.0), !scale};
}

SideGroup<MotionTargetSettings> ReadMotionTarget(const QSettings& side)
{
    SideGroup<MotionTargetSettings> group;
    if (side.contains(kMotionTargetKey)) {
        const std::string kind = Text(side, kMotionTargetKey);
        // Any other text counts as damage; it maps to Box here, but the reset below discards it
        // anyway.
        group.damaged |= kind != "box" && kind != "indi";
        group.value.kind = kind == "indi" ? MotionTargetKind::Indi : MotionTargetKind::Box;
    }
    // This key is read even when it is absent, giving an empty target.
    group.value.indiTarget = Text(side, kMotionIndiKey);
    if (side.contains(kMotionRateKey)) {
        const std::string rate = Text(side, kMotionRateKey);
        group.damaged |= rate != "guide" && rate != "centring";
        group.value.rate = rate == "centring" ? MountRate::Centring : MountRate::Guide;
    }
    if (group.damaged)
        group.value = MotionTargetSettings{};
    return group;
}

SideGroup<CameraLevels> ReadCameraLevels(const QSettings& side)
{
    if (!side.contains(kBlackKey) && !side.contains(kWhiteKey))
        return {};
    bool blackOk = false;
    bool whiteOk = false;
    const int black = side.value(kBlackKey).toString().toInt(&blackOk);
    const int white = side.value(kWhiteKey).toString().toInt(&whiteOk);
    // For example, black 100 with white 100, or white 70000, makes the pair damaged, and both
    // levels take 0 and 65535.
    if (!blackOk || !whiteOk || black < 0 || black >= white || white > 65535)
        return {CameraLevels{}, true};
    return {CameraLevels{black, white}, false};
}

std::map<std::string, std::string> ReadPorts(QSettings& side)
{
    std::map<std::string, std::string> ports;
    // Inside the group, childKeys gives bare names such as "COM3", and Text reads them relative to
    // the group.
    side.beginGroup(kPortsGroup);
    for (const QString& name : side.childKeys())
        ports[name.toStdString()] = Text(side, name);
    side.endGroup();
    return ports;
}

std::optional<WindowPlace> ParseWindowPlace(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool isNumber = false;
        // Spaces around each number are allowed, so "10, 20, 800, 600" parses; three parts or a
        // part that is not a number gives nothing.
        values[i] = parts[i].trimmed().toInt(&isNumber);
        if (!isNumber)
            return std::nullopt;
    }
    return WindowPlace{values[0], values[1], values[2], values[3]};
}

std::map<std::string, WindowPlace> ReadWindows(QSettings& side)
{
    std::map<std::string, WindowPlace> windows;
    side.beginGroup(kWindowsGroup);
    for (const QString& name : side.childKeys()) {
        // A damaged entry is skipped, and the other windows are still read.
        if (const std::optional<WindowPlace> place = ParseWindowPlace(JoinedText(side, name)))
            windows[name.toStdString()] = *place;
    }
    side.endGroup();
    return windows;
}

template <typename Write>
void Save(Write write)
{
    // The QSettings object is destroyed when this returns, and that is when QSettings writes the
    // changed keys to the file.
    if (std::optional<QSettings> side = OpenSideFile())
        write(*side);
}

}  // namespace

SideSettings LoadSideSettings()
{
    SideSettings settings;
    // With an obstacle, every field stays at its default and no QSettings object is made.
    settings.obstacle = NotRegularFileKind(kSideSettingsFileName);
    if (!settings.obstacle.empty())
        return settings;
    QSettings side(QString::fromLatin1(kSideSettingsFileName), QSettings::IniFormat);
    // What QSettings could still read of a damaged file is kept for the camera, the ports
    // and the windows, which have a sound fallback for any text.
    settings.cameraId = Text(side, kCameraKey);
    settings.ports = ReadPorts(side);
    settings.windows = ReadWindows(side);
    // A parse failure is reported only as damaged directions. The return comes before the guiding,
    // motion and camera-level groups are read, so they stay at their defaults.
    if (side.status() != QSettings::NoError) {
        settings.directions.damaged = true;
        return settings;
    }
    settings.directions = ReadDirections(side);
    settings.tracking = ReadTracking(side);
    settings.rates = ReadRates(side);
    settings.angles = ReadAngles(side);
    settings.imageScale = ReadImageScale(side);
    settings.motionTarget = ReadMotionTarget(side);
    settings.cameraLevels = ReadCameraLevels(side);
    return settings;
}

void SaveCamera(const std::string& id)
{
    Save([&id](QSettings& side) { side.setValue(kCameraKey, QString::fromStdString(id)); });
}

void SaveCameraLevels(const CameraLevels& levels)
{
    Save([&levels](QSettings& side) {
        side.setValue(kBlackKey, levels.black);
        side.setValue(kWhiteKey, levels.white);
    });
}

void SaveDirections(const GuidingDirections& directions)
{
    Save([&directions](QSettings& side) {
        side.setValue(kDirectionsKey, QString::fromStdString(DirectionsToText(directions)));
    });
}

void SaveTrackingSettings(const GuidingSettings& settings)
{
    Save([&settings](QSettings& side) {
        side.setValue(kModeKey, QString::fromLatin1(ModeToText(settings.mode).data()));
        // This is stored as a number, and ParseAverageFrames reads it back as text.
        side.setValue(kAverageKey, settings.averageFrames);
        side.setValue(kBoxKey, QString::fromLatin1(BoxKindToText(settings.box).data()));
    });
}

void SaveGuideRates(const GuideRates& rates)
{
    Save([&rates](QSettings& side) {
        // Six significant digits are kept, so 1.2345678 is stored as "1.23457".
        side.setValue(kRaRateKey, QString::number(rates.ra, 'g', 6));
        side.setValue(kDecRateKey, QString::number(rates.dec, 'g', 6));
    });
}

void SaveGuideAngles(const GuideAngles& angles)
{
    Save([&angles](QSettings& side) {
        // Two decimals are kept, so 12.3 is stored as "12.30".
        side.setValue(kWestAngleKey, QString::number(angles.west, 'f', 2));
        side.setValue(kNorthAngleKey, QString::number(angles.north, 'f', 2));
    });
}

void SaveImageScale(double arcsecondsPerPixel)
{
    Save([arcsecondsPerPixel](QSettings& side) {
        side.setValue(kImageScaleKey, QString::number(arcsecondsPerPixel, 'g', 6));
    });
}

void SaveMotionTarget(const MotionTargetSettings& target)
{
    Save([&target](QSettings& side) {
        side.setValue(kMotionTargetKey,
                      target.kind == MotionTargetKind::Indi ? QStringLiteral("indi") : QStringLiteral("box"));
        side.setValue(kMotionIndiKey, QString::fromStdString(target.indiTarget));
        side.setValue(kMotionRateKey,
                      target.rate == MountRate::Centring ? QStringLiteral("centring") : QStringLiteral("guide"));
    });
}

void SavePort(const std::string& name, const std::string& identity)
{
    Save([&name, &identity](QSettings& side) {
        const QString key = kPortsGroup + QLatin1Char('/') + QString::fromStdString(name);
        // Text gives "" for a missing key, so a first identity is written unless it is itself
        // empty.
        if (Text(side, key) != identity)
            side.setValue(key, QString::fromStdString(identity));
    });
}

void SaveWindowPlace(const std::string& name, const WindowPlace& place)
{
    Save([&name, &place](QSettings& side) {
        side.setValue(kWindowsGroup + QLatin1Char('/') + QString::fromStdString(name),
                      QStringLiteral("%1,%2,%3,%4").arg(place.x).arg(place.y).arg(place.width).arg(place.height));
    });
}
