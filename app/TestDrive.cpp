/*
 * Drives the real panel from the VESKORA_TEST_DRIVE variable. InstallTestDrive maps the value to a
 * direction button id and starts a 100 ms timer. On its first useful tick the timer presses
 * Connect by keyboard. It then waits until the link is open, clicks the direction button with the
 * mouse once, and stops. Controls are found through g_pMainDlg, so nothing happens until the panel
 * has set it.
 */
#include "app/TestDrive.h"

#include "app/VeskoraDlg.h"
#include "resources/Resource.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>

namespace {

QWidget* Control(int id)
{
    // Returns nullptr while the dialog has no such control yet.
    CWnd* control = g_pMainDlg->GetDlgItem(id);
    return control ? control->GetWidget() : nullptr;
}

// As the keyboard presses it, so the Slew latch stays as it was.
void PressKey(QWidget* button)
{
    // A Space press and release, the way the keyboard activates a focused button.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);
}

// Press and release in the middle of the button, seen by the panel's pre-dispatch hook.
void ClickMouse(QWidget* button)
{
    // The button's centre, given both in its own coordinates and on the screen.
    const QPointF local(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);
}

// The button's control id; nullopt for a value that names no direction button.
std::optional<int> TestDriveButton(const std::string& name)
{
    // Exact, case-sensitive matches only; "dec+" names no button.
    if (name == "DEC+")
        return IDC_DEC_PLUS;
    if (name == "DEC-")
        return IDC_DEC_MINUS;
    if (name == "RA+")
        return IDC_RA_PLUS;
    if (name == "RA-")
        return IDC_RA_MINUS;
    return std::nullopt;
}

}  // namespace

bool InstallTestDrive()
{
    const QByteArray name = qgetenv("VESKORA_TEST_DRIVE");
    // An unset or empty variable returns true and starts no timer.
    if (name.isEmpty())
        return true;
    const std::optional<int> button = TestDriveButton(name.toStdString());
    if (!button) {
        std::fprintf(stderr, "veskora: VESKORA_TEST_DRIVE takes DEC+, DEC-, RA+ or RA-, not \"%s\"\n",
                     name.constData());
        return false;
    }
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, id = *button, connectPressed = false]() mutable {
        // The controls are looked up again on every tick. If either one is missing, the tick waits
        // for the next.
        QWidget* connect = g_pMainDlg ? Control(IDC_CONNECT) : nullptr;
        QWidget* direction = g_pMainDlg ? Control(id) : nullptr;
        if (!connect || !direction)
            return;
        // connectPressed makes sure Connect is pressed once. Later ticks only wait for the link to
        // open.
        if (!connectPressed) {
            PressKey(connect);
            connectPressed = true;
            return;
        }
        if (!g_pMainDlg->IsLinkOpen())
            return;
        ClickMouse(direction);
        // Stops after the one click, so the axis is set running once and left to run.
        timer->stop();
    });
    timer->start(100);
    return true;
}
