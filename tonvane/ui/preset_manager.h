#pragma once
// Named presets of a component: one JSON text file per preset in a folder per
// component below the maker's common folder, shared by both plug-ins.

#include <memory>
#include <string>

namespace qv1 {

class icomponent_v1;

class preset_manager {
public:
    // Results of save_preset.
    static constexpr int preset_saved = 0;
    static constexpr int preset_not_written = 1;
    static constexpr int preset_exists = 2;

    explicit preset_manager(std::weak_ptr<icomponent_v1> component);

    // The preset folder, without a trailing separator. Worked out (and created)
    // once per process; empty while it cannot be worked out.
    std::string get_preset_directory();
    // 0 written, 1 not written (also for a name that would leave the preset
    // folder), 2 a file of that name exists and overwrite is false.
    int save_preset(const std::string& name, bool overwrite);
    // True when the component refuses the state stored in the file at `path`;
    // `reason` is the component's text.
    bool is_preset_rejected(const std::string& path, std::string& reason);
    // Applies the file at `path`: true when its state was handed to the component.
    bool load_preset(const std::string& path);
    // Removes the preset's file; nothing is reported.
    void delete_preset(const std::string& name);

    // False for a name that would put the file outside the preset folder:
    // one holding a path separator or a zero byte, or "..".
    static bool is_valid_preset_name(const std::string& name);

private:
    // The file of a preset, or empty when the name or the folder is unusable.
    std::string preset_path(const std::string& name);

    std::weak_ptr<icomponent_v1> component;
};

} // namespace qv1
