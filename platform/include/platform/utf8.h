#pragma once
// Text from the file system or from other programs need not be UTF-8, while
// cairo, X11 and our file formats take nothing else: cairo puts a context into
// a lasting error state for one bad byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Length of the well-formed UTF-8 sequence that starts at text[at] (1 for
// ASCII), or 0 when the bytes there are not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

bool is_valid_utf8(std::string_view text);

// The text with every byte that starts no well-formed sequence replaced by
// U+FFFD, the replacement character.
std::string valid_utf8(std::string_view text);

} // namespace platform
