// The alert dialog: our own modal X11 window drawn with cairo.

#include "platform/alert.h"

#include "platform/native_window.h"
#include "platform/screens.h"
#include "platform/utf8.h"
#include "x11_window_util.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <vector>

namespace platform {
namespace {

// Guards both hooks. Callers copy a hook under the lock and call the copy after releasing it, so a
// hook may reset the hooks without deadlocking.
std::mutex& hooks_mutex()
{
    static std::mutex m;
    return m;
}
// When set, run_alert hands it the request and returns its answer without opening any window.
alert_responder& responder()
{
    static alert_responder r;
    return r;
}
// Called with the dialog's window once it is mapped, focused and first drawn.
std::function<void(native_handle)>& shown_observer()
{
    static std::function<void(native_handle)> o;
    return o;
}

// The window width is fixed; only the height comes from layout.
constexpr int kWidth = 440;
constexpr int kPadding = 20;
constexpr int kButtonHeight = 28;
constexpr int kButtonMinWidth = 88;
constexpr int kButtonGap = 10;
constexpr double kTitleSize = 14.0;
constexpr double kMessageSize = 12.0;
constexpr double kLineGap = 1.35;  // line height as a multiple of the font size
constexpr const char* kFont = "Liberation Sans";

// Half-open on the right and bottom edges, so two boxes that touch never both contain the shared
// edge.
struct box {
    double x = 0, y = 0, w = 0, h = 0;
    // Example: a box at x 10 with w 20 contains px 10 but not px 30.
    bool contains(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

void select_font(cairo_t* cr, double size, bool bold)
{
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

double text_width(cairo_t* cr, const std::string& text)
{
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // The pen advance, not the ink extent, so trailing spaces count toward a line's width.
    return e.x_advance;
}

// Breaks text into lines no wider than width at spaces and at line breaks;
// a word longer than a line stands on its own line.
std::vector<std::string> wrap(cairo_t* cr, const std::string& text, double width)
{
    // A blank line in the text yields an empty line that keeps its vertical space, empty text
    // yields no lines, and runs of spaces collapse to one.
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph)) {
        std::istringstream words(paragraph);
        std::string word, line;
        while (words >> word) {
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The non-empty test lets a first word wider than the limit stay on its line instead
            // of leaving an empty line behind.
            if (!line.empty() && text_width(cr, candidate) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

class alert_dialog {
public:
    // The request is copied so its texts can be repaired without touching the caller's.
    alert_dialog(Display* display, const alert_request& request) : display_(display), request_(request)
    {
        // Texts may carry names from the file system in any encoding; cairo
        // draws nothing more on a context once it was given a bad byte.
        for (std::string* text : {&request_.title, &request_.message, &request_.default_button,
                                  &request_.alternate_button})
            *text = valid_utf8(*text);
        // Only the default button gets a fallback label; an empty alternate label means there is
        // no second button.
        if (request_.default_button.empty())
            request_.default_button = "OK";
        // Runs before run() because window placement needs height_.
        layout();
    }

    ~alert_dialog()
    {
        // modal_ is popped even when the window was destroyed from outside; XDestroyWindow runs
        // only while window_ is still set.
        if (modal_)
            pop_modal_window(modal_);
        if (window_) {
            unregister_window_handler(window_);
            XDestroyWindow(display_, window_);
            XFlush(display_);
        }
    }

    alert_answer run()
    {
        screen_rect placement{0, 0, kWidth, height_};
        screen_rect over;
        // Centers over the parent's frame when there is a parent and its frame is known, else over
        // the main screen.
        if (!(request_.parent && window_frame(request_.parent, over)))
            over = main_screen();
        placement.x = over.x + (over.width - kWidth) / 2;
        // Example: over a 1920 by 1080 screen at the origin with height_ 143, the window lands at
        // x 740, y 312 (integer division).
        placement.y = over.y + (over.height - height_) / 3;

        window_ = x11::create_top_level(display_, placement, request_.title, request_.parent,
                                        x11::window_role::dialog, true,
                                        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                                            PointerMotionMask | LeaveWindowMask);
        if (!window_)
            return alert_answer::failed;
        // The handler captures this, so it is removed before the object dies, by the destructor or
        // on DestroyNotify.
        register_window_handler(window_, [this](const void* e) { on_event(*static_cast<const XEvent*>(e)); });
        modal_ = window_;  // kept: window_ is cleared when the window is destroyed under us
        // Pushed before mapping, so from then on the event pump drops user input aimed at any
        // window outside this one.
        push_modal_window(modal_);
        x11::map_and_focus(display_, window_);
        draw();

        std::function<void(native_handle)> observer;
        {
            std::lock_guard lock(hooks_mutex());
            observer = shown_observer();
        }
        if (observer)
            observer(window_);

        // Waits in 50 ms slices; meanwhile the pump still dispatches events and timers for other
        // windows.
        while (answer_ == alert_answer::failed && !gone_)
            pump_events(50);
        // Destruction wins: if the window vanished, the result is failed even when an answer was
        // already set in the same pump.
        return gone_ ? alert_answer::failed : answer_;
    }

private:
    bool has_alternate() const { return !request_.alternate_button.empty(); }

    void layout()
    {
        // Measure on a scratch surface: the window does not exist yet.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(scratch);
        const double text_width_max = kWidth - 2 * kPadding;
        select_font(cr, kTitleSize, true);
        title_lines_ = wrap(cr, request_.title, text_width_max);
        select_font(cr, kMessageSize, false);
        message_lines_ = wrap(cr, request_.message, text_width_max);

        // Example with one title line and two message lines: 20 + 18.9 = 38.9, then + 8 + 32.4 =
        // 79.3, then + 16 = 95.3 for the top of the buttons; height_ becomes int(95.3 + 28 + 20) =
        // 143.
        double y = kPadding + title_lines_.size() * kTitleSize * kLineGap;
        if (!request_.message.empty())
            y += 8 + message_lines_.size() * kMessageSize * kLineGap;
        y += 16;
        // Button labels use the message font, still selected.
        const auto button_width = [&](const std::string& label) {
            // Adds 14 pixels on each side of the label, with 88 as the floor.
            return std::max<double>(kButtonMinWidth, text_width(cr, label) + 28);
        };
        const double default_w = button_width(request_.default_button);
        // The default button is right-aligned inside the padding; the alternate, if any, sits to
        // its left with a 10-pixel gap.
        default_box_ = {kWidth - kPadding - default_w, y, default_w, kButtonHeight};
        if (has_alternate()) {
            const double alt_w = button_width(request_.alternate_button);
            alternate_box_ = {default_box_.x - kButtonGap - alt_w, y, alt_w, kButtonHeight};
        }
        height_ = static_cast<int>(y + kButtonHeight + kPadding);
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
    }

    void draw_button(cairo_t* cr, const box& b, const std::string& label, bool is_default, bool pressed)
    {
        const double r = 5;
        cairo_new_sub_path(cr);
        // Four quarter arcs of radius 5, clockwise from the top right, make the rounded outline;
        // the half-pixel offsets put the 1-pixel stroke on pixel centres.
        cairo_arc(cr, b.x + b.w - r - 0.5, b.y + r + 0.5, r, -1.5708, 0);
        cairo_arc(cr, b.x + b.w - r - 0.5, b.y + b.h - r - 0.5, r, 0, 1.5708);
        cairo_arc(cr, b.x + r + 0.5, b.y + b.h - r - 0.5, r, 1.5708, 3.14159);
        cairo_arc(cr, b.x + r + 0.5, b.y + r + 0.5, r, 3.14159, 4.71239);
        cairo_close_path(cr);
        // Pressing darkens the default button and lightens the other one.
        if (is_default)
            cairo_set_source_rgb(cr, pressed ? 0.27 : 0.34, pressed ? 0.52 : 0.64, pressed ? 0.75 : 0.91);
        else
            cairo_set_source_rgb(cr, pressed ? 0.40 : 0.30, pressed ? 0.40 : 0.30, pressed ? 0.40 : 0.30);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        select_font(cr, kMessageSize, false);
        cairo_text_extents_t e;
        cairo_text_extents(cr, label.c_str(), &e);
        cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
        // Centers the label horizontally by its advance and vertically by its ink box; y_bearing
        // is the negative offset from baseline to ink top.
        cairo_move_to(cr, b.x + (b.w - e.x_advance) / 2, b.y + b.h / 2 - e.height / 2 - e.y_bearing);
        cairo_show_text(cr, label.c_str());
    }

    // Draws lines of text from the top y; answers the y below them.
    static double draw_lines(cairo_t* cr, const std::vector<std::string>& lines, double size, bool bold,
                             double grey, double y)
    {
        select_font(cr, size, bold);
        cairo_set_source_rgb(cr, grey, grey, grey);
        for (const auto& line : lines) {
            y += size * kLineGap;
            // The baseline sits above the bottom of each line's slot by the extra line gap plus 2
            // pixels: for 12-point text, 4.2 + 2 = 6.2 pixels.
            cairo_move_to(cr, kPadding, y - size * (kLineGap - 1.0) - 2);
            cairo_show_text(cr, line.c_str());
        }
        return y;
    }

    void draw()
    {
        if (!window_)
            return;
        const int screen = DefaultScreen(display_);
        cairo_surface_t* surface =
            cairo_xlib_surface_create(display_, window_, DefaultVisual(display_, screen), kWidth, height_);
        cairo_t* cr = cairo_create(surface);
        // Everything is drawn into an offscreen group and painted in one go, so a half-drawn frame
        // never shows.
        cairo_push_group(cr);
        cairo_set_source_rgb(cr, 47 / 255.0, 47 / 255.0, 47 / 255.0);
        cairo_paint(cr);

        double y = kPadding;
        y = draw_lines(cr, title_lines_, kTitleSize, true, 0.9, y);
        if (!request_.message.empty())
            draw_lines(cr, message_lines_, kMessageSize, false, 0.75, y + 8);
        draw_button(cr, default_box_, request_.default_button, true, pressed_ == 1);
        if (has_alternate())
            draw_button(cr, alternate_box_, request_.alternate_button, false, pressed_ == 2);

        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        XFlush(display_);
    }

    // 1 default, 2 alternate, 0 none.
    int button_at(double x, double y) const
    {
        // Same coding as pressed_: 1 for default, 2 for alternate, 0 for none.
        if (default_box_.contains(x, y))
            return 1;
        if (has_alternate() && alternate_box_.contains(x, y))
            return 2;
        return 0;
    }

    void on_event(const XEvent& event)
    {
        switch (event.type) {
        case Expose:
            // Redraws once, on the last event of an expose series, not for each damaged rectangle.
            if (event.xexpose.count == 0)
                draw();
            break;
        case KeyPress: {
            XKeyEvent key = event.xkey;
            // Index 0 takes the unshifted keysym, so modifiers do not change which key counts.
            const KeySym sym = XLookupKeysym(&key, 0);
            if (sym == XK_Return || sym == XK_KP_Enter)
                answer_ = alert_answer::default_button;
            else if (sym == XK_Escape)
                answer_ = has_alternate() ? alert_answer::alternate_button : alert_answer::default_button;
            break;
        }
        case ButtonPress:
            if (event.xbutton.button == Button1) {
                // A press outside both buttons stores 0, so its release is ignored.
                pressed_ = button_at(event.xbutton.x, event.xbutton.y);
                draw();
            }
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1 && pressed_ != 0) {
                // A press counts only when released over the same button.
                if (button_at(event.xbutton.x, event.xbutton.y) == pressed_)
                    answer_ = pressed_ == 1 ? alert_answer::default_button : alert_answer::alternate_button;
                // Cleared on every left release, so a drag off the button cancels the press.
                pressed_ = 0;
                draw();
            }
            break;
        case DestroyNotify:
            // window_ is cleared so the destructor does not destroy the window twice; modal_ still
            // lets it pop the modal entry.
            if (event.xdestroywindow.window == window_) {
                unregister_window_handler(window_);
                window_ = 0;
                gone_ = true;
            }
            break;
        case ClientMessage:
            if (x11::is_delete_request(display_, event))
                answer_ = has_alternate() ? alert_answer::alternate_button : alert_answer::default_button;
            break;
        default:
            break;
        }
    }

    Display* display_;
    alert_request request_;
    Window window_ = 0;
    Window modal_ = 0;  // the window we pushed as the modal one
    int height_ = 0;
    std::vector<std::string> title_lines_;
    std::vector<std::string> message_lines_;
    box default_box_;
    box alternate_box_;
    // Uses the same 0, 1, 2 coding as button_at.
    int pressed_ = 0;
    // Set only when the window is destroyed from outside; it ends run's loop.
    bool gone_ = false;
    alert_answer answer_ = alert_answer::failed;  // failed: not answered yet
};

} // namespace

alert_responder set_alert_responder(alert_responder r)
{
    std::lock_guard lock(hooks_mutex());
    // Swapping hands back the previous responder for restoring; passing an empty one brings back
    // the real dialog.
    std::swap(responder(), r);
    return r;
}

void set_alert_shown_observer(std::function<void(native_handle)> observer)
{
    std::lock_guard lock(hooks_mutex());
    shown_observer() = std::move(observer);
}

alert_answer run_alert(const alert_request& request)
{
    alert_responder answer_for;
    {
        std::lock_guard lock(hooks_mutex());
        answer_for = responder();
    }
    // The responder is checked before the display, so it answers even where no X display exists.
    if (answer_for)
        return answer_for(request);
    auto* display = static_cast<Display*>(x11_display());
    // Without an X connection no dialog can be shown, so the alert fails.
    if (!display)
        return alert_answer::failed;
    // The dialog lives on the stack; its destructor removes the window and modal entry on every
    // return path.
    alert_dialog dialog(display, request);
    return dialog.run();
}

} // namespace platform
