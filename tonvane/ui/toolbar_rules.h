#pragma once
// Rules of the editor's toolbar that need no views: which files of the preset
// folder become menu entries, and which LUT file a chosen path becomes.

#include <string>
#include <vector>

namespace qv1 {

// The preset names of a folder listing: the text before the first ".json" of
// each file name (possibly empty), names without ".json" left out, sorted by
// bytes (upper case before lower case, a prefix before its extensions).
// Duplicates stay, so two files can give two entries of the same title.
std::vector<std::string> preset_names_from_listing(const std::vector<std::string>& file_names);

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
