#include "settings/AtomicFile.h"

#include <charconv>
#include <filesystem>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr char kTemporaryInfix[] = ".tmp-";
// Links are followed this deep at most; a longer chain is taken for a loop.
constexpr int kMaxLinkDepth = 40;

long CurrentProcessId()
{
#ifdef _WIN32
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(getpid());
#endif
}

std::string TemporaryPathFor(const std::string& path)
{
    return path + kTemporaryInfix + std::to_string(CurrentProcessId());
}

#ifdef _WIN32

bool WriteAndSync(const std::string& temporary, std::string_view bytes, const fs::path&)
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

bool CanCreate(const std::string& temporary)
{
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// The read-only attribute is the whole of it; the rename itself is refused by the
// system when the access rights do not allow it.
bool MayWrite(const fs::path&) { return true; }

bool ProcessAlive(long id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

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

// A fresh file under the temporary name: whatever had that name before (a file a
// killed process of the same id left, or anything planted there) goes first, so the
// bytes never land in something else.
int CreateFresh(const std::string& temporary)
{
    unlink(temporary.c_str());
    return open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// The new file keeps the permission bits of the one it replaces.
bool WriteAndSync(const std::string& temporary, std::string_view bytes, const fs::path& target)
{
    const int fd = CreateFresh(temporary);
    if (fd < 0)
        return false;
    struct stat previous{};
    const bool keptMode = stat(target.c_str(), &previous) != 0 || fchmod(fd, previous.st_mode & 0777) == 0;
    const bool ok = keptMode && WriteAll(fd, bytes) && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

// The rename itself reaches the disk only with its directory.
void SyncDirectoryOf(const std::string& path)
{
    std::string directory = fs::path(path).parent_path().string();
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

bool CanCreate(const std::string& temporary)
{
    const int fd = CreateFresh(temporary);
    if (fd < 0)
        return false;
    close(fd);
    unlink(temporary.c_str());
    return true;
}

// With the effective ids, as the open for writing would check them: other users' files,
// access lists and read-only mounts. Root passes this for every file.
bool MayWrite(const fs::path& file)
{
    return faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

bool ProcessAlive(long id)
{
    const auto pid = static_cast<pid_t>(id);
    if (pid <= 0 || pid != id)
        return false;
    return kill(pid, 0) == 0 || errno == EPERM;
}

#endif

// The file a chain of symbolic links ends at (path itself when it is no link); nothing
// for a loop or a link that cannot be read.
std::optional<fs::path> FollowLinks(fs::path path)
{
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
        std::error_code error;
        if (fs::symlink_status(path, error).type() != fs::file_type::symlink)
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return std::nullopt;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

// A missing file may be created; one that is there must be a regular file this process
// may write. The owner's write permission counts even for a user whom the system lets
// write anything (root): a file whose owner took it away was protected on purpose.
bool MayReplace(const fs::path& target)
{
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (status.type() == fs::file_type::not_found)
        return true;
    if (status.type() != fs::file_type::regular)
        return false;
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return false;
    return MayWrite(target);
}

// The process id in a temporary file's name: digits only.
std::optional<long> IdInName(std::string_view digits)
{
    long id = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, id);
    if (digits.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return id;
}

// "<name>.tmp-<id>" files beside the target that a save killed midway left behind:
// those whose process is gone. A running process's file (a second panel saving at
// this moment, or this one) stays.
void RemoveStaleTemporaries(const fs::path& target)
{
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = target.filename().string() + kTemporaryInfix;
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::optional<long> id = IdInName(std::string_view(name).substr(prefix.size()));
        if (id && !ProcessAlive(*id))
            Remove(entry->path().string());
    }
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    const std::optional<fs::path> target = FollowLinks(path);
    if (!target || !MayReplace(*target))
        return false;
    RemoveStaleTemporaries(*target);
    const std::string targetPath = target->string();
    const std::string temporary = TemporaryPathFor(targetPath);
    if (WriteAndSync(temporary, bytes, *target) && Replace(temporary, targetPath))
        return true;
    Remove(temporary);
    return false;
}

bool CanWriteFileAtomically(const std::string& path)
{
    const std::optional<fs::path> target = FollowLinks(path);
    return target && MayReplace(*target) && CanCreate(TemporaryPathFor(target->string()));
}
