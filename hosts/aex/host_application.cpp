// What the adapter knows of the application that loaded it. On macOS these
// come from the main bundle and AppKit; on Linux the application's name is
// its executable's file name, no version number is offered to plug-ins, and
// the key window is the platform's host key window.

#include "aex_commands.h"
#include "aex_globals.h"
#include "platform/host_window.h"
#include "shared/ui/window.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace qv1 {

bool host_application_name(std::string& name)
{
    std::error_code error;
    const std::string full = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || full.empty())
        return false;
    name = full.substr(full.find_last_of('/') + 1);
    return !name.empty();
}

bool host_application_version(std::uint32_t&)
{
    return false;
}

void* host_key_window()
{
    const platform::native_handle window = platform::host_key_window();
    return window == 0 ? nullptr : window_pointer_of(window);
}

void record_host_window()
{
    void* expected = nullptr;
    if (!gHostWindow.load())
        if (void* window = host_key_window())
            gHostWindow.compare_exchange_strong(expected, window);
}

} // namespace qv1
