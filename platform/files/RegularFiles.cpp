/*
 * Opens a file for writing only when its path is a regular file, and otherwise names what the path
 * is. On Windows the path's kind comes from std::filesystem and the file is opened with fopen.
 * Elsewhere the path is stat'ed by name, opened without blocking and checked again with fstat on
 * the open descriptor. Only then is it emptied, put back into blocking mode and wrapped in a FILE.
 * Fail and Refuse put the reason into the caller's optional error string.
 */
#include "platform/files/RegularFiles.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Stores the reason only when the caller asked for one, and always returns false so that callers
// can return its result directly.
bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

std::FILE* Refuse(const std::string& kind, std::string* error)
{
    Fail(error, kind + ", not a regular file");
    return nullptr;
}

}  // namespace

#ifdef _WIN32

std::string NotRegularFileKind(const std::string& path)
{
    // A status error is dropped: the type then comes back as not_found or none, which counts as
    // regular, so fopen reports the real error.
    std::error_code ignored;
    switch (std::filesystem::status(path, ignored).type()) {
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
        return {};
    case std::filesystem::file_type::directory:
        return "a directory";
    // Every other type, such as a block or character device, a FIFO, a socket or an unknown kind,
    // is named "a device" here.
    default:
        return "a device";
    }
}

std::FILE* OpenRegularFileForWriting(const std::string& path, const char* mode, std::string* error)
{
    if (const std::string kind = NotRegularFileKind(path); !kind.empty())
        return Refuse(kind, error);
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (!file)
        Fail(error, std::strerror(errno));
    return file;
}

#else

namespace {

std::string KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

}  // namespace

std::string NotRegularFileKind(const std::string& path)
{
    struct stat status {};
    // A failed stat, as for a missing path, gives an empty kind, so the open can create the file
    // or report why it can't.
    return stat(path.c_str(), &status) == 0 ? KindOf(status.st_mode) : std::string();
}

std::FILE* OpenRegularFileForWriting(const std::string& path, const char* mode, std::string* error)
{
    // Told first by its name, so that a FIFO is named as such rather than by the error
    // its open without waiting gives; then checked again on what was opened.
    if (const std::string kind = NotRegularFileKind(path); !kind.empty())
        return Refuse(kind, error);
    // O_NONBLOCK makes opening a FIFO that has no reader fail at once instead of waiting. O_TRUNC
    // is left out so that a file found not to be regular after the open is never emptied.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail(error, std::strerror(errno));
        return nullptr;
    }
    struct stat status {};
    std::FILE* file = nullptr;
    if (fstat(fd, &status) != 0)
        Fail(error, std::strerror(errno));
    else if (const std::string kind = KindOf(status.st_mode); !kind.empty())
        Refuse(kind, error);
    else if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0 || !(file = fdopen(fd, mode)))
        Fail(error, std::strerror(errno));
    // Any failed step leaves file null, so the descriptor is closed here. After a successful
    // fdopen, fclose on the FILE closes it instead.
    if (!file)
        close(fd);
    return file;
}

#endif
