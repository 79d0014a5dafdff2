#include "app/StopKey.h"

#include <QShortcut>
#include <QWidget>

void InstallStopKey(QWidget* window, std::function<void()> action)
{
    if (!window)
        return;
    auto* shortcut = new QShortcut(kStopKey, window);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    QObject::connect(shortcut, &QShortcut::activated, window, std::move(action));
}
