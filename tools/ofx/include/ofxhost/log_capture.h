#pragma once
// The test host takes the place of the system log for the plug-ins it loads:
// their syslog lines are captured here (executables that use this must export
// their symbols so the plug-in's calls resolve to ours).

#include <string>
#include <vector>

namespace ofxhost {

std::vector<std::string> log_lines();
void clear_log();
// How many captured lines equal the text exactly.
size_t log_count(const std::string& line);
// Also print each line on stderr.
void set_log_echo(bool echo);

} // namespace ofxhost
