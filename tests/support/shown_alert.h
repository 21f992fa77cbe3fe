#pragma once
// This tree's own alert dialog shown on the test's display, for comparing the
// alerts a plug-in shows with the one it must show.

#include <functional>
#include <string>

namespace test_support {

// Shows the alert (one "OK" button) with the title and message on the shared
// event loop, calls `shown` with its drawn window, then answers it with Enter
// (XTest).
void show_alert(const std::string& title, const std::string& message,
                const std::function<void(unsigned long dialog)>& shown);

} // namespace test_support
