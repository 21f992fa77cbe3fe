#pragma once
// The framework's one way to the operating system: alerts, web addresses, user
// folders, screen size, display scale and the plug-in bundle's resources.

#include <cstdint>
#include <string>
#include <vector>

namespace qv1 {

class iutils {
public:
    // The process-wide utilities object; never null.
    static iutils* get_instance();

    // Application-modal alert; true when the default button ended it.
    virtual bool alert_box(void* parent, std::string title, std::string message, std::string button) = 0;
    virtual bool alert_box(void* parent, std::string title, std::string message, std::string default_button,
                           std::string alternate_button) = 0;
    // Reads a file of the bundle's resources; true when the resource exists.
    virtual bool get_resource(std::string name, std::vector<std::uint8_t>& bytes) = 0;
    virtual void open_url(std::string address) = 0;
    // False for an empty path and for a folder that already exists.
    virtual bool create_dir(std::string path) = 0;
    virtual const std::string& get_path_separator() = 0;
    // Size of the screen that overlaps the window most, or of the main screen.
    virtual void get_screen_dimensions(void* window, int& width, int& height) = 0;
    // The user's Quorvel folder, made when missing; empty without a home folder.
    virtual std::string get_common_directory() = 0;
    // Either list may be null; "." and ".." are listed as folders.
    virtual bool list_dir(std::string path, std::vector<std::string>* folders, std::vector<std::string>* files,
                          bool full_paths) = 0;
    virtual double get_dpi_scale() = 0;

protected:
    // Never deleted through this interface.
    ~iutils() = default;
};

} // namespace qv1
