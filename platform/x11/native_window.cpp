// Editor windows and their modal sessions on X11.

#include "platform/native_window.h"

#include "x11_window_util.h"

#include <X11/Xlib.h>

#include <vector>

namespace platform {
namespace {

Display* display() { return static_cast<Display*>(x11_display()); }

// Windows of the sessions that run, innermost last.
std::vector<native_handle>& modal_stack()
{
    static std::vector<native_handle> stack;
    return stack;
}

} // namespace

std::unique_ptr<native_window> native_window::create(const screen_rect& content, const std::string& title,
                                                     native_handle parent)
{
    Display* d = display();
    if (!d)
        return nullptr;
    const Window w = x11::create_top_level(d, content, title, parent, x11::window_role::normal, true,
                                           ExposureMask | FocusChangeMask);
    if (!w)
        return nullptr;
    std::unique_ptr<native_window> window(new native_window);
    window->window_ = w;
    window->parent_ = parent;
    window->content_ = content;
    register_window_handler(w, [self = window.get()](const void* e) { self->on_event(e); });
    window->show();
    return window;
}

native_window::~native_window()
{
    close();
}

void native_window::on_event(const void* native_event)
{
    const auto& event = *static_cast<const XEvent*>(native_event);
    if (event.xany.window != window_)
        return;  // an event of a child without a handler of its own
    if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
        // Destroyed by another client (a window manager, the host, a tool):
        // a close, with nothing left to hide or destroy.
        unregister_window_handler(window_);
        window_ = 0;
        visible_ = false;
        close_requested_ = true;
        update_session_view();
        return;
    }
    if (x11::is_delete_request(display(), event)) {
        close_requested_ = true;
        hide();
    }
    update_session_view();
}

void native_window::update_session_view()
{
    session_view_->open = is_visible() && !close_requested_;
}

void native_window::show()
{
    Display* d = display();
    if (!d || window_ == 0)
        return;
    x11::map_and_focus(d, window_);
    visible_ = true;
    update_session_view();
}

void native_window::hide()
{
    Display* d = display();
    if (!d || window_ == 0 || !visible_)
        return;
    XUnmapWindow(d, window_);
    // Some window managers keep a withdrawn window's frame until told so.
    XWithdrawWindow(d, window_, DefaultScreen(d));
    XFlush(d);
    visible_ = false;
    update_session_view();
}

void native_window::close()
{
    if (window_ == 0)
        return;
    unregister_window_handler(window_);
    if (Display* d = display()) {
        // Gone for every client once close returns: a host looking for its
        // child windows right after must not find this one still mapped.
        XDestroyWindow(d, window_);
        XSync(d, False);
    }
    window_ = 0;
    visible_ = false;
    update_session_view();
}

void native_window::center()
{
    Display* d = display();
    if (!d || window_ == 0)
        return;
    const screen_rect screen = screen_for_window(window_, overlap_tie::later_wins);
    content_.x = screen.x + (screen.width - content_.width) / 2;
    content_.y = screen.y + (screen.height - content_.height) / 2;
    XMoveWindow(d, window_, content_.x, content_.y);
    XFlush(d);
}

modal_session::modal_session(native_window& window)
    : window_(window.session_view_), handle_(window.handle())
{
    modal_stack().push_back(handle_);
    // A session of a window already closed blocks no input.
    if (handle_ != 0)
        push_modal_window(handle_);
}

modal_session::~modal_session()
{
    if (handle_ != 0)
        pop_modal_window(handle_);
    auto& stack = modal_stack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (*it == handle_) {
            stack.erase(std::next(it).base());
            break;
        }
    }
}

modal_session::response modal_session::run_once()
{
    pump_events(0);
    if (pending_ != response::running)
        return pending_;
    // Closed with its close button, by the editor or by another client.
    if (!window_->open)
        return response::stop;
    return response::running;
}

native_handle modal_session::current_modal_window()
{
    const auto& stack = modal_stack();
    return stack.empty() ? 0 : stack.back();
}

} // namespace platform
