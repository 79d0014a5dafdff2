#include "settings/RegularFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes(maxBytes, '\0');
    DWORD count = 0;
    const bool ok = GetFileType(file) == FILE_TYPE_DISK &&
                    ReadFile(file, bytes.data(), static_cast<DWORD>(maxBytes), &count, nullptr);
    CloseHandle(file);
    if (!ok)
        return std::nullopt;
    bytes.resize(count);
    return bytes;
}

#else

namespace {

// Reads until maxBytes or the end of the file; false on a read error.
bool ReadUpTo(int fd, std::string& bytes, std::size_t maxBytes)
{
    bytes.resize(maxBytes);
    std::size_t count = 0;
    while (count < maxBytes) {
        const ssize_t n = read(fd, bytes.data() + count, maxBytes - count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        count += static_cast<std::size_t>(n);
    }
    bytes.resize(count);
    return true;
}

} // namespace

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes)
{
    // O_NONBLOCK: a pipe opens at once instead of waiting for a writer, and is then
    // turned away by its type; a regular file reads the same either way.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info{};
    std::string bytes;
    const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadUpTo(fd, bytes, maxBytes);
    close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
}

#endif
