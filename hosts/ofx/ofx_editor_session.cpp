#include "ofx_editor_session.h"

#include "ofx_adapter.h"

#include "platform/dispatch.h"
#include "platform/log.h"
#include "shared/iview_v1.h"
#include "shared/ui/window.h"
#include "tonvane/preview_reduction.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tonvane_ofx {

namespace {

constexpr std::size_t full_preview_limit = 3840;
// A pass while a control is dragged should take no longer than this.
constexpr long long fast_pass_ms = 60;

using steady = std::chrono::steady_clock;

long long whole_ms(steady::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// The host's frame as an image the reduction reads; the buffer stays the host's.
void describe_frame(qv1::image& picture, const editor_frame& frame)
{
    picture.width = static_cast<std::size_t>(std::max(0, frame.bounds.x2 - frame.bounds.x1));
    picture.height = static_cast<std::size_t>(std::max(0, frame.bounds.y2 - frame.bounds.y1));
    picture.format = frame.format;
    picture.owns_data = false;
    const auto* bottom = static_cast<const unsigned char*>(frame.data);
    if (frame.row_bytes >= 0 || picture.height == 0) {
        // The first row in memory is the bottom one.
        picture.data = const_cast<unsigned char*>(bottom);
        picture.row_bytes = static_cast<std::size_t>(frame.row_bytes);
        picture.bottom_up = 1;
    } else {
        // Rows run downwards in memory: the top row has the lowest address.
        picture.data = const_cast<unsigned char*>(bottom + static_cast<std::ptrdiff_t>(picture.height - 1) * frame.row_bytes);
        picture.row_bytes = static_cast<std::size_t>(-frame.row_bytes);
        picture.bottom_up = 0;
    }
}

// The main thread's own place in the platform's main queue while the session
// runs, so that another instance's editor request waits for this one instead
// of opening a second session on its own thread. Nested sessions keep it.
class main_loop_mark {
public:
    main_loop_mark()
    {
        if (depth++ == 0)
            platform::dispatch_set_main_loop_running(true);
    }
    ~main_loop_mark()
    {
        if (--depth == 0)
            platform::dispatch_set_main_loop_running(false);
    }
    main_loop_mark(const main_loop_mark&) = delete;
    main_loop_mark& operator=(const main_loop_mark&) = delete;

private:
    static thread_local int depth;
};

thread_local int main_loop_mark::depth = 0;

// Everything one editor session shares between the main thread and its
// preview worker. Component, parameters, undo ring and view are touched on
// the main thread only: the worker has each pass's frame set-up run there
// (through the task queue) and waits for it before its rows, which only read
// the table that set-up built.
class gui_session {
public:
    gui_session(std::shared_ptr<qv1::icomponent_v1> component, std::shared_ptr<qv1::ihost_v1> host,
                const editor_frame& frame)
        : component(std::move(component)), host(std::move(host)), frame(frame)
    {
    }

    ~gui_session() { stop_worker(); }

    gui_session(const gui_session&) = delete;
    gui_session& operator=(const gui_session&) = delete;

    void start_worker() { worker = std::thread([this] { PreviewWorkerMain(); }); }

    // Ends the worker; the pass it may be running is finished first.
    void stop_worker() noexcept
    {
        stop_requested.exchange(true);
        wake();
        if (worker.joinable())
            worker.join();
    }

    // One step of the main loop's scheduling.
    void request_pass(qv1::iview_v1& view, bool first)
    {
        if (first) {
            full_quality.exchange(true);
            render_requested.exchange(true);
            wake();
            return;
        }
        if (host->component_is_dirty() || (requested_while_editing.load() && !render_requested.load())) {
            const bool editing = view.is_editing();
            full_quality.exchange(!editing);
            requested_while_editing.exchange(editing);
            render_requested.exchange(true);
            wake();
        }
    }

    void run_main_thread_tasks()
    {
        std::deque<std::function<void()>> due;
        {
            std::lock_guard lock(tasks_mutex);
            due.swap(main_thread_tasks);
        }
        for (auto& task : due)
            task();
    }

    bool worker_failed() const { return failed.load(); }

private:
    void wake()
    {
        // Taken so that a flag set just before cannot slip between the
        // worker's test and its wait.
        { std::lock_guard lock(wake_mutex); }
        wake_condition.notify_all();
    }

    void queue_task(std::function<void()> task)
    {
        std::lock_guard lock(tasks_mutex);
        main_thread_tasks.push_back(std::move(task));
    }

    void PreviewWorkerMain() noexcept
    {
        try {
            PreparePreviewImages(frame, full_set, full_preview_limit);
            for (;;) {
                if (stop_requested.load())
                    return;
                {
                    std::unique_lock lock(wake_mutex);
                    wake_condition.wait(lock, [&] { return render_requested.load() || stop_requested.load(); });
                }
                if (stop_requested.load())
                    return;
                // Taken now, not at the end of the pass: a request made while the
                // pass runs may come after the pass's set-up has cleared the
                // component's dirty flag, and must not be lost with it.
                render_requested.exchange(false);
                preview_set* chosen = nullptr;
                if (requested_while_editing.load() && fast_set.complete())
                    chosen = &fast_set;
                else if (full_quality.load() && full_set.complete())
                    chosen = &full_set;
                if (chosen && !run_pass(*chosen))
                    return;
            }
        } catch (...) {
            platform::log_current_exception("Exception in preview worker");
        }
        failed.exchange(true);
    }

    // One preview pass on a set; false when the session stopped meanwhile.
    bool run_pass(preview_set& set)
    {
        current_source = set.source;
        current_processed = set.processed;

        const long long setup_ms = run_setup_on_main_thread(current_source);
        if (setup_ms < 0)
            return false;

        const auto t0 = steady::now();
        std::atomic<bool> row_failed{false};
        qv1::icomponent_v1& c = *component;
        const qv1::image& source = *current_source;
        qv1::image& processed = *current_processed;
        // Nothing may be thrown across dispatch_apply: a failed row is reported after it.
        dispatch_apply(source.height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](size_t y) {
            try {
                PreviewRows(c, source, processed, y);
            } catch (...) {
                row_failed.store(true);
            }
        });
        if (row_failed.load())
            throw std::runtime_error("a preview row failed");
        const long long elapsed = setup_ms + whole_ms(steady::now() - t0);

        // The shown image of the set the pass used, so that the editor's input
        // and output always have one size.
        std::shared_ptr<qv1::image> shown_now = set.shown;
        {
            std::lock_guard lock(image_mutex);
            shown = shown_now;
            qv1::copy_image(*shown_now, processed);
        }
        queue_task([this, input = current_source, output = shown_now] { PreviewRenderedTask(input, output); });

        if (&set == &full_set && !fast_set.complete()) {
            const std::size_t long_side = fast_preview_long_side(elapsed, full_set.source->width, full_set.source->height);
            if (long_side == 0)
                fast_set = full_set;
            else
                PreparePreviewImages(frame, fast_set, long_side);
        }
        return true;
    }

    // Event 5 of a pass, run by the main loop; the worker waits for it. The
    // answer is the set-up's time in milliseconds, or -1 when the session
    // stopped first (the task is then dropped with the queue).
    long long run_setup_on_main_thread(const std::shared_ptr<qv1::image>& input)
    {
        auto done = std::make_shared<std::atomic<long long>>(-1);
        queue_task([this, input, done] {
            const auto t0 = steady::now();
            host->notify(qv1::event{qv1::event_render_setup, qv1::invalid_id, input});
            done->store(whole_ms(steady::now() - t0));
            wake();
        });
        std::unique_lock lock(wake_mutex);
        wake_condition.wait(lock, [&] { return done->load() >= 0 || stop_requested.load(); });
        return stop_requested.load() ? -1 : done->load();
    }

    void PreviewRenderedTask(const std::shared_ptr<qv1::image>& input, const std::shared_ptr<qv1::image>& output)
    {
        log_line("even render.");
        {
            // The editor copies the output while it is told; no pass may write it meanwhile.
            std::lock_guard lock(image_mutex);
            host->notify(qv1::event{qv1::event_render, qv1::invalid_id, input, output});
        }
        host->notify(qv1::event{qv1::event_render_setdown, qv1::invalid_id});
    }

    std::shared_ptr<qv1::icomponent_v1> component;
    std::shared_ptr<qv1::ihost_v1> host;
    editor_frame frame;

    std::atomic<bool> stop_requested{false};
    std::atomic<bool> render_requested{false};
    std::atomic<bool> full_quality{false};
    std::atomic<bool> requested_while_editing{false};
    std::atomic<bool> failed{false};

    std::mutex wake_mutex;
    std::condition_variable wake_condition;
    std::mutex image_mutex;
    std::mutex tasks_mutex;
    std::deque<std::function<void()>> main_thread_tasks;

    // Worker's own from here on.
    preview_set full_set;
    preview_set fast_set;
    std::shared_ptr<qv1::image> current_source;
    std::shared_ptr<qv1::image> current_processed;
    std::shared_ptr<qv1::image> shown;  // under image_mutex

    std::thread worker;
};

// Whatever way the session ends, the worker is joined, the modal session
// ended and the view and window closed, so the render can go on.
class session_end {
public:
    std::unique_ptr<gui_session> session;
    std::shared_ptr<qv1::iview_v1> view;
    std::shared_ptr<qv1::window> window;

    session_end() = default;
    session_end(const session_end&) = delete;
    session_end& operator=(const session_end&) = delete;
    ~session_end() { end(); }

    void end() noexcept
    {
        if (session)
            session->stop_worker();
        if (window && window->is_modal())
            window->end_modal();
        try {
            if (view)
                view->close();
        } catch (...) {
            log_line("Exception while closing the editor.");
        }
        view.reset();
        // A view that never opened leaves the window to its record.
        if (window)
            window->close();
        window.reset();
        // Tasks still queued go with the session, unrun.
        session.reset();
    }
};

void run_session(const std::shared_ptr<qv1::icomponent_v1>& component, const std::shared_ptr<qv1::ihost_v1>& host,
                 const editor_frame& frame)
{
    const std::string title = component->get_vendor() + " - " + component->get_name();
    void* parent = nullptr;
    if (!host->get_host_window(&parent) || parent == nullptr) {
        log_line("No parent window handle.");
        return;
    }
    main_loop_mark mark;  // outlives the session: ending it may run queued requests
    session_end end;
    end.view = component->create_view();
    if (!end.view) {
        log_line("No view window handle.");
        return;
    }
    const qv1::rect rect = end.view->get_rect();
    log_format("Obtained size: {0}, {1}", rect.width, rect.height);
    end.window = qv1::window_factory::get_instance("qv_icon").create_window(rect, title, parent);
    if (!end.window) {
        log_line("No window created.");
        return;
    }

    end.session = std::make_unique<gui_session>(component, host, frame);
    end.session->start_worker();

    log_line("GUI window: before open.");
    end.view->open(end.window);
    log_line("GUI window: open.");
    if (!end.window->is_modal()) {
        end.window->begin_modal();
        log_line("GUI window: begin modal.");
    }

    gui_session& session = *end.session;
    bool first = true;
    while (end.view && end.view->is_open()) {
        if (session.worker_failed())
            break;  // ends as a close would: what was changed so far goes back to the host
        session.request_pass(*end.view, first);
        first = false;
        session.run_main_thread_tasks();
        component->idle();
        end.view->idle();
    }
    end.end();
}

} // namespace

preview_size preview_size_for(std::size_t width, std::size_t height, std::size_t limit)
{
    preview_size size;
    if (width == 0 || height == 0)
        return size;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (height < width) {
        size.width = std::min(width, limit);
        size.height = static_cast<std::size_t>(static_cast<float>(size.width) / aspect);
    } else {
        size.height = std::min(height, limit);
        size.width = static_cast<std::size_t>(aspect * static_cast<float>(size.height));
    }
    return size;
}

void PreparePreviewImages(const editor_frame& frame, preview_set& set, std::size_t limit)
{
    set = preview_set{};
    if (frame.data == nullptr)
        return;
    qv1::image picture;
    describe_frame(picture, frame);
    const preview_size size = preview_size_for(picture.width, picture.height, limit);
    if (size.width == 0 || size.height == 0)
        return;

    auto source = std::make_shared<qv1::image>();
    source->allocate(size.width, size.height, qv1::image_format_argb_float);
    source->bottom_up = 1;
    qv1::reduce_preview(*source, picture);
    auto processed = std::make_shared<qv1::image>();
    qv1::copy_image(*processed, *source);
    auto shown = std::make_shared<qv1::image>();
    qv1::copy_image(*shown, *source);
    set = preview_set{std::move(source), std::move(processed), std::move(shown)};
}

void PreviewRows(qv1::icomponent_v1& component, const qv1::image& source, qv1::image& processed, std::size_t y)
{
    const auto* in = reinterpret_cast<const qv1::argb_float*>(source.row(y));
    auto* out = reinterpret_cast<qv1::argb_float*>(processed.row(y));
    const int row = static_cast<int>(y);
    const std::size_t width = std::min(source.width, processed.width);
    for (std::size_t x = 0; x < width; ++x)
        component.process_pixel(static_cast<int>(x), row, in[x], out[x]);
}

std::size_t fast_preview_long_side(long long elapsed_ms, std::size_t full_width, std::size_t full_height)
{
    const float w = static_cast<float>(elapsed_ms) / static_cast<float>(fast_pass_ms);
    if (!(w > 1.f))
        return 0;
    const auto target = static_cast<std::size_t>(
        std::max(static_cast<float>(full_width) / w, static_cast<float>(full_height) / w));
    std::size_t long_side = std::max(full_width, full_height);
    while (long_side > target && long_side > 1)
        long_side /= 2;
    if (long_side < target)
        long_side *= 2;
    return long_side;
}

void RunGUILoop(const std::shared_ptr<qv1::icomponent_v1>& component, const std::shared_ptr<qv1::ihost_v1>& host,
                const editor_frame& frame) noexcept
{
    if (!component || !host)
        return;
    // Nothing may leave the block the render runs on the main queue: a failure
    // ends the session as a close would, and the render writes back what was
    // changed until then.
    try {
        run_session(component, host, frame);
    } catch (...) {
        platform::log_current_exception("Exception in editor session");
    }
}

} // namespace tonvane_ofx
