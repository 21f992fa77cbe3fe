/*
 * Checks the logging calls in platform/log.h. set_log_sink installs a sink and returns the one it
 * replaced; passing an empty function restores the system log. The tests expect that system_log
 * passes text to the sink unchanged and that concurrent calls all arrive. They also check how
 * log_current_exception joins its context to the exception being handled.
 */
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch.h"
#include "platform/log.h"

TEST(SystemLog, SinkCapturesLinesVerbatimAndCanBeRestored)
{
    std::vector<std::string> lines;
    auto previous = platform::set_log_sink([&](const std::string& text) { lines.push_back(text); });
    // The test expects that no sink is installed when it begins.
    EXPECT_FALSE(previous);
    platform::system_log("Cannot open GUI window.");
    platform::system_log("100% %s %n");  // never read as a format
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Cannot open GUI window.");
    EXPECT_EQ(lines[1], "100% %s %n");

    // The returned sink is the lambda installed above, and after this call lines no longer reach
    // it.
    auto ours = platform::set_log_sink({});
    EXPECT_TRUE(ours);
    platform::system_log("to syslog");
    EXPECT_EQ(lines.size(), 2u);
}

TEST(SystemLog, LinesFromManyThreads)
{
    std::mutex m;
    std::size_t count = 0;
    platform::set_log_sink([&](const std::string&) {
        std::lock_guard<std::mutex> lock(m);
        ++count;
    });
    // The sink is called from pool threads at the same time, so its counter needs the mutex.
    dispatch_apply(1000, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                   [](std::size_t) { platform::system_log("line"); });
    platform::set_log_sink({});
    EXPECT_EQ(count, 1000u);
}

// Handlers that contain every failure log what they caught, also when the
// sink itself throws.
TEST(SystemLog, TheExceptionBeingHandledIsLoggedWithItsContext)
{
    std::vector<std::string> lines;
    platform::set_log_sink([&](const std::string& text) { lines.push_back(text); });
    try {
        throw std::runtime_error("cannot read preset");
    } catch (...) {
        platform::log_current_exception("Exception in the editor session");
    }
    try {
        // An int carries no message, so the expected line is the context followed by a period.
        throw 7;
    } catch (...) {
        platform::log_current_exception("Uncaught exception in a timer");
    }
    // A sink that throws must not make log_current_exception throw, and its line is lost.
    platform::set_log_sink([](const std::string&) { throw std::bad_alloc(); });
    try {
        throw std::runtime_error("x");
    } catch (...) {
        EXPECT_NO_THROW(platform::log_current_exception("lost"));
    }
    platform::set_log_sink({});
    EXPECT_EQ(lines, (std::vector<std::string>{"Exception in the editor session: cannot read preset",
                                               "Uncaught exception in a timer."}));
}
