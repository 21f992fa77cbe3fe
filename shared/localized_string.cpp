/*
 * Picks one language's texts out of a bilingual string by scanning for "{xy:" groups, keeping the
 * text between groups and the body of each group whose two letters match the chosen language.
 */
#include "shared/localized_string.h"

namespace qv1 {

std::string get_localized_string(int language, const std::string& text)
{
    const char* key = language == 1 ? "de" : "en";
    std::string result;
    std::size_t copy_from = 0;
    std::size_t search = 0;
    for (;;) {
        // A group opens with "{xy:".
        std::size_t open = text.find('{', search);
        // A brace opens a group only when a colon sits three places after it; any other brace
        // stays plain text and the search moves on.
        while (open != std::string::npos && !(open + 3 < text.size() && text[open + 3] == ':'))
            open = text.find('{', open + 1);
        if (open == std::string::npos)
            break;

        std::size_t close = std::string::npos;
        int depth = 0;
        // Braces inside a group are balanced, so "{en:a{b}c}" closes at its last brace, not the
        // inner one.
        for (std::size_t i = open + 1; i < text.size(); ++i) {
            if (text[i] == '{') {
                ++depth;
            } else if (text[i] == '}') {
                if (depth == 0) {
                    close = i;
                    break;
                }
                --depth;
            }
        }
        if (close == std::string::npos)
            break;  // an unclosed group stays as plain text

        result.append(text, copy_from, open - copy_from);
        // Only the two letters after the brace are compared: with language 1, "{de:Ja}{en:Yes}"
        // gives "Ja".
        if (text[open + 1] == key[0] && text[open + 2] == key[1])
            result.append(text, open + 4, close - (open + 4));
        copy_from = close + 1;
        search = close + 1;
    }
    result.append(text, copy_from, std::string::npos);
    return result;
}

} // namespace qv1
