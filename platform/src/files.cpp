#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// As many symbolic links as the kernel follows in one lookup.
constexpr int max_links = 40;

// An earlier file written in place is held in memory until the new text is
// safely there; presets and LUTs stay far below this.
constexpr std::size_t max_kept_file_size = 64u << 20;

// Owns a descriptor and closes it however the scope is left: a buffer that
// cannot be had throws std::bad_alloc half-way through a read.
class owned_fd {
public:
    explicit owned_fd(int fd = -1) : fd_(fd) {}
    ~owned_fd() { reset(); }
    owned_fd(const owned_fd&) = delete;
    owned_fd& operator=(const owned_fd&) = delete;
    owned_fd& operator=(owned_fd&& other) noexcept
    {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

struct freeing {
    void operator()(char* bytes) const { std::free(bytes); }
};

// The whole text a writer produced, made in memory before any file is touched.
struct text_in_memory {
    std::unique_ptr<char, freeing> bytes;
    std::size_t size = 0;
    std::string_view view() const { return {bytes.get(), size}; }
};

// Runs `write` on a stream in memory; false when it answered false or memory
// ran out. A writer that fails or throws part-way has then changed no file.
bool render(const std::function<bool(std::FILE*)>& write, text_in_memory& text)
{
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&bytes, &size);
    if (stream == nullptr)
        return false;
    bool ok = false;
    try {
        ok = write(stream);
    } catch (...) {
        std::fclose(stream);
        std::free(bytes);
        throw;
    }
    ok = std::fclose(stream) == 0 && ok;
    text.bytes.reset(bytes);
    text.size = size;
    return ok;
}

bool write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Reads the regular file open at fd, of at most max_size bytes, from where
// the descriptor stands. `text` is empty on false.
bool read_open_file(int fd, std::size_t max_size, std::string& text)
{
    text.clear();
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<unsigned long long>(info.st_size) <= max_size;
    if (!ok)
        return false;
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
    return ok;
}

// Puts `text` at the start of the file open at fd, cuts the file after it and
// syncs it.
bool overwrite(int fd, std::string_view text)
{
    return lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, text) && ftruncate(fd, static_cast<off_t>(text.size())) == 0 &&
           fsync(fd) == 0;
}

// Writes a regular file that a new file could not stand in for where it is.
// The space a longer text needs is taken before the first byte is
// overwritten, so that a full disk or quota fails with the file untouched;
// whatever fails after that, the earlier bytes, kept in memory, are written
// back and the earlier length restored.
bool write_regular_in_place(int folder, const std::string& name, std::string_view text)
{
    const owned_fd fd(openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    std::string earlier;
    if (fd.get() < 0 || !read_open_file(fd.get(), max_kept_file_size, earlier))
        return false;
    // Where the file system cannot reserve space, a full disk shows while
    // writing, and the earlier bytes go back.
    if (!text.empty() && fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
        errno != EOPNOTSUPP)
        return false;
    if (overwrite(fd.get(), text))
        return true;
    overwrite(fd.get(), earlier);
    return false;
}

// A device or FIFO is written where it is, without waiting for a reader; it
// has no earlier bytes to keep.
bool write_device(int folder, const std::string& name, std::string_view text)
{
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info;
    // A regular file that took the name since it was looked at is not cut.
    const bool written = fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) && write_all(fd, text);
    return close(fd) == 0 && written;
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

// Linux's fs.protected_symlinks rule, applied here to every link followed so
// that it holds also where the machine turned it off: in a sticky folder that
// everyone may write (/tmp, a shared drop folder), a link is followed only
// when the user or the folder's owner made it. Another user may have planted
// it there to have the file it names written.
bool may_follow(int folder, const struct stat& link)
{
    if (link.st_uid == geteuid())
        return true;
    struct stat holder;
    if (fstat(folder, &holder) != 0)
        return false;
    return (holder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || holder.st_uid == link.st_uid;
}

// Puts the names of `path` in front of `names`, in order. A path that ends in
// "/" names a folder: "." stands last for it.
void push_names(const std::string& path, std::deque<std::string>& names)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (!path.empty() && path.back() == '/')
        parts.push_back(".");
    names.insert(names.begin(), parts.begin(), parts.end());
}

// The folder that holds the file a path names, and the file's name in it.
struct location {
    owned_fd folder;  // opened with O_PATH
    std::string name; // not a symbolic link when it was looked at
};

// Walks `path` one name at a time, so that every symbolic link on the way, in
// the folders as well as the last name, is read here and followed only as
// may_follow allows, whatever the kernel would do. A last link that names a
// file not made yet gives that file. False where the path leads nowhere: a
// missing folder, links in a loop, a link that may not be followed, a last
// name that is a folder ("/", ".", "..", a trailing "/").
bool locate(const std::string& path, location& found)
{
    std::deque<std::string> names;
    push_names(path, names);
    const auto root = [] { return open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); };
    owned_fd folder(!path.empty() && path[0] == '/' ? root() : open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    int links = 0;
    while (folder.get() >= 0 && !names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        struct stat info;
        if (fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            if (++links > max_links || !may_follow(folder.get(), info))
                return false;
            const ssize_t length = readlinkat(folder.get(), name.c_str(), target, sizeof target);
            if (length <= 0 || static_cast<std::size_t>(length) == sizeof target)
                return false;
            // A relative link is read from the folder that holds it.
            if (target[0] == '/')
                folder.reset(root());
            push_names(std::string(target, static_cast<std::size_t>(length)), names);
        } else if (names.empty()) {
            found.folder = std::move(folder);
            found.name = name;
            return name != "." && name != "..";
        } else if (name != ".") {
            folder.reset(openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
    }
    return false;
}

} // namespace

bool read_regular_file(const std::string& path, std::size_t max_size, std::string& text)
{
    text.clear();
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    const owned_fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    return fd.get() >= 0 && read_open_file(fd.get(), max_size, text);
}

bool replace_file(const std::string& path, const std::function<bool(std::FILE*)>& write)
{
    text_in_memory text;
    location at;
    if (!render(write, text) || !locate(path, at))
        return false;
    const int folder = at.folder.get();
    const char* name = at.name.c_str();
    struct stat existing;
    const bool exists = fstatat(folder, name, &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return false;
    if (exists && !S_ISREG(existing.st_mode))
        return write_device(folder, at.name, text.view());
    // A file its owner protected from writing (or on a read-only file system)
    // stays as it is, as an editor's ordinary save would leave it.
    if (exists && faccessat(folder, name, W_OK, AT_EACCESS) != 0)
        return false;
    // A new file would part the names of a file with several.
    if (exists && existing.st_nlink > 1)
        return write_regular_in_place(folder, at.name, text.view());

    // Unique enough with O_EXCL retrying; std::random_device could throw.
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = ".saving-" + std::to_string(getpid()) + "-" + std::to_string(stamp + attempt) + ".tmp";
        fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) {
            // A folder the user may not write holds files the user may.
            if (exists && (errno == EACCES || errno == EPERM))
                return write_regular_in_place(folder, at.name, text.view());
            return false;
        }
    }
    if (fd < 0)
        return false;
    if (exists && !take_over_ownership(fd, existing)) {
        close(fd);
        unlinkat(folder, temporary.c_str(), 0);
        return write_regular_in_place(folder, at.name, text.view());
    }
    bool written = write_all(fd, text.view()) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written || renameat(folder, temporary.c_str(), folder, name) != 0) {
        unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    return true;
}

} // namespace platform
