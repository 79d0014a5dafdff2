/*
 * Installs a handler for each row of kHandledSignals, and an atexit hook that sends both emergency
 * stops. Quit signals write a byte into a socket pair whose read end a QSocketNotifier watches, so
 * onQuitSignal runs on the UI thread. The other signals send the stops, restore the default action
 * and re-raise.
 */
#include "app/ExitSignals.h"

#include "app/HandledSignals.h"
#include "mount/IndiEmergencyAbort.h"
#include "serial/EmergencyStop.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the pair a quit signal wakes the UI thread through.
int g_quitWrite = -1;

void OnQuitSignal(int signal)
{
    const char byte = static_cast<char>(signal);
    // Only write(2) runs in the handler, since it is async-signal-safe; a failed write on the
    // nonblocking socket is dropped.
    [[maybe_unused]] const ssize_t n = write(g_quitWrite, &byte, 1);
}

void OnLastGaspSignal(int signal)
{
    SendEmergencyStop();
    SendIndiEmergencyAbort();
    // Restoring SIG_DFL before raising lets the process die of the same signal, with its usual
    // status and core dump.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void OnExit()
{
    SendEmergencyStop();
    SendIndiEmergencyAbort();
}

bool IsIgnored(int signal)
{
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void Handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallExitSignals(std::function<void()> onQuitSignal)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) == 0) {
        g_quitWrite = pair[0];
        auto* notifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp,
                         [notifier, onQuit = std::move(onQuitSignal)] {
                             char byte = 0;
                             // Reads until the nonblocking socket is empty, so several signals
                             // that arrived together give one onQuit call.
                             while (read(static_cast<int>(notifier->socket()), &byte, 1) > 0) {
                             }
                             onQuit();
                         });
    }
    for (const HandledSignal& handled : kHandledSignals) {
        if (handled.way == ExitWay::ClosePanel) {
            if (g_quitWrite >= 0)
                Handle(handled.number, OnQuitSignal);
        } else if (!IsIgnored(handled.number)) {
            Handle(handled.number, OnLastGaspSignal);
        }
    }
    std::atexit(OnExit);
}
