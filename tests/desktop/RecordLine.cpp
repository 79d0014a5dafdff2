#include "tests/desktop/DesktopTool.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void Stop(int)
{
    g_stop = 1;
}

bool WriteAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

int RecordLine(const char* recordPath)
{
    const int record = ::open(recordPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (record < 0 || master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("veskora_desktop_tool line");
        return 1;
    }
    const char* slavePath = ::ptsname(master);
    // Holding the line open keeps it up while the program has its port closed; raw, so
    // that every byte passes as written.
    const int slave = slavePath ? ::open(slavePath, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    termios raw{};
    if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
        std::perror("veskora_desktop_tool line");
        return 1;
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    struct sigaction action {};
    action.sa_handler = Stop;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    std::printf("%s\n", slavePath);
    std::fflush(stdout);

    // Once told to stop, it still takes in what is waiting, so that nothing the program
    // wrote before is missed.
    for (;;) {
        pollfd p{master, POLLIN, 0};
        const bool stopping = g_stop;
        if (::poll(&p, 1, stopping ? 0 : 200) <= 0) {
            if (stopping)
                break;
            continue;
        }
        char chunk[256];
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n > 0 && !WriteAll(record, chunk, n)) {
            std::perror("veskora_desktop_tool line");
            return 1;
        }
    }
    ::close(slave);
    ::close(master);
    ::close(record);
    return 0;
}
