#pragma once
// The file that `--state-out` writes and `--state` reads: what a host keeps
// of an instance in its project. The first line is "binaryStateParam" in
// Base64; each further line is one parameter value as NAME=VALUE, in the
// form `--param` takes. A file of the Base64 line alone (written before the
// values were kept) still reads.

#include <string>
#include <utility>
#include <vector>

namespace ofxhost {

struct saved_instance {
    std::string state;
    std::vector<std::pair<std::string, std::string>> params;
};

std::string format_state_file(const saved_instance& saved);

// Reads the file at path. False with an error for a file that cannot be read
// (missing, a folder); a state that is not Base64 is kept and warned about.
bool read_state_file(const std::string& path, saved_instance& saved, std::string& error, std::string& warning);

// Standard alphabet, "=" padding, no line breaks: what the plug-in decodes.
bool is_base64(const std::string& text);

} // namespace ofxhost
