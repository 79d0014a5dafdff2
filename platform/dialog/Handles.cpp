// The registry of live windows, registered messages, posting and icon handles.
#include "platform/dialog/QtHandles.h"

#include <QCoreApplication>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct HICON__ {
    QIcon icon;
};

namespace {

// Handles are serial numbers, so a handle of a destroyed widget never names a new one
// that happens to reuse its address.
struct Registry {
    std::mutex mutex;
    std::uintptr_t next = 1;
    std::map<std::uintptr_t, QWidget*> widgets;
    std::map<const QWidget*, std::uintptr_t> handles;
};

Registry& Windows()
{
    static Registry registry;
    return registry;
}

HWND ToHandle(std::uintptr_t number) { return reinterpret_cast<HWND>(number); }
std::uintptr_t ToNumber(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

}  // namespace

HWND HandleFromWidget(QWidget* widget)
{
    if (!widget)
        return nullptr;
    Registry& registry = Windows();
    std::uintptr_t number = 0;
    {
        std::lock_guard lock(registry.mutex);
        if (auto it = registry.handles.find(widget); it != registry.handles.end())
            return ToHandle(it->second);
        number = registry.next++;
        registry.widgets[number] = widget;
        registry.handles[widget] = number;
    }
    QObject::connect(widget, &QObject::destroyed, [number, widget] {
        std::lock_guard lock(Windows().mutex);
        Windows().widgets.erase(number);
        Windows().handles.erase(widget);
    });
    return ToHandle(number);
}

QWidget* WidgetFromHandle(HWND hwnd)
{
    Registry& registry = Windows();
    std::lock_guard lock(registry.mutex);
    auto it = registry.widgets.find(ToNumber(hwnd));
    return it == registry.widgets.end() ? nullptr : it->second;
}

bool IsWindow(HWND hwnd) { return WidgetFromHandle(hwnd) != nullptr; }

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Registry& registry = Windows();
    // Held while posting: the widget cannot be unregistered, and so not destroyed,
    // between the look-up and the post.
    std::lock_guard lock(registry.mutex);
    auto it = registry.widgets.find(ToNumber(hwnd));
    if (it == registry.widgets.end())
        return false;
    QCoreApplication::postEvent(it->second, new PostedMessageEvent(message, wParam, lParam));
    return true;
}

QEvent::Type PostedMessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

UINT RegisterWindowMessageA(const char* name)
{
    static std::mutex mutex;
    static std::map<std::string, UINT> messages;
    std::lock_guard lock(mutex);
    auto [it, added] = messages.try_emplace(name ? name : "", 0xC000 + static_cast<UINT>(messages.size()));
    return it->second;
}

int GetSystemMetrics(int index)
{
    return index == SM_CXICON || index == SM_CYICON ? 32 : 0;
}

HICON CreateIconHandle(const QIcon& icon)
{
    // Kept reachable for the whole process, as the resources that hand them out are.
    static auto* icons = new std::vector<std::unique_ptr<HICON__>>;
    icons->push_back(std::make_unique<HICON__>(HICON__{icon}));
    return icons->back().get();
}

QIcon IconFromHandle(HICON icon) { return icon ? icon->icon : QIcon(); }

namespace {

std::map<int, HICON>& IconResources()
{
    static std::map<int, HICON> icons;
    return icons;
}

}  // namespace

void RegisterIconResource(int iconId, HICON icon) { IconResources()[iconId] = icon; }

HICON LoadIconResource(int iconId)
{
    auto it = IconResources().find(iconId);
    return it == IconResources().end() ? nullptr : it->second;
}
