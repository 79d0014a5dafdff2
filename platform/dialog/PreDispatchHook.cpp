/*
 * One event filter on the application turns left and right mouse presses, releases and
 * double-clicks on any widget into a MSG and passes it to PreTranslateMessage of the CDialog whose
 * DialogWindow holds that widget. The event always goes on to the widget afterwards. The filter
 * remembers the last event's type, button, timestamp and global position, so a copy that travels
 * up to a parent is not passed a second time.
 */
#include "platform/dialog/PreDispatchHook.h"

#include "platform/dialog/DialogWindow.h"
#include "platform/dialog/QtHandles.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include <tuple>

namespace {

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;

// Middle and extra buttons give 0, which the filter takes as no message.
UINT MessageFor(QEvent::Type type, Qt::MouseButton button)
{
    const bool left = button == Qt::LeftButton;
    if (!left && button != Qt::RightButton)
        return 0;
    switch (type) {
    case QEvent::MouseButtonPress:
        return left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    case QEvent::MouseButtonRelease:
        return left ? WM_LBUTTONUP : WM_RBUTTONUP;
    case QEvent::MouseButtonDblClick:
        return left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
    default:
        return 0;
    }
}

WPARAM ButtonState(Qt::MouseButtons buttons)
{
    return ((buttons & Qt::LeftButton) ? MK_LBUTTON : 0) | ((buttons & Qt::RightButton) ? MK_RBUTTON : 0);
}

// x goes to the low word and y to the high word, each cut to 16 bits; for example (10, -1) packs
// to 0xFFFF000A.
LPARAM PackPoint(QPoint p)
{
    return static_cast<LPARAM>((static_cast<std::uint32_t>(p.y() & 0xFFFF) << 16) | static_cast<std::uint32_t>(p.x() & 0xFFFF));
}

class PreDispatchFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
            && type != QEvent::MouseButtonDblClick)
            return false;
        if (!watched->isWidgetType())
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const UINT message = MessageFor(type, mouse->button());
        if (message == 0)
            return false;

        // An event a widget ignores goes on to its parent through this filter again, as
        // a copy: one physical event must reach the dialog once.
        const QPoint global = mouse->globalPosition().toPoint();
        const auto key = std::make_tuple(type, mouse->button(), mouse->timestamp(), global);
        // m_seen guards the first event, when m_last holds only default values.
        if (m_seen && key == m_last)
            return false;
        m_seen = true;
        m_last = key;

        auto* target = static_cast<QWidget*>(watched);
        auto* window = dynamic_cast<DialogWindow*>(target->window());
        // Widgets outside a dialog window, and windows whose dialog has been detached, produce no
        // MSG.
        if (!window || !window->Dialog())
            return false;
        MSG msg;
        msg.hwnd = HandleFromWidget(target);
        msg.message = message;
        msg.wParam = ButtonState(mouse->buttons());
        msg.lParam = PackPoint(mouse->position().toPoint());
        msg.time = static_cast<DWORD>(mouse->timestamp());
        msg.pt = POINT{global.x(), global.y()};
        window->Dialog()->PreTranslateMessage(&msg);
        return false;  // the control always gets its message
    }

private:
    bool m_seen = false;
    std::tuple<QEvent::Type, Qt::MouseButton, quint64, QPoint> m_last;
};

}  // namespace

void InstallPreDispatchHook()
{
    static QPointer<QObject> installed;
    // The filter is a child of qApp, so it is deleted with it and the QPointer empties; a later
    // application object then gets a new filter.
    if (installed || !qApp)
        return;
    installed = new PreDispatchFilter(qApp);
    qApp->installEventFilter(installed);
}
