/*
 * Opens a TCP connection to an INDI server with a bounded wait. The first IPv4 address found is
 * tried with a non-blocking connect, and poll waits for the socket to become writable within the
 * timeout. SO_ERROR then gives the outcome, and the socket is made blocking again before it is
 * returned.
 */
#include "indi/IndiSocket.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string SystemError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

int ConnectIndiServer(const IndiTarget& target, std::chrono::milliseconds timeout, std::string* error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(target.port);
    // Only the first address getaddrinfo returns is tried; on every return after this, the
    // unique_ptr frees the list.
    if (const int failed = getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found); failed != 0) {
        *error = std::string("cannot resolve ") + target.host + ": " + gai_strerror(failed);
        return -1;
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
    const int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
    if (fd < 0) {
        *error = SystemError("socket");
        return -1;
    }
    // EINPROGRESS is the usual answer of a non-blocking connect; the outcome comes through poll
    // below.
    if (connect(fd, found->ai_addr, found->ai_addrlen) != 0 && errno != EINPROGRESS) {
        *error = SystemError("connect");
        close(fd);
        return -1;
    }
    pollfd wait{fd, POLLOUT, 0};
    int soError = 0;
    socklen_t size = sizeof soError;
    // poll gives 0 when the timeout passes with no answer and a negative value on error; a refused
    // connection shows as writable with SO_ERROR set.
    const int ready = poll(&wait, 1, static_cast<int>(timeout.count()));
    if (ready <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &size) != 0 || soError != 0) {
        if (ready == 0)
            *error = "no answer within " + std::to_string(timeout.count()) + " ms";
        else
            *error = std::string("connect: ") + std::strerror(soError ? soError : errno);
        close(fd);
        return -1;
    }
    // The caller gets a blocking socket, as the header says.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

