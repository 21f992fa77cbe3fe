/*
 * Collects every message that loaded plug-ins send to the system log into one process-wide list
 * guarded by a mutex, and can echo each one to stderr. The exported syslog, vsyslog and their _chk
 * forms all format through capture and ignore the priority and flag arguments. log_lines copies
 * the list, log_count counts exact matches, and clear_log empties it.
 */
#include "ofxhost/log_capture.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace ofxhost {

namespace {

std::mutex& log_mutex()
{
    static std::mutex m;
    return m;
}

std::vector<std::string>& lines()
{
    static std::vector<std::string> l;
    return l;
}

std::atomic<bool> echo{false};

// Formats into a 512-byte stack buffer first, using a copy of args so the original stays usable. A
// 600-character message gives n = 600, so the string is sized 601 to hold vsnprintf's terminator,
// formatted again from args, and then cut back to 600. A formatting error leaves text empty, and
// the empty text is still stored.
void capture(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    std::string text;
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        text = small;
    } else if (n >= 0) {
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(n));
    }
    if (echo)
        std::fprintf(stderr, "log: %s\n", text.c_str());
    std::lock_guard lock(log_mutex());
    lines().push_back(std::move(text));
}

} // namespace

std::vector<std::string> log_lines()
{
    std::lock_guard lock(log_mutex());
    return lines();
}

void clear_log()
{
    std::lock_guard lock(log_mutex());
    lines().clear();
}

size_t log_count(const std::string& line)
{
    std::lock_guard lock(log_mutex());
    return static_cast<size_t>(std::count(lines().begin(), lines().end(), line));
}

void set_log_echo(bool on) { echo = on; }

} // namespace ofxhost

// The system log as the loaded plug-ins see it (they resolve these through the
// executable's exported symbols before the C library's).
extern "C" {

__attribute__((visibility("default"))) void syslog(int, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ofxhost::capture(format, args);
    va_end(args);
}

__attribute__((visibility("default"))) void vsyslog(int, const char* format, va_list args)
{
    ofxhost::capture(format, args);
}

__attribute__((visibility("default"))) void __syslog_chk(int, int, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ofxhost::capture(format, args);
    va_end(args);
}

__attribute__((visibility("default"))) void __vsyslog_chk(int, int, const char* format, va_list args)
{
    ofxhost::capture(format, args);
}

} // extern "C"
