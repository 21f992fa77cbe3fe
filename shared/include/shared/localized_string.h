#pragma once
// Bilingual texts: "{en:Cancel}{de:Abbrechen}". Text outside groups is common
// to all languages; groups of other languages are dropped.

#include <string>

namespace qv1 {

// Language 1 picks German, every other value English.
std::string get_localized_string(int language, const std::string& text);

} // namespace qv1
