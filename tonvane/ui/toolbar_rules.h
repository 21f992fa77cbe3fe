#pragma once
// Rules of the editor's toolbar that need no views: which files of the preset
// folder become menu entries, and which LUT file a chosen path becomes.

#include <string>
#include <vector>

namespace qv1 {

// One preset entry of the menu: the title shown and the file it stands for.
struct preset_entry {
    std::string title;
    std::string file;
    bool operator==(const preset_entry&) const = default;
};

// The preset entries of a folder listing: one per file name holding ".json",
// titled with the text before its last ".json", so that "Warm.json v2.json" is
// "Warm.json v2" and "x.json.bak" is "x", or with the whole name where nothing
// stands before it (".json"); names without ".json" left out. Sorted by title,
// then file, in bytes (upper case before lower case, a prefix before its
// extensions). Two files can give the same title; each entry still names its
// own file.
std::vector<preset_entry> preset_entries_from_listing(const std::vector<std::string>& file_names);

enum class lut_file_format { cube, three_dl };

struct lut_export_target {
    lut_file_format format = lut_file_format::cube;
    std::string path;
};

// The format and final path of an export: a path ending in ".3dl" or ".cube"
// keeps it (case matters); otherwise the selector's filter text picks ".3dl"
// only when it names ".3dl" and not ".cube", and the ending is appended.
lut_export_target choose_lut_export_target(const std::string& path, const std::string& filter);

} // namespace qv1
