#include "toolbar_rules.h"

#include <algorithm>

namespace qv1 {

namespace {

bool ends_with(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

std::vector<std::string> preset_names_from_listing(const std::vector<std::string>& file_names)
{
    std::vector<std::string> names;
    for (const std::string& file : file_names) {
        const std::size_t at = file.find(".json");
        if (at != std::string::npos)
            names.push_back(file.substr(0, at));
    }
    // std::string compares as unsigned bytes.
    std::sort(names.begin(), names.end());
    return names;
}

lut_export_target choose_lut_export_target(const std::string& path, const std::string& filter)
{
    if (ends_with(path, ".3dl"))
        return {lut_file_format::three_dl, path};
    if (ends_with(path, ".cube"))
        return {lut_file_format::cube, path};
    if (contains(filter, ".3dl") && !contains(filter, ".cube"))
        return {lut_file_format::three_dl, path + ".3dl"};
    return {lut_file_format::cube, path + ".cube"};
}

} // namespace qv1
