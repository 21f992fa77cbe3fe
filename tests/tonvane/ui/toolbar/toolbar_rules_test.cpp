// Which files become preset entries, and which LUT file a chosen path becomes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolbar_rules.h"

namespace {

using qv1::lut_file_format;

// One listing check: what labels a failure, files is the folder listing in any order, and entries
// is the expected result as (title, file name) pairs in the order the function must return them.
struct listing_case {
    const char* what;
    std::vector<std::string> files;
    std::vector<qv1::preset_entry> entries;
};

// As the cases show, the title is the text before the last ".json", or the whole name when nothing
// comes before it. Names without a lower-case ".json" are left out. Entries are sorted by title in
// unsigned byte order, and equal titles are then sorted by file name.
TEST(toolbar_rules, preset_entries_from_listing)
{
    // Worked order for the prefix case: "Warm" comes first because it is a prefix of the other
    // two, and "Warm Look" comes before "Warm2" because a space (0x20) is below '2' (0x32).
    // Sorting by file name would give a different order, because '.' (0x2E) sorts after the space.
    const std::vector<listing_case> cases = {
        {"empty folder", {}, {}},
        {"byte order: upper case first", {"b.json", "A.json", "a.json"}, {{"A", "A.json"}, {"a", "a.json"}, {"b", "b.json"}}},
        {"text before the .json", {"x.json.bak"}, {{"x", "x.json.bak"}}},
        {"a prefix before its extensions",
         {"Warm Look.json", "Warm.json", "Warm2.json"},
         {{"Warm", "Warm.json"}, {"Warm Look", "Warm Look.json"}, {"Warm2", "Warm2.json"}}},
        {"no .json: left out", {"notes.txt", "json", "x.JSON", "Cold.json"}, {{"Cold", "Cold.json"}}},
        {"nothing before the .json: the whole name",
         {".json", ".json.bak", ".json.json"},
         {{".json", ".json"}, {".json", ".json.json"}, {".json.bak", ".json.bak"}}},
        {"one title, two files, each its own", {"x.json.bak", "x.json"}, {{"x", "x.json"}, {"x", "x.json.bak"}}},
        {"bytes above 127 sort after ASCII",
         {"\xc3\x84pfel.json", "Zebra.json"},
         {{"Zebra", "Zebra.json"}, {"\xc3\x84pfel", "\xc3\x84pfel.json"}}},
        // A name holding ".json" keeps it: it is a preset of its own.
        {"the last .json ends the name",
         {"Warm.json", "Warm.json v2.json", "Look.json.json"},
         {{"Look.json", "Look.json.json"}, {"Warm", "Warm.json"}, {"Warm.json v2", "Warm.json v2.json"}}},
    };
    // The whole vector is compared, so a wrong order fails just as a missing entry does.
    for (const auto& c : cases)
        EXPECT_EQ(qv1::preset_entries_from_listing(c.files), c.entries) << c.what;
}

// path is the path as the user chose it, filter is the dialog filter text that was chosen, and
// format and final_path are the expected outcome.
struct export_case {
    const char* path;
    const char* filter;
    lut_file_format format;
    const char* final_path;
};

TEST(toolbar_rules, lut_export_target_from_path_and_filter)
{
    // As the cases show, a path already ending in lower-case ".cube" or ".3dl" keeps that format
    // whatever the filter says. Otherwise the filter decides, and an empty filter or one naming
    // both formats gives cube, with the matching extension appended. An upper-case ".CUBE" is not
    // recognised and still gets ".cube". A dot in a folder name, as in "my.3dl/", is not taken as
    // an extension.
    const std::vector<export_case> cases = {
        {"/tmp/grade", "Cube LUT (*.cube)", lut_file_format::cube, "/tmp/grade.cube"},
        {"/tmp/grade.3dl", "Cube LUT (*.cube)", lut_file_format::three_dl, "/tmp/grade.3dl"},
        {"/tmp/grade.cube", "3DL LUT (*.3dl)", lut_file_format::cube, "/tmp/grade.cube"},
        {"/tmp/grade.CUBE", "Cube LUT (*.cube)", lut_file_format::cube, "/tmp/grade.CUBE.cube"},
        {"/tmp/grade.3DL", "", lut_file_format::cube, "/tmp/grade.3DL.cube"},
        {"/tmp/grade", "3DL LUT (*.3dl)", lut_file_format::three_dl, "/tmp/grade.3dl"},
        {"/tmp/grade", "*.3dl *.cube", lut_file_format::cube, "/tmp/grade.cube"},
        {"/tmp/grade", "", lut_file_format::cube, "/tmp/grade.cube"},
        {"/tmp/grade.cube.txt", "3DL LUT (*.3dl)", lut_file_format::three_dl, "/tmp/grade.cube.txt.3dl"},
        {"/tmp/my.3dl/grade", "Cube LUT (*.cube)", lut_file_format::cube, "/tmp/my.3dl/grade.cube"},
    };
    for (const auto& c : cases) {
        // Format and path are checked separately, so a failure shows which of the two went wrong.
        const qv1::lut_export_target target = qv1::choose_lut_export_target(c.path, c.filter);
        EXPECT_EQ(target.format, c.format) << c.path << " with " << c.filter;
        EXPECT_EQ(target.path, c.final_path) << c.path << " with " << c.filter;
    }
}

} // namespace
