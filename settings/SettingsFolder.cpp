/*
 * Makes the platform's writable per-user application data folder the working directory, creating
 * it first; each failure returns its own reason, and an empty string means success.
 */
#include "settings/SettingsFolder.h"

#include <QDir>
#include <QStandardPaths>

std::string EnterUserDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return "the user's data folder is unknown";
    if (!QDir().mkpath(folder))
        return "cannot create the folder " + folder.toStdString();
    if (!QDir::setCurrent(folder))
        return "cannot enter the folder " + folder.toStdString();
    return {};
}
