#pragma once
// Named presets of a component: one JSON text file per preset in a folder per
// component below the maker's common folder, shared by both plug-ins.

#include <cstddef>
#include <memory>
#include <string>

namespace qv1 {

class icomponent_v1;

// A preset file read and parsed once, so that the checks and the load that
// follows see the same text. A file that could not be read as a preset at all
// (not a regular file, larger than any preset, unreadable, not JSON or not an
// object) has no members, so it neither loads nor is refused.
class preset_document {
public:
    preset_document();
    preset_document(preset_document&&) noexcept;
    preset_document& operator=(preset_document&&) noexcept;
    ~preset_document();

private:
    friend class preset_manager;
    struct parsed;
    std::unique_ptr<parsed> contents;
};

class preset_manager {
public:
    // Results of save_preset.
    static constexpr int preset_saved = 0;
    static constexpr int preset_not_written = 1;
    static constexpr int preset_exists = 2;
    // Far above any preset (the effect's are about 1 MB); a larger file is
    // refused unread.
    static constexpr std::size_t max_preset_file_size = 64u << 20;

    explicit preset_manager(std::weak_ptr<icomponent_v1> component);

    // The preset folder, without a trailing separator. Worked out (and created)
    // once per process; empty while it cannot be worked out.
    std::string get_preset_directory();
    // Saves into the file preset_file_name(name) (see save_preset_file). 0
    // written, 1 not written (also for a name that would leave the preset
    // folder), 2 a file of that name exists and overwrite is false.
    int save_preset(const std::string& name, bool overwrite);
    // Saves into the file of that name in the preset folder (as listed, so
    // that saving over an entry writes exactly its own file), as
    // platform::replace_file writes it: a failed save leaves an earlier preset
    // intact.
    int save_preset_file(const std::string& file_name, bool overwrite);
    // Reads the file at `path`; only a regular file of at most
    // max_preset_file_size bytes is read, and nothing waits on the file.
    static preset_document read_preset_file(const std::string& path);
    // True when the component refuses the state stored in the file; `reason`
    // is the component's text.
    bool is_preset_rejected(const preset_document& document, std::string& reason);
    bool is_preset_rejected(const std::string& path, std::string& reason);
    // True when the file would load: its "plugin_name", when present, is the
    // component's, its parameter list has the length it states, and its state
    // follows the format and is one the component's set_state takes. Checked
    // before anything is applied, so that a preset that cannot load changes
    // nothing at all.
    bool can_load_preset(const preset_document& document);
    // Applies the file: true when the component took its state. A file that
    // cannot load (see can_load_preset) changes nothing.
    bool load_preset(const preset_document& document);
    bool load_preset(const std::string& path);
    // Removes the file of the preset saved under `name`; nothing is reported.
    void delete_preset(const std::string& name);
    // Removes the file of that name in the preset folder (as listed, so a
    // listed entry removes exactly its own file); nothing is reported.
    void delete_preset_file(const std::string& file_name);

    // The file a preset is saved in: the name with ".json" appended, or the
    // name itself when it already ends in ".json" after at least one other
    // character, so that a typed "Look.json" is saved once as Look.json.
    static std::string preset_file_name(const std::string& name);

    // False for a name that would put the file outside the preset folder:
    // one holding a path separator or a zero byte, or "..".
    static bool is_valid_preset_name(const std::string& name);

private:
    // The full path of a file in the preset folder, or empty when the name or
    // the folder is unusable.
    std::string preset_file_path(const std::string& file_name);

    std::weak_ptr<icomponent_v1> component;
};

} // namespace qv1
