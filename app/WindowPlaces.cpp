/*
 * Places the panel's extra windows and remembers where the operator leaves them. PlaceWindow first
 * asks KeptWindowPlace for a rectangle stored under the window's name in the side settings.
 * Failing that, it takes PlaceBeside's search for free room around the panel and the view. It then
 * hangs a CPlaceKeeper on the window; the keeper writes the window's rectangle back under the same
 * name on each hide, so the next PlaceWindow call finds it.
 */
#include "app/WindowPlaces.h"

#include "settings/SideSettings.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// kGap is the space left between the covered area and a placed window. kSmallest is the least room
// a side must offer, and at half its size (160x100) the least a kept place may measure.
constexpr int kGap = 8;
constexpr QSize kSmallest(320, 200);

void KeepPlace(const QString& name, const QRect& place)
{
    SaveWindowPlace(name.toStdString(), WindowPlace{place.x(), place.y(), place.width(), place.height()});
}

// Keeps the window's place each time it is hidden: closed by the operator, or by the
// program as it ends.
class CPlaceKeeper : public QObject {
public:
    // Parented to the window, so the filter is deleted with it and needs no owner of its own.
    CPlaceKeeper(QString name, QWidget* window) : QObject(window), m_name(std::move(name)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            const auto* window = static_cast<QWidget*>(watched);
            KeepPlace(m_name, QRect(window->pos(), window->size()));
        }
        // False lets the hide event go on to the window unchanged.
        return false;
    }

private:
    QString m_name;
};

}  // namespace

QRect PlaceBeside(const QRect& panel, const QRect& view, const QSize& wanted, const QRect& screen)
{
    const QRect taken = panel.united(view);
    struct Side {
        QPoint at;
        QSize room;
    };
    // QRect's right() and bottom() are the last pixel inside, hence the +1s. Example:
    // taken.right() 799 on a screen whose right() is 1919 gives the right side x=808 and a room
    // 1919-799-8=1112 wide.
    const Side sides[] = {
        {{taken.right() + 1 + kGap, taken.top()}, {screen.right() - taken.right() - kGap, screen.bottom() - taken.top() + 1}},
        {{taken.left(), taken.bottom() + 1 + kGap}, {screen.right() - taken.left() + 1, screen.bottom() - taken.bottom() - kGap}},
        {{screen.left(), taken.top()}, {taken.left() - kGap - screen.left(), screen.bottom() - taken.top() + 1}},
        {{taken.left(), screen.top()}, {screen.right() - taken.left() + 1, taken.top() - kGap - screen.top()}},
    };
    for (const Side& side : sides) {
        // A side narrower than 320 or lower than 200 is passed over for the next in the order
        // right, below, left, above.
        if (side.room.width() < kSmallest.width() || side.room.height() < kSmallest.height())
            continue;
        const QSize size = wanted.boundedTo(side.room);
        QPoint at = side.at;
        // On the left, the window ends just before the panel.
        if (&side == &sides[2])
            at.setX(taken.left() - kGap - size.width());
        if (&side == &sides[3])
            at.setY(taken.top() - kGap - size.height());
        return QRect(at, size);
    }
    // No side had room. Bounding to the screen first keeps the clamp's upper limit at or above its
    // lower one, so the window lies wholly on the screen, possibly over the panel.
    const QSize size = wanted.boundedTo(screen.size());
    const int x = std::clamp(taken.right() + 1 + kGap, screen.left(), screen.right() + 1 - size.width());
    const int y = std::clamp(taken.top(), screen.top(), screen.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

std::optional<QRect> KeptWindowPlace(const QString& name, const QRect& screen)
{
    const std::map<std::string, WindowPlace> kept = LoadSideSettings().windows;
    const auto found = kept.find(name.toStdString());
    if (found == kept.end())
        return std::nullopt;
    const WindowPlace& value = found->second;
    const QRect place(value.x, value.y, value.width, value.height);
    // A place only partly on the screen is still used; only one that misses it entirely, or is
    // below half the smallest size, is dropped.
    if (place.width() < kSmallest.width() / 2 || place.height() < kSmallest.height() / 2 ||
        !screen.intersects(place))
        return std::nullopt;
    return place;
}

void PlaceWindow(QWidget* window, const QString& name, const QWidget* panel, const QWidget* view)
{
    // The panel's screen comes first, so the window opens on the same monitor as the panel;
    // 1280x1024 from the origin stands in when Qt reports no screen.
    const QScreen* screen = panel ? panel->screen() : window->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    const QRect panelPlace = panel ? panel->frameGeometry() : QRect();
    // Without a view the panel's rectangle is used twice, so the union is just the panel.
    const QRect viewPlace = view ? view->frameGeometry() : panelPlace;
    // A window's position is its frame's, its size the inside's, as they are kept.
    const QRect place = KeptWindowPlace(name, available)
                            .value_or(PlaceBeside(panelPlace, viewPlace, window->size(), available));
    // Size before move, so the kept frame position is applied to a window already at its kept
    // inner size.
    window->resize(place.size());
    window->move(place.topLeft());
    window->installEventFilter(new CPlaceKeeper(name, window));
}
