#include "app/StopKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

class CStopKeyFilter : public QObject {
public:
    CStopKeyFilter(std::function<void()> action, QObject* parent)
        : QObject(parent), m_action(std::move(action))
    {
    }

protected:
    // A key reaches the window system's window first and then the widget: only the
    // widget's delivery counts, so one press acts once.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->keyCombination() != kStopKey[0])
            return false;
        if (!key->isAutoRepeat())
            m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

}  // namespace

void InstallStopKey(QObject* owner, std::function<void()> action)
{
    // A filter that goes with its owner leaves the application's list by itself.
    QCoreApplication::instance()->installEventFilter(new CStopKeyFilter(std::move(action), owner));
}
