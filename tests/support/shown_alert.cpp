/*
 * Shows the platform alert on the event loop's display and closes it without a user: an observer,
 * run once the dialog is up, hands its window to the caller, focuses it and sends Enter through
 * XTest. The observer captures locals by reference, so it is cleared once run_alert returns.
 */
#include "shown_alert.h"

#include "platform/alert.h"
#include "platform/event_loop.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace test_support {

void show_alert(const std::string& title, const std::string& message,
                const std::function<void(unsigned long dialog)>& shown)
{
    Display* display = static_cast<Display*>(platform::x11_display());
    platform::set_alert_shown_observer([&](platform::native_handle dialog) {
        // Flushes the requests already sent and waits for the server before the caller looks at
        // the dialog.
        XSync(display, False);
        shown(dialog);
        XSetInputFocus(display, dialog, RevertToParent, CurrentTime);
        const KeyCode enter = XKeysymToKeycode(display, XK_Return);
        XTestFakeKeyEvent(display, enter, True, CurrentTime);
        XTestFakeKeyEvent(display, enter, False, CurrentTime);
        XSync(display, False);
    });
    platform::alert_request request;
    request.title = title;
    request.message = message;
    platform::run_alert(request);
    platform::set_alert_shown_observer({});
}

} // namespace test_support
