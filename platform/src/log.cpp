/*
 * Sends log text to a replaceable sink function or, when none is set, to syslog at notice level.
 * The sink sits in a function-local static guarded by its own mutex. system_log copies it under
 * the lock and calls the copy after releasing it, so a sink may itself call set_log_sink without
 * deadlock. log_current_exception rethrows the active exception to read it, so it must run inside
 * a catch handler.
 */
#include "platform/log.h"

#include <exception>
#include <mutex>
#include <syslog.h>

namespace platform {

namespace {

std::mutex& sink_mutex()
{
    static std::mutex m;
    return m;
}

log_sink& current_sink()
{
    static log_sink sink;
    return sink;
}

} // namespace

void system_log(const std::string& text)
{
    log_sink sink;
    {
        std::lock_guard<std::mutex> lock(sink_mutex());
        sink = current_sink();
    }
    if (sink) {
        sink(text);
        return;
    }
    // The text is data, never a format.
    syslog(LOG_NOTICE, "%s", text.c_str());
}

log_sink set_log_sink(log_sink sink)
{
    std::lock_guard<std::mutex> lock(sink_mutex());
    // The old sink is handed back so a caller can restore it later by passing it to this function
    // again.
    log_sink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}

void log_current_exception(const std::string& context) noexcept
{
    // The outer try swallows any failure of the logging itself, such as a failed string
    // concatenation or a throwing sink, which keeps the noexcept promise.
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            system_log(context + ": " + e.what());
        } catch (...) {
            system_log(context + ".");
        }
    } catch (...) {
    }
}

} // namespace platform
