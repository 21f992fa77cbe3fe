// The dialog command: the effect's options button ("Open GUI") opens the
// component's editor in a window of its own and runs an application-modal
// session until it closes; then the changes go back to the host.

#include "aex_commands.h"
#include "aex_globals.h"
#include "aex_host_interface.h"
#include "aex_sequence_data.h"
#include "platform/dispatch.h"
#include "platform/log.h"
#include "shared/ihost_v1.h"
#include "shared/image.h"
#include "shared/iview_v1.h"
#include "shared/ui/window.h"
#include "tonvane/preview_reduction.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace qv1 {

namespace {

constexpr std::size_t preview_long_side = 1600;

// The host's layer as a picture the reduction can read; the buffer stays the host's.
void describe_layer(image& picture, const PF_LayerDef& layer, std::int32_t format)
{
    picture.data = layer.data;
    picture.width = layer.width > 0 ? static_cast<std::size_t>(layer.width) : 0;
    picture.height = layer.height > 0 ? static_cast<std::size_t>(layer.height) : 0;
    picture.row_bytes = layer.rowbytes > 0 ? static_cast<std::size_t>(layer.rowbytes) : 0;
    picture.format = format;
    picture.bottom_up = 0;
    picture.owns_data = false;
}

// Row a of the preview input through the component into row a of the output.
void preview_pass(icomponent_v1& component, image& input, image& output)
{
    const std::size_t width = std::min(input.width, output.width);
    const std::size_t rows = std::min(input.height, output.height);
    if (!input.data || !output.data || input.format != image_format_argb_float ||
        output.format != image_format_argb_float)
        return;
    dispatch_apply(rows, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t a) {
        const auto* in = reinterpret_cast<const argb_float*>(input.row(a));
        auto* out = reinterpret_cast<argb_float*>(output.row(a));
        for (std::size_t i = 0; i < width; ++i)
            component.process_pixel(static_cast<int>(i), static_cast<int>(a), in[i], out[i]);
    });
}

// The editor's view and window for one command. Whatever way the command
// ends, the session is ended and the window closed: a host that gets an error
// back must not be left with a modal window it cannot reach.
class editor_session {
public:
    std::shared_ptr<iview_v1> view;
    std::shared_ptr<window> native;

    ~editor_session() { end(); }

    void end() noexcept
    {
        if (native && native->is_modal())
            native->end_modal();
        try {
            if (view)
                view->close();
        } catch (...) {
        }
        // A view that never opened leaves the window to its record.
        if (native)
            native->close();
    }
};

// Marks the instance's host object as in the editor session for the
// command's lifetime. Changed under gRenderMutex, so that a host render's
// set-up that began before is through before the view opens, and none takes
// the host's values in again before the session's are written back.
class session_mark {
public:
    explicit session_mark(std::shared_ptr<aex_host_interface> h) : host(std::move(h)) { set(true); }
    ~session_mark() { set(false); }
    session_mark(const session_mark&) = delete;
    session_mark& operator=(const session_mark&) = delete;

private:
    void set(bool open)
    {
        if (!host)
            return;
        std::lock_guard lock(gRenderMutex);
        host->set_session_open(open);
    }
    std::shared_ptr<aex_host_interface> host;
};

// The component's host object, told about one preview pass. The lookup table
// is rebuilt on event 5 and read by every pixel, so the pass is serialised
// with the host's renders of the same component.
void render_preview(icomponent_v1& component, ihost_v1& host, const std::shared_ptr<image>& input,
                    const std::shared_ptr<image>& output)
{
    {
        std::lock_guard lock(gRenderMutex);
        host.notify(event{event_render_setup, invalid_id, input});
        preview_pass(component, *input, *output);
        host.notify(event{event_render, invalid_id, input, output});
    }
    host.notify(event{event_render_setdown, invalid_id});
}

// The changes of the session reach the host: the written parameters and the
// flattened state. A suite missing for the write-back still lets the state
// be flattened before its error is returned.
void write_back(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[])
{
    std::exception_ptr pending;
    try {
        SynchronizeHostParameters(in_data, params);
    } catch (...) {
        pending = std::current_exception();
    }
    SequenceFlatten(in_data, out_data);
    if (pending)
        std::rethrow_exception(pending);
}

// One step of the session's loop. A step that throws is logged (once per
// session: a failing preview would fail again at every pass) and the editor
// stays open, so the user keeps the session's work and can close it.
template <class Step>
bool session_step(bool& reported, Step&& step)
{
    try {
        step();
        return true;
    } catch (...) {
        if (!reported)
            platform::log_current_exception("Exception in the editor session");
        reported = true;
        return false;
    }
}

// Passes in a row in which a step failed before the session gives up, so an
// editor that can no longer run one step is not left open for ever.
constexpr int failing_passes_limit = 1000;

// Opens the component's editor and runs its modal session until it closes.
void run_editor(icomponent_v1& component, scoped_globals& globals, editor_session& session)
{
    const std::string title = component.get_vendor() + " - " + component.get_name();
    session.view = component.create_view();
    if (!session.view)
        platform::system_log("Cannot create GUI view.");

    if (session.view) {
        record_host_window();
        void* parent = gHostWindow.load();
        if (!parent)
            platform::system_log("No host window: the GUI window opens without a parent.");
        session.native = window_factory::get_instance("qv_icon").create_window(session.view->get_rect(), title, parent);
        if (!session.native)
            platform::system_log("Cannot create GUI window.");
        else if (session.view->open(session.native))
            session.native->begin_modal();
    }
    if (!session.view || !session.view->is_open())
        return;

    // The first pass renders a preview at once.
    if (std::shared_ptr<ihost_v1> current = component.get_host())
        current->schedule_render();
    // The frames as the host gave them at the command; not refreshed while the editor is open.
    const PF_LayerDef& input_layer = *globals.getInputLayer();
    const PF_LayerDef& output_layer = *globals.getOutputLayer();
    auto input = std::make_shared<image>();
    auto output = std::make_shared<image>();
    {
        image source;
        describe_layer(source, input_layer, globals.getInputFormat());
        PreparePreviewImage(*input, source);
        describe_layer(source, output_layer, globals.getInputFormat());
        PreparePreviewImage(*output, source);
    }
    bool reported = false;
    int failing = 0;
    while (session.view && session.view->is_open()) {
        bool ok = session_step(reported, [&] {
            std::shared_ptr<ihost_v1> current = component.get_host();
            if (current && current->component_is_dirty())
                render_preview(component, *current, input, output);
        });
        ok &= session_step(reported, [&] { component.idle(); });
        ok &= session_step(reported, [&] { session.view->idle(); });
        failing = ok ? 0 : failing + 1;
        if (failing >= failing_passes_limit) {
            platform::system_log("The editor session ends: its steps keep failing.");
            return;
        }
    }
}

} // namespace

void PreparePreviewImage(image& destination, const image& source)
{
    if (destination.owns_data && destination.format >= image_format_argb8 &&
        destination.format <= image_format_rgba_float)
        destination.release();
    std::size_t width = 0;
    std::size_t height = 0;
    // A layer the host could not give (no pixels, no size) gives an empty preview.
    if (source.data && source.width > 0 && source.height > 0) {
        const float ratio = static_cast<float>(source.width) / static_cast<float>(source.height);
        if (source.width > source.height) {
            width = std::min(source.width, preview_long_side);
            height = static_cast<std::size_t>(static_cast<float>(width) / ratio);
        } else {
            height = std::min(source.height, preview_long_side);
            width = static_cast<std::size_t>(ratio * static_cast<float>(height));
        }
    }
    destination.allocate(width, height, image_format_argb_float);
    destination.bottom_up = source.bottom_up;
    if (width > 0 && height > 0)
        reduce_preview(destination, source);
}

PF_Err DoDialog(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[])
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    aex_instance instance;
    if (PF_Err err = find_instance(suites, in_data, instance))
        return err;
    icomponent_v1& component = *instance.component;
    auto host = std::dynamic_pointer_cast<aex_host_interface>(component.get_host());
    scoped_globals globals(in_data, host.get());
    // Outlives the session and the write-back below.
    session_mark mark(host);

    // Declared after the globals, so the window is gone before the frames are returned.
    editor_session session;
    // Whatever throws while the editor opens or runs, the session's work
    // still reaches the host below; the failure is returned after that.
    std::exception_ptr failure;
    try {
        run_editor(component, globals, session);
    } catch (...) {
        platform::log_current_exception("Exception in the editor session");
        failure = std::current_exception();
    }
    session.end();

    write_back(in_data, out_data, params);
    instance.handle->unlock();
    if (failure)
        std::rethrow_exception(failure);
    return PF_Err_NONE;
}

} // namespace qv1
