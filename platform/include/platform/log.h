#pragma once
// The system log. Lines go to syslog at the default level ("%{public}s": the
// text is logged as it stands). Tests replace the sink to capture the lines.

#include <functional>
#include <string>

namespace platform {

void system_log(const std::string& text);

using log_sink = std::function<void(const std::string& text)>;
// Installs a sink that receives every line instead of syslog; an empty sink
// restores syslog. Returns the previous sink.
log_sink set_log_sink(log_sink sink);

// Inside a catch block: logs the exception being handled as "context: what"
// (or "context." for one that is no std::exception). Never throws, so a
// handler that must contain every failure can call it.
void log_current_exception(const std::string& context) noexcept;

} // namespace platform
