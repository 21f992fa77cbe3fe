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

std::vector<preset_entry> preset_entries_from_listing(const std::vector<std::string>& file_names)
{
    std::vector<preset_entry> entries;
    for (const std::string& file : file_names) {
        const std::size_t at = file.rfind(".json");
        if (at == std::string::npos)
            continue;
        // Nothing before the ".json": the entry is titled with the whole name,
        // so that it can be seen, loaded and deleted like any other.
        entries.push_back({at == 0 ? file : file.substr(0, at), file});
    }
    // std::string compares as unsigned bytes.
    std::sort(entries.begin(), entries.end(), [](const preset_entry& a, const preset_entry& b) {
        return a.title != b.title ? a.title < b.title : a.file < b.file;
    });
    return entries;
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
