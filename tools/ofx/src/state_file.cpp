/*
 * Saves and loads an instance as text, with the state on the first line and then one NAME=VALUE
 * line per parameter. format_state_file writes that layout, and read_state_file parses it back.
 * The reader accepts CR LF endings and blank parameter lines, and fails on any line without a
 * name. An empty or non-Base64 state only produces a warning, and is_base64 decides the second
 * case.
 */
#include "ofxhost/state_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ofxhost {

std::string format_state_file(const saved_instance& saved)
{
    std::string text = saved.state + "\n";
    for (const auto& [name, value] : saved.params)
        text += name + "=" + value + "\n";
    return text;
}

bool is_base64(const std::string& text)
{
    // Base64 comes in groups of four characters, so "abc" fails at once.
    if (text.empty() || text.size() % 4 != 0)
        return false;
    const std::size_t padding = text.find('=');
    const std::size_t data = padding == std::string::npos ? text.size() : padding;
    // Padding may be at most two '=' characters, and only at the end: "QQ==" passes, but "Q=Q="
    // fails because something other than '=' follows the first '='.
    if (text.size() - data > 2 || text.find_first_not_of('=', data) != std::string::npos)
        return false;
    for (std::size_t i = 0; i < data; ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        if (!alphabet)
            return false;
    }
    return true;
}

bool read_state_file(const std::string& path, saved_instance& saved, std::string& error, std::string& warning)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overloads report failures through ec instead of throwing, so a missing path
    // falls through to the open check below.
    if (fs::is_directory(path, ec)) {
        error = "state file " + path + " is a folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in || !fs::is_regular_file(path, ec)) {
        error = "cannot read state file " + path;
        return false;
    }
    // Cleared so no earlier parameters survive, though an error part-way through leaves the lines
    // read so far.
    saved = {};
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // Written on another system, lines may end in CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first line is always the state, even if empty, which is why an empty state is only
        // warned about.
        if (first) {
            saved.state = line;
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        const std::size_t eq = line.find('=');
        // Only the first '=' splits, so "mix=a=b" gives the value "a=b" and "gain=" an empty
        // value, while "=1" has no name.
        if (eq == std::string::npos || eq == 0) {
            error = "state file " + path + ": \"" + line + "\" is not NAME=VALUE";
            return false;
        }
        saved.params.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    // bad() is used rather than fail(), since getline sets failbit on a normal end of file.
    if (in.bad()) {
        error = "cannot read state file " + path;
        return false;
    }
    if (saved.state.empty())
        warning = "state file " + path + " holds no state";
    else if (!is_base64(saved.state))
        warning = "state file " + path + " does not hold Base64 text: the plug-in will ignore the state";
    return true;
}

} // namespace ofxhost
