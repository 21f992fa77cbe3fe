#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Flushes and closes a stream opened on fd; true when that and the caller's
// writes succeeded.
bool write_and_close(int fd, const std::function<bool(std::FILE*)>& write)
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
    return std::fclose(file) == 0 && ok;
}

// The file a path names after its symbolic links; the path itself when the
// link leads nowhere.
std::string resolved(const std::string& path)
{
    struct stat link;
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string target = real;
    std::free(real);
    return target;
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
    const std::string target = resolved(path);
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return false;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A FIFO without a reader must not hold the caller.
        const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        return fd >= 0 && write_and_close(fd, write);
    }

    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Unique enough with O_EXCL retrying; std::random_device could throw.
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder + ".saving-" + std::to_string(getpid()) + "-" + std::to_string(stamp + attempt) + ".tmp";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    if (exists)
        fchmod(fd, existing.st_mode & 07777);
    bool written = false;
    try {
        written = write_and_close(fd, write);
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
