#pragma once
// The program's end of the box's line, opened the way a port is: raw bytes both ways.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

class PtyEnd {
public:
    explicit PtyEnd(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~PtyEnd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PtyEnd(const PtyEnd&) = delete;
    PtyEnd& operator=(const PtyEnd&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Write(const std::string& bytes) const
    {
        return ::write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Everything that arrives until count bytes are in or the line stays quiet for
    // timeoutMs.
    std::string ReadAtLeast(std::size_t count, int timeoutMs = 2000) const
    {
        std::string bytes;
        while (bytes.size() < count) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
            char chunk[256];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0 && errno != EAGAIN)
                break;
            if (n > 0)
                bytes.append(chunk, static_cast<std::size_t>(n));
        }
        return bytes;
    }

private:
    int m_fd;
};

// Waits until the box's end has something to read.
inline bool WaitReadable(int fd, int timeoutMs = 2000)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}
