// Text made fit for cairo and X11: well-formed UTF-8 kept, every other byte
// shown as the replacement character.

#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace {

const std::string replacement = "\xEF\xBF\xBD";

TEST(Utf8, KeepsWellFormedTextAndReplacesEachBadByte)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"Warm", "Warm"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},                  // UTF-8 é
        {"\xF0\x9F\x8E\xA8 Look", "\xF0\x9F\x8E\xA8 Look"},  // four bytes
        {"Caf\xE9", "Caf" + replacement},                 // Latin-1 é
        {"Caf\xE9.json", "Caf" + replacement + ".json"},
        {"\xC3", replacement},                            // cut short at the end
        {"\xC3(", replacement + "("},                     // cut short by a plain byte
        {"\xC0\xAF", replacement + replacement},          // overlong "/"
        {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // above U+10FFFF
        {"\x80\xBF", replacement + replacement},          // continuation bytes alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::valid_utf8(c.in), c.out) << c.in;
        EXPECT_EQ(platform::is_valid_utf8(c.in), c.in == c.out) << c.in;
        EXPECT_TRUE(platform::is_valid_utf8(platform::valid_utf8(c.in))) << c.in;
    }
}

} // namespace
