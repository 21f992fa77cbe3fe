// The private X server every display suite runs on.

#include "test_display.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros clash with it.
#include <X11/Xlib.h>

// A test that holds a key (a modifier during a click, a key whose release
// comes after some pumping) must see one press however slow the run: with
// auto-repeat on, a sanitized run held long enough gets a stream of them.
TEST(private_display, held_keys_do_not_repeat)
{
    Display* display = test_support::require_display(test_support::display_need::input);
    if (!display)
        return;
    XKeyboardState keyboard{};
    XGetKeyboardControl(display, &keyboard);
    EXPECT_EQ(keyboard.global_auto_repeat, AutoRepeatModeOff);
}
