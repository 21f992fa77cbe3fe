/*
 * Table-driven check of get_localized_string: a {tag:text} group is kept only when its tag matches
 * the chosen language, with 0 picking "en", 1 "de", and 5 falling back to "en". Groups with other
 * tags vanish, and every matching group is kept. A brace that opens no group, stray closing braces
 * and an unclosed group all stay as plain text.
 */
#include <gtest/gtest.h>

#include "shared/localized_string.h"

using qv1::get_localized_string;

TEST(LocalizedString, PicksTheLanguageGroup)
{
    struct {
        int language;
        const char* text;
        const char* expected;
    } cases[] = {
        {1, "{en:Cancel}{de:Abbrechen}", "Abbrechen"},
        {0, "{en:Cancel}{de:Abbrechen}", "Cancel"},
        {5, "{en:Cancel}{de:Abbrechen}", "Cancel"},
        {0, "Preset: {en:Save}{de:Speichern} now", "Preset: Save now"},
        {1, "Preset: {en:Save}{de:Speichern} now", "Preset: Speichern now"},
        {1, "{en:Only English}", ""},
        {0, "{fr:Bonjour}Hi", "Hi"},
        {1, "{fr:Bonjour}Hi", "Hi"},
        {0, "{en:a{b}c}", "a{b}c"},
        {0, "{en:open", "{en:open"},
        {0, "{x}", "{x}"},
        {0, "{ab}", "{ab}"},
        {0, "no braces at all", "no braces at all"},
        {0, "", ""},
        {0, "{en:}", ""},
        {0, "a}b{", "a}b{"},
        {1, "x{de:1}{en:2}{de:3}y", "x13y"},
        {0, "{x}{en:ok}", "{x}ok"},         // a "{" that opens no group is plain text
        {0, "{en:ok}{de:unclosed", "ok{de:unclosed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_localized_string(c.language, c.text), c.expected) << c.text << " / " << c.language;
}
