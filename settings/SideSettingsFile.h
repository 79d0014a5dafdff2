#pragma once
// veskora.ini through QSettings, for the layers that use Qt: every reader and writer of
// the side file opens it here, so none ever opens a FIFO or a device in its place and
// waits on it. Header only: the settings library itself stays free of Qt.
#include "settings/SideSettings.h"

#include <QSettings>
#include <QString>

#include <optional>

// None when veskora.ini is there but not a regular file (SideSettingsObstacle says what
// it is): its keys then read as unset and nothing is written.
inline std::optional<QSettings> OpenSideSettings()
{
    if (!SideSettingsObstacle().empty())
        return std::nullopt;
    return std::optional<QSettings>(std::in_place, QString::fromLatin1(kSideSettingsFileName),
                                    QSettings::IniFormat);
}
