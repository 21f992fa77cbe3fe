#pragma once
// A private X server (Xvfb) for one test process, so that screen layouts and
// focus set by one suite never reach another running in parallel.

#include <string>
#include <functional>
#include <vector>

namespace test_support {

struct monitor {
    int x, y, width, height;
};

// Starts Xvfb with one screen of width x height and points DISPLAY at it.
// Without Xvfb the existing DISPLAY (if any) is kept. Not started inside a
// death-test child, which inherits nothing and needs no display.
void start_private_display(int argc, char** argv, int width, int height);

// Replaces the server's monitors (RandR) by the given ones; false when the
// server cannot do it.
bool set_monitors(const std::vector<monitor>& monitors);

// Pumps the shared event loop until pred holds or max_ms have passed.
bool pump_until(const std::function<bool()>& pred, int max_ms = 2000);

} // namespace test_support
