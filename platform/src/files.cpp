#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Flushes and closes a stream opened on fd; true when that and the caller's
// writes succeeded. With `sync` the data is on the disk before this returns:
// a file renamed over another one must not be found empty after a power cut.
bool write_and_close(int fd, const std::function<bool(std::FILE*)>& write, bool sync)
{
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        return false;
    }
    bool ok = false;
    try {
        ok = write(file);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    ok = std::fflush(file) == 0 && ok;
    if (sync)
        ok = fsync(fileno(file)) == 0 && ok;
    return std::fclose(file) == 0 && ok;
}

// The file a path names after its symbolic links, also where the last link
// names a file that does not exist yet: that file is the one to create, and
// the links stay. Empty when the links go round in a loop or cannot be read.
std::string link_target(const std::string& path)
{
    std::string target = path;
    // As many links as the kernel follows in one lookup.
    for (int followed = 0; followed <= 40; ++followed) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        char link[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof link)
            return {};
        const std::string named(link, static_cast<std::size_t>(length));
        // A relative link is read from the folder that holds it.
        const std::size_t slash = target.rfind('/');
        target = named[0] == '/' || slash == std::string::npos ? named : target.substr(0, slash + 1) + named;
    }
    return {};
}

// Writes an existing file where it is: a device, a FIFO (without waiting for
// a reader), or a regular file that a new file could not stand in for. A
// failed write can leave such a file cut short.
bool write_in_place(const std::string& target, const std::function<bool(std::FILE*)>& write)
{
    const int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    return fd >= 0 && write_and_close(fd, write, false);
}

// Gives the new file at fd the owner, group and permissions of the file it
// will replace; false where that is not allowed (another user's file, a group
// the user is not in).
bool take_over_ownership(int fd, const struct stat& existing)
{
    struct stat fresh;
    if (fstat(fd, &fresh) != 0)
        return false;
    if ((fresh.st_uid != existing.st_uid || fresh.st_gid != existing.st_gid) &&
        fchown(fd, existing.st_uid, existing.st_gid) != 0)
        return false;
    // After fchown, which clears the set-user-ID and set-group-ID bits.
    return fchmod(fd, existing.st_mode & 07777) == 0;
}

// Closes the descriptor however the scope is left: a buffer that cannot be
// had throws std::bad_alloc half-way through a read.
struct closing_fd {
    int fd;
    ~closing_fd() { close(fd); }
};

} // namespace

bool read_regular_file(const std::string& path, std::size_t max_size, std::string& text)
{
    text.clear();
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const closing_fd closer{fd};
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<unsigned long long>(info.st_size) <= max_size;
    if (ok) {
        // One byte more than allowed tells a file that grew since fstat.
        text.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t filled = 0;
        while (ok) {
            if (filled == text.size()) {
                if (text.size() > max_size) {
                    ok = false;
                    break;
                }
                text.resize(std::min(text.size() * 2, max_size + 1));
            }
            const ssize_t got = read(fd, text.data() + filled, text.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                ok = false;
            else if (got == 0)
                break;
            else
                filled += static_cast<std::size_t>(got);
        }
        text.resize(ok ? filled : 0);
    }
    return ok;
}

bool replace_file(const std::string& path, const std::function<bool(std::FILE*)>& write)
{
    const std::string target = link_target(path);
    if (target.empty())
        return false;
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return false;
    if (exists && !S_ISREG(existing.st_mode))
        return write_in_place(target, write);
    // A file its owner protected from writing (or on a read-only file system)
    // stays as it is, as an editor's ordinary save would leave it.
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    // A new file would part the names of a file with several.
    if (exists && existing.st_nlink > 1)
        return write_in_place(target, write);

    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Unique enough with O_EXCL retrying; std::random_device could throw.
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder + ".saving-" + std::to_string(getpid()) + "-" + std::to_string(stamp + attempt) + ".tmp";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) {
            // A folder the user may not write holds files the user may.
            if (exists && (errno == EACCES || errno == EPERM))
                return write_in_place(target, write);
            return false;
        }
    }
    if (fd < 0)
        return false;
    if (exists && !take_over_ownership(fd, existing)) {
        close(fd);
        unlink(temporary.c_str());
        return write_in_place(target, write);
    }
    bool written = false;
    try {
        written = write_and_close(fd, write, true);
    } catch (...) {
        // The earlier file stays as it was, and nothing is left beside it.
        unlink(temporary.c_str());
        throw;
    }
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform
