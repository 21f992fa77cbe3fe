#include "shared/cutils_linux.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/system.h"

namespace qv1 {

iutils* iutils::get_instance()
{
    // Built on first use rather than at load, so a caller's static
    // initialiser can never see it unconstructed.
    static cutils_linux instance;
    return &instance;
}

bool cutils_linux::alert_box(void* parent, std::string title, std::string message, std::string button)
{
    return alert_box(parent, std::move(title), std::move(message), std::string(), std::move(button));
}

bool cutils_linux::get_resource(std::string name, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::string resources = platform::bundle_resources_path();
    if (resources.empty())
        return false;
    // A resource is a file directly in the bundle's resources, never a path.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    std::string path = resources + "/" + name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
        bytes.clear();
    return true;
}

void cutils_linux::open_url(std::string address)
{
    // The desktop's opener takes web addresses and file paths alike.
    platform::open_url(address);
}

bool cutils_linux::create_dir(std::string path)
{
    if (path.empty())
        return false;
    // Made with every permission less the process's umask: user folders are
    // not made writable for everyone. A folder already there is not made.
    std::error_code error;
    return std::filesystem::create_directory(path, error);
}

const std::string& cutils_linux::get_path_separator()
{
    static const std::string separator = "/";
    return separator;
}

std::string cutils_linux::get_common_directory()
{
    std::string home = platform::home_directory();
    if (home.empty())
        return {};
    std::string folder = home + get_path_separator() + "Quorvel";
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        create_dir(folder);
    return folder;
}

bool cutils_linux::list_dir(std::string path, std::vector<std::string>* folders, std::vector<std::string>* files,
                            bool full_paths)
{
    if (path.empty() || (folders == nullptr && files == nullptr))
        return false;
    if (folders != nullptr)
        folders->clear();
    if (files != nullptr)
        files->clear();
    std::error_code error;
    std::filesystem::directory_iterator entries(path, error);
    if (error)
        return false;
    const auto add = [&](const std::string& name, bool is_folder) {
        std::string item = full_paths ? path + "/" + name : name;
        if (is_folder) {
            if (folders != nullptr)
                folders->push_back(std::move(item));
        } else if (files != nullptr) {
            files->push_back(std::move(item));
        }
    };
    // The iterator leaves these out; callers have always been given them.
    add(".", true);
    add("..", true);
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        // A link to a folder is listed as a file, as the entry itself is one.
        std::error_code type_error;
        const bool is_folder = entries->symlink_status(type_error).type() == std::filesystem::file_type::directory;
        add(entries->path().filename().string(), is_folder);
    }
    return true;
}

double cutils_linux::get_dpi_scale()
{
    return 1.0;
}

} // namespace qv1
