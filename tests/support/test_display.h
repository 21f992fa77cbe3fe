#pragma once
// A private X server (Xvfb) for one test process, so that screen layouts,
// focus and the pointer moved by one suite never reach another running in
// parallel.

#include <functional>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display, without Xlib's macros in every suite

namespace test_support {

struct monitor {
    int x, y, width, height;
};

// Starts Xvfb with one screen of width x height and no key auto-repeat (a key
// held while a test pumps events stays one press, however slow the run), and
// points DISPLAY at it; call after testing::InitGoogleTest. Without Xvfb,
// DISPLAY is cleared: the suites never fall back on whatever display the
// caller has (a desktop whose pointer they would move). Not started inside a
// death-test child, which uses its parent's server, nor when only listing the
// tests.
void start_private_display(int width, int height);

// What a test needs of the display.
enum class display_need {
    windows,  // a connection: windows, focus, monitors
    input,    // and XTest, for real pointer and key events
};

// The process's display connection (the event loop's) when it meets the need.
// Otherwise null, after recording on the running test why: a skip when Xvfb
// is not installed, a fatal failure in every other case, since the suite's
// own server should be there. Callers return at once on null.
_XDisplay* require_display(display_need need = display_need::windows);

// Replaces the server's monitors (RandR) by the given ones; false when the
// server cannot do it.
bool set_monitors(const std::vector<monitor>& monitors);

// Pumps the shared event loop until pred holds or max_ms have passed.
bool pump_until(const std::function<bool()>& pred, int max_ms = 2000);

// Pumps the shared event loop for ms milliseconds.
void pump_for(int ms);

} // namespace test_support
