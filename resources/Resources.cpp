#include "resources/Resources.h"

#include "platform/dialog/QtHandles.h"
#include "resources/Resource.h"
#include "resources/Templates.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

#include <cstdio>
#include <cstdlib>

namespace {

// The program icon: the Sun with a darker limb, drawn at the sizes windows ask for.
QIcon DrawProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient disc(size / 2.0, size / 2.0, size / 2.0);
        disc.setColorAt(0.0, QColor(255, 244, 200));
        disc.setColorAt(0.75, QColor(255, 190, 60));
        disc.setColorAt(1.0, QColor(210, 110, 20));
        painter.setBrush(disc);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The icons reach windows through the dialog layer's icon table; they are put there
// the first time any resource is asked for, before any window can want one.
void RegisterIcons()
{
    static const bool registered = [] {
        RegisterIconResource(IDR_MAINFRAME, CreateIconHandle(DrawProgramIcon()));
        return true;
    }();
    (void)registered;
}

}  // namespace

const DialogTemplate& LoadDialogTemplate(int id)
{
    RegisterIcons();
    for (const DialogTemplate& t : AllDialogTemplates()) {
        if (t.id == id)
            return t;
    }
    std::fprintf(stderr, "veskora: no dialog template %d\n", id);
    std::abort();
}

std::string LoadStringResource(int id)
{
    if (id == IDS_ABOUTBOX)
        return "Veskora 정보(&A)...";
    return {};
}
