/*
 * InstallQtMessageBox takes the title from the application name and installs ShowQtMessageBox,
 * which maps the type's icon field to a QMessageBox icon and runs a modal box with a single Ok
 * button.
 */
#include "platform/dialog/QtMessageBox.h"

#include "platform/dialog/MessageBox.h"
#include "platform/dialog/QtHandles.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace {

QMessageBox::Icon IconFor(UINT type)
{
    // The icon bits are a small number, not separate flags: compare the whole field.
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int ShowQtMessageBox(const MessageBoxRequest& request)
{
    QWidget* owner = WidgetFromHandle(request.owner);
    // An owner handle that names no live widget falls back to the active window; the box is then
    // parented to that widget's top-level window.
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(IconFor(request.type), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text), QMessageBox::Ok, owner ? owner->window() : nullptr);
    box.exec();
    // Ok is the only button, so the answer is always IDOK.
    return IDOK;
}

}  // namespace

void InstallQtMessageBox()
{
    SetProgramTitle(QCoreApplication::applicationName().toStdString());
    SetMessageBoxFunction(ShowQtMessageBox);
}
