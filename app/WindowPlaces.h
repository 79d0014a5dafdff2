#pragma once
// Where the panel's own windows ("추적 그래프", "이벤트 기록") open: beside the panel and the
// webcam view, never over them, unless the operator has put them somewhere; the place
// and size they are given are kept in veskora.ini by the window's name.
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

// A place for a window of the wanted size beside what the two rectangles cover (right,
// below, left, then above it), shrunk to the screen where needed, but not below a
// usable size; the right side, held on the screen, when nothing fits.
QRect PlaceBeside(const QRect& panel, const QRect& view, const QSize& wanted, const QRect& screen);

// The kept place of the window called name; none when none is kept, the value is
// damaged, or it lies off the screen.
std::optional<QRect> KeptWindowPlace(const QString& name, const QRect& screen);

// Puts window at its kept place, or beside panel and view; from then on the place the
// operator gives it is kept whenever it is hidden or closed.
void PlaceWindow(QWidget* window, const QString& name, const QWidget* panel, const QWidget* view);
