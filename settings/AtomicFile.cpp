#include "settings/AtomicFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::string TemporaryPathFor(const std::string& path)
{
#ifdef _WIN32
    const unsigned long id = GetCurrentProcessId();
#else
    const long id = static_cast<long>(getpid());
#endif
    return path + ".tmp-" + std::to_string(id);
}

#ifdef _WIN32

bool WriteAndSync(const std::string& temporary, std::string_view bytes)
{
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                              nullptr) &&
                    written == bytes.size() && FlushFileBuffers(file);
    return CloseHandle(file) && ok;
}

bool Replace(const std::string& temporary, const std::string& path)
{
    return MoveFileExA(temporary.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void Remove(const std::string& temporary) { DeleteFileA(temporary.c_str()); }

#else

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool WriteAndSync(const std::string& temporary, std::string_view bytes)
{
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

// The rename itself reaches the disk only with its directory.
void SyncDirectoryOf(const std::string& path)
{
    std::string directory = std::filesystem::path(path).parent_path().string();
    if (directory.empty())
        directory = ".";
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

bool Replace(const std::string& temporary, const std::string& path)
{
    if (rename(temporary.c_str(), path.c_str()) != 0)
        return false;
    SyncDirectoryOf(path);
    return true;
}

void Remove(const std::string& temporary) { unlink(temporary.c_str()); }

#endif

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    const std::string temporary = TemporaryPathFor(path);
    if (WriteAndSync(temporary, bytes) && Replace(temporary, path))
        return true;
    Remove(temporary);
    return false;
}
