#pragma once
// A modal alert of our own: a message with one or two buttons, answered with
// the mouse, Enter (the default button) or Escape (the alternate button). Tests
// install a responder that answers instead of the user.

#include "platform/event_loop.h"

#include <functional>
#include <string>

namespace platform {

struct alert_request {
    native_handle parent = 0;      // window the alert stays above, 0 for none
    std::string title;             // bold first line
    std::string message;           // text below it, shown as it stands
    std::string default_button;    // empty: "OK"
    std::string alternate_button;  // empty: no second button
};

enum class alert_answer { default_button, alternate_button, failed };

using alert_responder = std::function<alert_answer(const alert_request&)>;

// Replaces the user; an empty responder restores the dialog. Returns the previous one.
alert_responder set_alert_responder(alert_responder responder);

// Shows the alert and waits for the answer; failed without a display.
alert_answer run_alert(const alert_request& request);

// Called with the dialog's window once it is shown (tests drive it with real
// input); empty to remove.
void set_alert_shown_observer(std::function<void(native_handle dialog)> observer);

} // namespace platform
