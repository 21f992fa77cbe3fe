#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch.h"
#include "platform/log.h"

TEST(SystemLog, SinkCapturesLinesVerbatimAndCanBeRestored)
{
    std::vector<std::string> lines;
    auto previous = platform::set_log_sink([&](const std::string& text) { lines.push_back(text); });
    EXPECT_FALSE(previous);
    platform::system_log("Cannot open GUI window.");
    platform::system_log("100% %s %n");  // never read as a format
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Cannot open GUI window.");
    EXPECT_EQ(lines[1], "100% %s %n");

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
    dispatch_apply(1000, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                   [](std::size_t) { platform::system_log("line"); });
    platform::set_log_sink({});
    EXPECT_EQ(count, 1000u);
}
