/*
 * Test doubles for the OFX editor session, wired together by `instance`: it builds a
 * `recording_component` and hands it a `parent_host` whose parent window the test chooses. The
 * component lists each render event it gets with its thread and image sizes under a mutex, and
 * checks any same-sized output against its own pixel rule. Switches make it throw at set-up or in
 * rows, sleep on the first set-up, or hold rows until released. `frame_buffer` supplies an 8-bit
 * editor frame, and `log_lines` captures the platform log for its own lifetime.
 */
#pragma once
// A component and view for the editor session on its own: the component
// records the render events it is sent (thread, images) and runs a script at
// every idle of the session's loop; the view is the framework's base with a
// fixed size and a drag that the script switches.

#include "ofx_adapter.h"
#include "ofx_editor_session.h"
#include "ofx_host_interface.h"

#include "platform/log.h"
#include "shared/ccomponent_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "shared/image.h"
#include "shared/ui/cview_v1.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace session_test {

class drag_view : public qv1::cview_v1 {
public:
    using cview_v1::cview_v1;
    // A fixed 300 by 200 size, whatever the window.
    qv1::rect get_rect() const override { return {300, 200}; }
    // Reads the atomic, so a script on the session's thread can start or end a drag while another
    // thread asks.
    bool is_editing() override { return dragging.load(); }
    // Answers 0 while the view has no window.
    unsigned long native() const { return window ? qv1::native_handle_of(window->content_view) : 0; }
    std::atomic<bool> dragging{false};
};

struct seen_event {
    qv1::event_type type;
    std::thread::id thread;
    bool has_input = false, has_output = false;
    std::size_t input_width = 0, input_height = 0, output_width = 0, output_height = 0;
    // Starts true and is only recomputed when both images exist with equal sizes, so a missing or
    // resized output leaves it true.
    bool output_is_processed_input = true;
};

class recording_component : public qv1::ccomponent_v1 {
public:
    void init_component() override
    {
        parameters.clear();
        // Cleared first, so a second init leaves "Gain" as the only parameter, at index 0, which
        // `set_gain` relies on.
        parameters.push_back(std::make_shared<qv1::cparameter_continuous_v1>(weak_from_this(), "Gain", 0.f, 10.f, 1.f));
    }

    std::shared_ptr<qv1::iview_v1> create_view() override
    {
        if (no_view)
            return nullptr;
        view_made = std::make_shared<drag_view>(weak_from_this());
        return view_made;
    }

    void notify(qv1::event e) override
    {
        ccomponent_v1::notify(e);
        // Relies on the event enum's order: every type from render set-up through render set-down
        // is recorded, and anything else goes only to the base.
        if (e.type < qv1::event_render_setup || e.type > qv1::event_render_setdown)
            return;
        seen_event s{e.type, std::this_thread::get_id()};
        auto in = e.input_image.lock();
        auto out = e.output_image.lock();
        if (in) {
            s.has_input = true;
            s.input_width = in->width;
            s.input_height = in->height;
        }
        if (out) {
            s.has_output = true;
            s.output_width = out->width;
            s.output_height = out->height;
            if (in && in->width == out->width && in->height == out->height)
                s.output_is_processed_input = processed_matches(*in, *out);
        }
        // Counted under the same lock as the push, so the count includes this event and equals 1
        // only for the first set-up ever seen.
        int setups = 0;
        {
            std::lock_guard lock(mutex);
            seen.push_back(s);
            setups = static_cast<int>(std::count_if(seen.begin(), seen.end(), [](const seen_event& x) {
                return x.type == qv1::event_render_setup;
            }));
        }
        if (e.type == qv1::event_render_setup) {
            // Thrown after recording, so a failed set-up still appears in `events()`.
            if (throw_on_setup)
                throw std::runtime_error("setup failed");
            if (setups == 1 && first_setup_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(first_setup_ms));
        }
    }

    void process_pixel(int x, int, const qv1::argb_float& in, qv1::argb_float& out) override
    {
        if (throw_in_rows)
            throw std::runtime_error("row failed");
        // Only the first pixel of each row waits, so each held row adds one to `held_rows_done`;
        // the wait lasts at most 1000 × 10 ms.
        if (x == 0 && held_rows.load()) {
            held_rows_started.store(true);
            // Held until the test lets go (or ten seconds have passed).
            for (int i = 0; i < 1000 && !release_rows.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ++held_rows_done;
        }
        // Red is halved and green kept, which is exactly what `processed_matches` checks; the same
        // float product makes an exact compare hold.
        out = {in.alpha, in.red * 0.5f, in.green, in.blue};
    }

    void idle() override
    {
        // The base idle runs before the counter and the script, so a script sees the session's
        // idle work already done.
        ccomponent_v1::idle();
        ++idles;
        if (script)
            script();
    }

    std::vector<seen_event> events()
    {
        std::lock_guard lock(mutex);
        return seen;
    }
    int count(qv1::event_type type)
    {
        std::lock_guard lock(mutex);
        return static_cast<int>(
            std::count_if(seen.begin(), seen.end(), [&](const seen_event& x) { return x.type == type; }));
    }
    void set_gain(float v)
    {
        std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(get_parameter(0))->set_value(v, false);
    }

    bool no_view = false;
    bool throw_on_setup = false;
    bool throw_in_rows = false;
    int first_setup_ms = 0;
    std::atomic<bool> held_rows{false};
    std::atomic<bool> held_rows_started{false};
    std::atomic<bool> release_rows{false};
    std::atomic<int> held_rows_done{0};
    int idles = 0;
    std::function<void()> script;
    std::shared_ptr<drag_view> view_made;

private:
    // Compares row by row through `row()`, so padded rows are fine; the caller has already checked
    // both sizes match.
    static bool processed_matches(const qv1::image& in, const qv1::image& out)
    {
        for (std::size_t y = 0; y < in.height; ++y) {
            const auto* a = reinterpret_cast<const qv1::argb_float*>(in.row(y));
            const auto* b = reinterpret_cast<const qv1::argb_float*>(out.row(y));
            for (std::size_t x = 0; x < in.width; ++x)
                if (b[x].red != a[x].red * 0.5f || b[x].green != a[x].green)
                    return false;
        }
        return true;
    }

    std::mutex mutex;
    std::vector<seen_event> seen;
};

// A host object whose parent window is whatever the test says.
class parent_host : public qv1::ofx_host_interface {
public:
    parent_host(const std::shared_ptr<qv1::icomponent_v1>& c, void* parent)
        : ofx_host_interface(c), parent(parent)
    {
    }
    bool get_host_window(void** window) override
    {
        // Refuses without touching `*window` when no parent was given or the out pointer is null.
        if (!parent || !window)
            return false;
        *window = parent;
        return true;
    }
    void* parent;
};

// An 8-bit RGBA frame whose red runs left to right and green bottom to top.
struct frame_buffer {
    std::vector<std::uint8_t> bytes;
    tonvane_ofx::editor_frame frame;
    // For width 300, x 0 gives red 0 and x 299 gives 255; the `max(1, …)` keeps a one-pixel-wide
    // or one-row frame from dividing by zero.
    frame_buffer(int width, int height)
    {
        bytes.resize(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
                p[0] = static_cast<std::uint8_t>(255 * x / std::max(1, width - 1));
                p[1] = static_cast<std::uint8_t>(255 * y / std::max(1, height - 1));
                p[2] = 64;
                p[3] = 255;
            }
        // `frame.data` points into `bytes`, so the frame is only valid while this object lives and
        // the vector is not resized.
        frame.data = bytes.data();
        frame.bounds = {0, 0, width, height};
        frame.row_bytes = width * 4;
        frame.format = qv1::image_format_rgba8;
    }
};

// The system log's lines while it lives.
class log_lines {
public:
    log_lines()
    {
        // The sink appends under the mutex, so `get` and `count` can read while lines are being
        // logged; the sink it replaces is kept.
        previous = platform::set_log_sink([this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        });
    }
    // Puts the earlier sink back, so captures nest and end with this object.
    ~log_lines() { platform::set_log_sink(previous); }
    std::vector<std::string> get()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
    int count(const std::string& line)
    {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

private:
    platform::log_sink previous;
    std::mutex mutex;
    std::vector<std::string> lines;
};

struct instance {
    std::shared_ptr<recording_component> component = std::make_shared<recording_component>();
    std::shared_ptr<qv1::ofx_host_interface> host;
    explicit instance(void* parent)
    {
        // The host is built before `initialize`, so the component already has its host when it
        // initialises.
        host = std::make_shared<parent_host>(component, parent);
        component->initialize(host);
    }
};

} // namespace session_test
