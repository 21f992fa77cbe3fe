#include "shared/cutils_linux.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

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
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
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
    // The process's umask applies: user folders are not made writable for everyone.
    return mkdir(path.c_str(), 0777) == 0;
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
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0)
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
    DIR* dir = opendir((path + "/").c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        bool is_folder = entry->d_type == DT_DIR;
        // Some file systems do not report the entry type.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            is_folder = fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        std::string item = full_paths ? path + "/" + name : name;
        if (is_folder) {
            if (folders != nullptr)
                folders->push_back(std::move(item));
        } else if (files != nullptr) {
            files->push_back(std::move(item));
        }
    }
    closedir(dir);
    return true;
}

double cutils_linux::get_dpi_scale()
{
    return 1.0;
}

} // namespace qv1
