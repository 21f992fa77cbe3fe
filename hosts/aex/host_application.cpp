// What the adapter knows of the application that loaded it. On macOS these
// come from the main bundle and AppKit; on Linux the application's name is
// its executable's file name, and neither a version number nor a key window
// is offered to plug-ins, so none is reported.

#include "aex_commands.h"

#include <unistd.h>

#include <climits>
#include <string>

namespace qv1 {

bool host_application_name(std::string& name)
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return false;
    std::string full(path, static_cast<std::size_t>(n));
    name = full.substr(full.find_last_of('/') + 1);
    return !name.empty();
}

bool host_application_version(std::uint32_t&)
{
    return false;
}

void* host_key_window()
{
    return nullptr;
}

} // namespace qv1
