#pragma once
// Process and desktop facts the framework needs: the plug-in's bundle, the
// user's home folder, the locale's language, opening an address.

#include <string>

namespace platform {

// Root folder of the bundle that holds the loaded plug-in binary (found with
// dladdr), e.g. ".../Tonvaneofx.ofx.bundle"; empty when it cannot be found.
std::string bundle_path();
// bundle_path() + "/Contents/Resources"; empty when there is no bundle.
std::string bundle_resources_path();
// $HOME, or the password database's home folder; empty when neither is known.
std::string home_directory();
// Two-letter language code of the current locale (LC_ALL, LC_MESSAGES, LANG),
// e.g. "de" for "de_DE.UTF-8"; "en" for "C", "POSIX" or nothing set.
std::string locale_language_code();
// Opens an address or a file path with the desktop's opener (xdg-open),
// spawned directly, never through a shell. False when it cannot be started.
bool open_url(const std::string& address);

} // namespace platform
