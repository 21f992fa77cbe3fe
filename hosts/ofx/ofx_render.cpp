// The render action, its rows, and the parameter synchronisation in both
// directions.

#include "ofx_adapter.h"
#include "ofx_editor_session.h"
#include "ofx_host_interface.h"
#include "ofx_pixels.h"
#include "ofx_rows.h"

#include "platform/dispatch.h"
#include "shared/cparameter_boolean_v1.h"
#include "shared/cparameter_color_v1.h"
#include "shared/cparameter_continuous_v1.h"
#include "shared/cparameter_integral_v1.h"
#include "shared/image.h"
#include "tonvane/lut_renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace tonvane_ofx {

namespace {

// ---- host images -------------------------------------------------------------

struct image_view {
    int depth = 0;  // 8, 16 or 32 bits per channel; 0 unknown
    OfxRectI bounds{0, 0, 0, 0};
    unsigned char* data = nullptr;
    std::ptrdiff_t row_bytes = 0;
};

int depth_code(const char* depth)
{
    if (depth == nullptr)
        return 0;
    if (std::strcmp(depth, kOfxBitDepthByte) == 0)
        return 8;
    if (std::strcmp(depth, kOfxBitDepthShort) == 0)
        return 16;
    if (std::strcmp(depth, kOfxBitDepthFloat) == 0)
        return 32;
    return 0;
}

// A property the render cannot do without: unreadable, there is no image.
void require(OfxStatus status, const char* property)
{
    if (status != kOfxStatOK) {
        log_format("Cannot read image property {0}: {1}", property, status);
        throw NoImageEx{status};
    }
}

// A property the render can do without, unless the host ran out of memory
// answering: that it must hear, to purge and call again.
bool readable(OfxStatus status, const char* property)
{
    if (status == kOfxStatErrMemory)
        require(status, property);
    return status == kOfxStatOK;
}

image_view read_image(OfxPropertySetHandle image)
{
    const auto* ps = gHostSuites->property;
    image_view view;
    char* depth = nullptr;
    if (readable(ps->propGetString(image, kOfxImageEffectPropPixelDepth, 0, &depth), kOfxImageEffectPropPixelDepth))
        view.depth = depth_code(depth);
    int bounds[4] = {0, 0, 0, 0};
    require(ps->propGetIntN(image, kOfxImagePropBounds, 4, bounds), kOfxImagePropBounds);
    view.bounds = {bounds[0], bounds[1], bounds[2], bounds[3]};
    void* data = nullptr;
    require(ps->propGetPointer(image, kOfxImagePropData, 0, &data), kOfxImagePropData);
    view.data = static_cast<unsigned char*>(data);

    char* components = nullptr;
    if (readable(ps->propGetString(image, kOfxImageEffectPropComponents, 0, &components),
                 kOfxImageEffectPropComponents) &&
        components &&
        std::strcmp(components, kOfxImageComponentRGBA) != 0) {
        log_format("Unsupported image components: {0}", components);
        throw NoImageEx{};
    }
    // Bounds wider or taller than an int reaches cannot be addressed by pixel
    // coordinates; no host has such images.
    const std::int64_t bounds_width = std::int64_t{view.bounds.x2} - view.bounds.x1;
    const std::int64_t bounds_height = std::int64_t{view.bounds.y2} - view.bounds.y1;
    if (bounds_width > std::numeric_limits<int>::max() || bounds_height > std::numeric_limits<int>::max()) {
        log_format("Bad image bounds: {0} {1} {2} {3}", bounds[0], bounds[1], bounds[2], bounds[3]);
        throw NoImageEx{};
    }
    // Rows may be padded or run downwards; the host's row distance is the truth.
    const std::ptrdiff_t width = std::max<std::ptrdiff_t>(0, bounds_width);
    const std::ptrdiff_t packed = width * (view.depth / 2);
    int row_bytes = 0;
    if (readable(ps->propGetInt(image, kOfxImagePropRowBytes, 0, &row_bytes), kOfxImagePropRowBytes) &&
        row_bytes != 0)
        view.row_bytes = row_bytes;
    else
        view.row_bytes = packed;
    if (view.depth != 0 && std::abs(view.row_bytes) < packed) {
        log_format("Bad image row bytes: {0}", row_bytes);
        throw NoImageEx{};
    }
    return view;
}

// Releases a fetched image whichever way the render leaves.
class held_image {
public:
    held_image() = default;
    held_image(const held_image&) = delete;
    held_image& operator=(const held_image&) = delete;
    ~held_image() { release(); }
    // The clip's image at `time`; a refusal, or none handed out, ends the
    // render with the host's answer.
    void fetch(OfxImageClipHandle clip, OfxTime time)
    {
        if (const OfxStatus status =
                handed_out(gHostSuites->image_effect->clipGetImage(clip, time, nullptr, &handle), handle);
            status != kOfxStatOK)
            throw NoImageEx{status};
    }
    OfxPropertySetHandle get() const { return handle; }
    void release()
    {
        if (handle)
            gHostSuites->image_effect->clipReleaseImage(handle);
        handle = nullptr;
    }

private:
    OfxPropertySetHandle handle = nullptr;
};

// The instance's clip of that name; without it there is no image.
OfxImageClipHandle clip_handle(OfxImageEffectHandle instance, const char* name)
{
    OfxImageClipHandle clip = nullptr;
    if (const OfxStatus status =
            handed_out(gHostSuites->image_effect->clipGetHandle(instance, name, &clip, nullptr), clip);
        status != kOfxStatOK)
        throw NoImageEx{status};
    return clip;
}

// ---- rows -------------------------------------------------------------------

struct row_job {
    qv1::icomponent_v1* component;
    OfxRectI window;
    image_view source;
    image_view output;
    // With the effect's table, the whole row in one fused loop; else process_pixel per pixel.
    const qv1::argb_float* padded = nullptr;
    fused_row_fn fused = nullptr;
};

template <class S, class D>
void render_row(const row_job& job, int y)
{
    const image_view& s = job.source;
    const image_view& d = job.output;
    if (y < s.bounds.y1 || y >= s.bounds.y2 || y < d.bounds.y1 || y >= d.bounds.y2)
        return;
    const int x1 = std::max({job.window.x1, s.bounds.x1, d.bounds.x1});
    const int x2 = std::min({job.window.x2, s.bounds.x2, d.bounds.x2});
    if (x1 >= x2)
        return;
    const S* in = reinterpret_cast<const S*>(s.data + static_cast<std::ptrdiff_t>(y - s.bounds.y1) * s.row_bytes) +
                  static_cast<std::ptrdiff_t>(x1 - s.bounds.x1) * 4;
    D* out = reinterpret_cast<D*>(d.data + static_cast<std::ptrdiff_t>(y - d.bounds.y1) * d.row_bytes) +
             static_cast<std::ptrdiff_t>(x1 - d.bounds.x1) * 4;
    if (job.fused) {
        job.fused(job.padded, in, out, x2 - x1);
        return;
    }
    qv1::icomponent_v1& component = *job.component;
    for (int x = x1; x < x2; ++x, in += 4, out += 4) {
        qv1::argb_float pin;
        load_pixel(in, pin);
        qv1::argb_float pout;
        component.process_pixel(x, y, pin, pout);
        store_pixel(pout, out);
    }
}

using row_function = void (*)(const row_job&, int);

template <class S>
row_function pick_output(int depth)
{
    switch (depth) {
    case 8: return render_row<S, std::uint8_t>;
    case 16: return render_row<S, std::uint16_t>;
    case 32: return render_row<S, float>;
    default: return nullptr;
    }
}

row_function pick_row_function(int source_depth, int output_depth)
{
    switch (source_depth) {
    case 8: return pick_output<std::uint8_t>(output_depth);
    case 16: return pick_output<std::uint16_t>(output_depth);
    case 32: return pick_output<float>(output_depth);
    default: return nullptr;
    }
}

// The job with the fused row of its depths when the component offers its
// table; components that do not are called per pixel.
row_job with_fused_rows(const row_job& job)
{
    row_job fused = job;
    fused.padded = job.component ? qv1::find_padded_lut(*job.component) : nullptr;
    fused.fused = fused.padded ? pick_fused_row(job.source.depth, job.output.depth) : nullptr;
    return fused;
}

// Render has refused images without pixels before it gets here.
void RenderRows(const row_job& unfused, row_function row, int height)
{
    const row_job job = with_fused_rows(unfused);
    std::atomic<bool> failed{false};
    // Nothing may be thrown across dispatch_apply: a failed row is reported after it.
    dispatch_apply(static_cast<size_t>(height), dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                   [&](size_t r) {
                       try {
                           row(job, job.window.y1 + static_cast<int>(r));
                       } catch (...) {
                           failed.store(true);
                       }
                   });
    if (failed.load())
        throw std::runtime_error("a render row failed");
}

// ---- the editor request ------------------------------------------------------

// A packed float copy of a 16-bit host image, rows bottom first.
std::vector<float> widen_to_float(const image_view& image)
{
    if (image.data == nullptr)
        return {};
    const int width = std::max(0, image.bounds.x2 - image.bounds.x1);
    const int height = std::max(0, image.bounds.y2 - image.bounds.y1);
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4);
    for (int r = 0; r < height; ++r) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(image.data + static_cast<std::ptrdiff_t>(r) * image.row_bytes);
        float* out = &pixels[static_cast<size_t>(r) * width * 4];
        for (int i = 0; i < width * 4; ++i)
            out[i] = load(in[i]);
    }
    return pixels;
}

void EditorRequest(OfxImageEffectHandle instance, const std::shared_ptr<qv1::icomponent_v1>& component,
                   OfxPropertySetHandle source_image, double time)
{
    std::shared_ptr<qv1::ihost_v1> host = component ? component->get_host() : nullptr;
    if (host) {
        image_view source;
        try {
            source = read_image(source_image);
        } catch (const NoImageEx&) {
            source.depth = 0;  // not an image the editor can show
        }
        editor_frame frame;
        frame.data = source.data;
        frame.bounds = source.bounds;
        frame.row_bytes = source.row_bytes;
        std::vector<float> widened;  // lives until the session is over
        switch (source.depth) {
        case 8: frame.format = qv1::image_format_rgba8; break;
        case 16:
            // OpenFX shorts run to 65535, the framework's 16-bit formats to
            // 32767: the editor gets float, so no reader has to know.
            widened = widen_to_float(source);
            frame.data = widened.data();
            frame.row_bytes = static_cast<std::ptrdiff_t>(source.bounds.x2 - source.bounds.x1) * 16;
            frame.format = qv1::image_format_rgba_float;
            break;
        case 32: frame.format = qv1::image_format_rgba_float; break;
        default: break;
        }
        if (frame.format < 0 || frame.data == nullptr) {
            log_line("Unsupported source image type!");
        } else {
            // On the main thread, or in a host without a main loop of ours, the
            // platform runs the block inline instead of waiting for itself.
            // RunGUILoop lets nothing out, so nothing crosses dispatch_sync.
            dispatch_sync(dispatch_get_main_queue(), [&] { RunGUILoop(component, host, frame); });
        }
    }
    SetDirtyParamsToHost(instance, component, time);
    StoreStateInHost(instance, component);
}

} // namespace

// ---- parameter synchronisation -------------------------------------------------

void SetAllParamsToComponent(OfxImageEffectHandle instance, const std::shared_ptr<qv1::icomponent_v1>& component,
                             double time)
{
    const auto* pm = gHostSuites->parameter;
    OfxParamSetHandle params = nullptr;
    if (gHostSuites->image_effect->getParamSet(instance, &params) != kOfxStatOK || !params)
        return;
    const bool now = std::isnan(time);
    const int count = component->get_parameter_count();
    for (int i = 0; i < count; ++i) {
        auto parameter = component->get_parameter(i);
        if (!parameter)
            continue;
        OfxParamHandle handle = nullptr;
        if (pm->paramGetHandle(params, parameter->get_name().c_str(), &handle, nullptr) != kOfxStatOK || !handle)
            continue;
        // Out-arguments start at the component's value: a host that answers
        // without writing them changes nothing.
        const auto get = [&](auto*... out) {
            return now ? pm->paramGetValue(handle, out...) : pm->paramGetValueAtTime(handle, time, out...);
        };
        switch (parameter->get_type()) {
        case qv1::param_type_continuous: {
            auto p = std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(parameter);
            if (!p)
                break;
            double v = p->get_value();
            if (get(&v) == kOfxStatOK)
                p->set_value(static_cast<float>(v), true);
            break;
        }
        case qv1::param_type_integral: {
            auto p = std::dynamic_pointer_cast<qv1::cparameter_integral_v1>(parameter);
            if (!p)
                break;
            int v = p->get_value();
            if (get(&v) == kOfxStatOK)
                p->set_value(v, true);
            break;
        }
        case qv1::param_type_boolean: {
            auto p = std::dynamic_pointer_cast<qv1::cparameter_boolean_v1>(parameter);
            if (!p)
                break;
            int v = p->get_value() ? 1 : 0;
            if (get(&v) == kOfxStatOK)
                p->set_value(v != 0, true);
            break;
        }
        case qv1::param_type_color: {
            auto p = std::dynamic_pointer_cast<qv1::cparameter_color_v1>(parameter);
            if (!p)
                break;
            const qv1::param_argb c = p->get_value();
            double r = c.red, g = c.green, b = c.blue, a = c.alpha;
            if (get(&r, &g, &b, &a) == kOfxStatOK)
                p->set_value(qv1::param_argb{static_cast<float>(a), static_cast<float>(r), static_cast<float>(g),
                                             static_cast<float>(b)},
                             true);
            break;
        }
        default:
            break;
        }
    }
    SetDirtyParamsToHost(instance, component, NAN);
}

void SetDirtyParamsToHost(OfxImageEffectHandle instance, const std::shared_ptr<qv1::icomponent_v1>& component,
                          double time)
{
    const auto* pm = gHostSuites->parameter;
    OfxParamSetHandle params = nullptr;
    if (gHostSuites->image_effect->getParamSet(instance, &params) != kOfxStatOK || !params)
        return;
    auto host = std::dynamic_pointer_cast<qv1::ofx_host_interface>(component->get_host());
    if (!host)
        return;
    for (std::int32_t index = host->pop_dirty_param(); index != -1; index = host->pop_dirty_param()) {
        auto parameter = component->get_parameter(index);
        if (!parameter)
            continue;
        OfxParamHandle handle = nullptr;
        if (pm->paramGetHandle(params, parameter->get_name().c_str(), &handle, nullptr) != kOfxStatOK || !handle)
            continue;
        unsigned keys = 0;
        if (pm->paramGetNumKeys(handle, &keys) != kOfxStatOK)
            keys = 0;
        const bool at_time = !std::isnan(time) && keys != 0;
        if (at_time)
            log_line("Setting keypoint, because parameter has keypoints activated!");
        const auto set = [&](auto... value) {
            at_time ? pm->paramSetValueAtTime(handle, time, value...) : pm->paramSetValue(handle, value...);
        };
        const qv1::param_value v = parameter->get_param_value();
        switch (parameter->get_type()) {
        case qv1::param_type_continuous: set(static_cast<double>(v.value.f)); break;
        case qv1::param_type_integral: set(static_cast<int>(v.value.i)); break;
        case qv1::param_type_boolean: set(v.value.b ? 1 : 0); break;
        case qv1::param_type_color: {
            const qv1::param_argb& c = v.value.argb;
            set(static_cast<double>(c.red), static_cast<double>(c.green), static_cast<double>(c.blue),
                static_cast<double>(c.alpha));
            break;
        }
        default:
            break;
        }
    }
}

// ---- render --------------------------------------------------------------------

OfxStatus Render(OfxImageEffectHandle instance, OfxPropertySetHandle in_args)
{
    const auto* ie = gHostSuites->image_effect;
    const auto* ps = gHostSuites->property;
    instance_entry entry;
    if (!gInstances.find(instance, entry)) {
        // Never created, or destroyed: the handle holds no token.
        log_line("Component not found! Token was 0");
        return kOfxStatFailed;
    }
    if (!entry.component)
        return kOfxStatFailed;
    const std::shared_ptr<qv1::icomponent_v1>& component = entry.component;
    std::lock_guard render_lock(entry.data->render_mutex);

    // Which frame and where: without them any answer would be for another frame.
    double time = 0;
    int window[4] = {0, 0, 0, 0};
    OfxStatus status = in_args ? ps->propGetDouble(in_args, kOfxPropTime, 0, &time) : kOfxStatErrBadHandle;
    if (status == kOfxStatOK)
        status = ps->propGetIntN(in_args, kOfxImageEffectPropRenderWindow, 4, window);
    if (status != kOfxStatOK) {
        log_format("Cannot read the render arguments: {0}", status);
        return status;
    }
    SetAllParamsToComponent(instance, component, time);

    held_image output_image;
    held_image source_image;
    try {
        output_image.fetch(clip_handle(instance, kOfxImageEffectOutputClipName), time);
        source_image.fetch(clip_handle(instance, kOfxImageEffectSimpleSourceClipName), time);

        if (entry.data->open_gui_requested.exchange(false))
            EditorRequest(instance, component, source_image.get(), time);

        const OfxRectI win{window[0], window[1], window[2], window[3]};
        // In 64 bits: a window from the int limits spans more than an int holds.
        const std::int64_t width = std::int64_t{win.x2} - win.x1;
        const std::int64_t height = std::int64_t{win.y2} - win.y1;
        if (width <= 0 || height <= 0)
            throw NoImageEx{};
        if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max()) {
            log_format("Bad render window: {0} {1} {2} {3}", win.x1, win.y1, win.x2, win.y2);
            throw NoImageEx{};
        }
        const image_view source = read_image(source_image.get());
        const image_view output = read_image(output_image.get());
        if (source.data == nullptr || output.data == nullptr) {
            // Nothing to read or write: a frame left as it was is no render.
            log_line("Image without pixel data.");
            throw NoImageEx{};
        }
        const row_function row = pick_row_function(source.depth, output.depth);
        if (row == nullptr) {
            // Half floats and unknown depths: nothing to render them with.
            log_line("Unsupported image depth.");
            throw NoImageEx{};
        }
        // Only rows inside both images are visited: outside them no pixel is
        // written, and a huge window must not cost a row call per row.
        OfxRectI rows = win;
        rows.y1 = std::max({win.y1, source.bounds.y1, output.bounds.y1});
        rows.y2 = std::max(rows.y1, std::min({win.y2, source.bounds.y2, output.bounds.y2}));
        const row_job job{component.get(), rows, source, output};

        log_line("Notify event_render_setup");
        component->notify(qv1::event{qv1::event_render_setup, qv1::invalid_id});
        const std::uint32_t code = 1u | ((static_cast<std::uint32_t>(width) % 32768u) << 1) |
                                   (static_cast<std::uint32_t>(height) << 16);
        log_format("OFX Render {0} {1} {2} ", width, height, code);
        RenderRows(job, row, rows.y2 - rows.y1);
        log_line("Notify event_render");
        component->notify(qv1::event{qv1::event_render, qv1::invalid_id});
        log_line("Notify event_render_setdown");
        component->notify(qv1::event{qv1::event_render_setdown, qv1::invalid_id});
        source_image.release();
        output_image.release();
        return kOfxStatOK;
    } catch (const NoImageEx& e) {
        return ie->abort(instance) != 0 ? kOfxStatOK : e.status;
    } catch (const std::bad_alloc& e) {
        log_format("Exception: {0}", e.what());
        return kOfxStatErrMemory;
    } catch (const std::exception& e) {
        // The frame is not whole: the host must not take it for a rendered one.
        log_format("Exception: {0}", e.what());
        return kOfxStatFailed;
    }
}

} // namespace tonvane_ofx
