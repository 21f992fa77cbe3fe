/*
 * Checks UTF-8 one sequence at a time and repairs it by turning each byte that starts no valid
 * sequence into U+FFFD. utf8_sequence_length makes every decision; is_valid_utf8 and valid_utf8
 * both walk the text by the lengths it returns and treat 0 as invalid.
 */
#include "platform/utf8.h"

namespace platform {

// at must be below text.size(). Leads 0x80 to 0xc1 and 0xf5 to 0xff give 0. Example: E2 82 AC has
// lead 0xe2, so length 3; 0x82 lies in 80..bf and 0xac is a continuation byte, so the result is 3.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;  // no overlong forms
        else if (lead == 0xed)
            high = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The size check comes before any read past at, so a sequence cut off at the end gives 0
    // instead of reading beyond the text.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(at + k) < 0x80 || byte(at + k) > 0xbf)
            return 0;
    return length;
}

bool is_valid_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_sequence_length(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string valid_utf8(std::string_view text)
{
    std::string out;
    // Only a floor: each bad byte grows into three output bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_sequence_length(text, i);
        if (length == 0) {
            // Only one byte is replaced before retrying, so a truncated E2 82 becomes two
            // replacement characters: the lead fails as cut off, then 0x82 fails as a lead.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

} // namespace platform
