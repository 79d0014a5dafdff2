/*
 * Moves the calling process into a new network namespace, together with a new user namespace when
 * it is not root. It maps the caller's effective user and group to root inside that namespace,
 * then brings loopback up, and returns an error text or an empty string.
 */
#include "tests/indi/PrivateNetwork.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool WriteFile(const char* path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    // The stream's state after the flush carries any failure of the open, the write or the flush.
    return static_cast<bool>(file.flush());
}

}  // namespace

std::string EnterPrivateNetwork()
{
    // Read before unshare, because the ids seen inside the new user namespace differ.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    const bool root = uid == 0;
    if (unshare(CLONE_NEWNET | (root ? 0 : CLONE_NEWUSER)) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    // setgroups must be denied before an unprivileged process may write gid_map. Each map makes id
    // 0 inside stand for the caller's id outside, for a range of one id.
    if (!root && !(WriteFile("/proc/self/setgroups", "deny") &&
                   WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                   WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
        return "cannot map the user into its namespace";
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // Reads the loopback flags, adds IFF_UP and writes them back, because a new namespace starts
    // with loopback down.
    const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    // errno holds the error of whichever step failed first.
    const std::string error = up ? "" : std::string("cannot bring loopback up: ") + std::strerror(errno);
    if (fd >= 0)
        close(fd);
    return error;
}

