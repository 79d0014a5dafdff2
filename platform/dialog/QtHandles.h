#pragma once
// Where handles meet Qt: the widget a window handle names, icons over QIcon, and the
// event that carries a posted message to its window.
#include "platform/dialog/Window.h"
#include "platform/dialog/WinTypes.h"

#include <QEvent>
#include <QIcon>

class QWidget;

// The widget's handle, registered on first use; it stays valid until the widget is
// destroyed and is never given to another widget afterwards.
HWND HandleFromWidget(QWidget* widget);
// Null when the handle names no live widget. UI thread only.
QWidget* WidgetFromHandle(HWND hwnd);

// Icon handles live as long as the process.
HICON CreateIconHandle(const QIcon& icon);
QIcon IconFromHandle(HICON icon);

// A message queued by PostMessage. Dialog windows hand it to their dialog; any other
// widget that is given messages handles this event in its own event().
class PostedMessageEvent : public QEvent {
public:
    PostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

    static QEvent::Type EventType();

    UINT Message() const { return m_message; }
    WPARAM WParam() const { return m_wParam; }
    LPARAM LParam() const { return m_lParam; }

private:
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};
