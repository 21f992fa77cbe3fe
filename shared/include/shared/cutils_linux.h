#pragma once
// The platform utilities on Linux. Bundle, home folder and opener come from the
// platform layer; the native dialogs and screen queries live with the window layer.

#include "shared/iutils.h"

namespace qv1 {

class cutils_linux : public iutils {
public:
    cutils_linux() = default;
    cutils_linux(const cutils_linux&) = delete;
    cutils_linux& operator=(const cutils_linux&) = delete;
    virtual ~cutils_linux() = default;

    bool alert_box(void* parent, std::string title, std::string message, std::string button) override;
    bool alert_box(void* parent, std::string title, std::string message, std::string default_button,
                   std::string alternate_button) override;
    bool get_resource(std::string name, std::vector<std::uint8_t>& bytes) override;
    void open_url(std::string address) override;
    bool create_dir(std::string path) override;
    const std::string& get_path_separator() override;
    void get_screen_dimensions(void* window, int& width, int& height) override;
    std::string get_common_directory() override;
    bool list_dir(std::string path, std::vector<std::string>* folders, std::vector<std::string>* files,
                  bool full_paths) override;
    double get_dpi_scale() override;
};

} // namespace qv1
