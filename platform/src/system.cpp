/*
 * Answers questions about the process's surroundings on a POSIX desktop: where the loaded bundle
 * lies, the user's home directory and the language named by the locale environment. It also opens
 * an address with xdg-open. bundle_path walks up from the loaded binary's resolved path, expecting
 * it to be laid out as the comment inside it shows, and bundle_resources_path builds on that
 * result. The path helpers split only at the last slash and touch no file system.
 */
#include "platform/system.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <limits.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// Examples: "a/b" gives "a", "/a" gives "/", and "a" gives "" because it has no slash; a trailing
// slash counts, so "a/" gives "a".
std::string parent_of(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// "/x/y" gives "y"; a path ending in a slash gives an empty name.
std::string base_name(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A variable that is set but empty is skipped, so LC_ALL="" falls through to the next name; the
// result is empty when none is usable.
std::string first_set(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

} // namespace

std::string bundle_path()
{
    // This function lives in the binary that linked the platform layer, so
    // its address names the plug-in, not the host.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&bundle_path), &info) == 0 || info.dli_fname == nullptr)
        return {};
    char resolved[PATH_MAX];
    // realpath resolves symlinks, so the walk up runs over the real file's directories and not
    // over a link's.
    if (realpath(info.dli_fname, resolved) == nullptr)
        return {};
    // <bundle>/Contents/<architecture>/<binary>
    std::string architecture_dir = parent_of(resolved);
    std::string contents_dir = parent_of(architecture_dir);
    // Example: /p/X.bundle/Contents/arch/x.so gives architecture_dir /p/X.bundle/Contents/arch and
    // contents_dir /p/X.bundle/Contents, so the answer is /p/X.bundle; any other layout gives "".
    if (base_name(contents_dir) != "Contents")
        return {};
    return parent_of(contents_dir);
}

std::string bundle_resources_path()
{
    std::string bundle = bundle_path();
    if (bundle.empty())
        return {};
    return bundle + "/Contents/Resources";
}

std::string home_directory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    // sysconf answers -1 when it knows no limit, so a 16384-byte buffer is used instead; if the
    // record does not fit, getpwuid_r fails and the result is empty.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd record{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

std::string locale_language_code()
{
    std::string locale = first_set({"LC_ALL", "LC_MESSAGES", "LANG"});
    std::string code;
    // Keeps the lowercased characters before the first separator: "de_DE.UTF-8" gives "de",
    // "pt-BR" gives "pt", and "C.UTF-8" gives "c", which then maps to "en".
    for (char c : locale) {
        if (c == '_' || c == '.' || c == '@' || c == '-')
            break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code.empty() || code == "c" || code == "posix")
        return "en";
    return code;
}

bool open_url(const std::string& address)
{
    // An address that starts with '-' would be read as an option of the opener.
    if (address.empty() || address.front() == '-')
        return false;
    // A mutable string is needed because argv takes char*; posix_spawnp looks the program up in
    // PATH.
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // Reap the opener without blocking the caller.
    std::thread([pid] {
        int status = 0;
        // Retries only when a signal interrupts the wait; any other error ends the thread. The
        // thread is detached, so the call returns as soon as the spawn succeeds.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace platform
