/*
 * Supplies the component that the in-process adapter builds for editor tests, with one shared
 * settings object that tests fill before a command and read after it. The view counts its idles,
 * runs the test's script with each count and closes itself at idle_limit. The component declares
 * its three parameters in the order of the index enum, records every render set-up, render and
 * set-down event with copies of its pictures, and maps pixels through transformed.
 */
#include "editor_component.h"

#include <stdexcept>

#include "aex_commands.h"
#include "aex_globals.h"
#include "shared/image.h"

#include <cstring>
#include <future>

namespace editor_test {

// events is cleared under its mutex because notify pushes to it during render passes; the other
// fields are reset without a lock.
void settings::reset()
{
    make_view = true;
    throw_in_create_view = false;
    script = nullptr;
    last_view.reset();
    std::lock_guard lock(events_mutex);
    events.clear();
}

settings& current()
{
    static settings s;
    return s;
}

// Alpha 1, red 0.2, green 0.8, blue 0.4 becomes 1, 0.8, 0.4, 0.4.
qv1::argb_float transformed(const qv1::argb_float& in)
{
    return qv1::argb_float{in.alpha, 1.0f - in.red, in.green * 0.5f, in.blue};
}

// The count rises before the script runs, so its first call gets 1; the script runs only while the
// owning component is still alive.
bool view::idle()
{
    ++idles;
    auto owner = std::dynamic_pointer_cast<editor_test::component>(component.lock());
    if (owner && current().script)
        current().script(*owner, *this, idles);
    if (idles >= idle_limit)
        close();
    return qv1::cview_v1::idle();
}

void component::init_component()
{
    std::weak_ptr<qv1::icomponent_v1> self = shared_from_this();
    // Each parameter holds only a weak pointer back to the component; Amount spans 0 to 100 from
    // 50, Mode 0 to 3 from 1.
    amount_p = std::make_shared<qv1::cparameter_continuous_v1>(self, "Amount", 0.0f, 100.0f, 50.0f);
    flag_p = std::make_shared<qv1::cparameter_boolean_v1>(self, "Flag", false);
    mode_p = std::make_shared<qv1::cparameter_integral_v1>(self, "Mode", 0, 3, 1);
    parameters = {amount_p, flag_p, mode_p};
}

std::shared_ptr<qv1::iview_v1> component::create_view()
{
    if (!current().make_view)
        return nullptr;
    if (current().throw_in_create_view)
        throw std::runtime_error("no editor");
    auto made = std::make_shared<editor_test::view>(weak_from_this());
    view = made;
    current().last_view = made;
    return made;
}

namespace {

// A gone image leaves the outputs at their defaults; sizes and format are recorded for any format,
// pixels only for argb_float with data.
void copy_pixels(const std::weak_ptr<qv1::image>& reference, std::size_t& width, std::size_t& height,
                 std::int32_t* format, std::vector<qv1::argb_float>& pixels)
{
    auto picture = reference.lock();
    if (!picture)
        return;
    width = picture->width;
    height = picture->height;
    if (format)
        *format = picture->format;
    if (picture->format != qv1::image_format_argb_float || !picture->data)
        return;
    for (std::size_t y = 0; y < picture->height; ++y) {
        const auto* row = reinterpret_cast<const qv1::argb_float*>(picture->row(y));
        pixels.insert(pixels.end(), row, row + picture->width);
    }
}

} // namespace

void component::notify(qv1::event e)
{
    if (e.type != qv1::event_render_setup && e.type != qv1::event_render && e.type != qv1::event_render_setdown)
        return;
    // idles_before is -1 when no view has been made yet.
    pass_event seen{e.type, current().last_view ? current().last_view->idles : -1};
    // Asked from another thread: the mutex is not recursive.
    seen.render_lock_held = std::async(std::launch::async, [] {
                                if (!qv1::gRenderMutex.try_lock())
                                    return true;
                                qv1::gRenderMutex.unlock();
                                return false;
                            }).get();
    // The copies are made before events_mutex is taken, so that lock covers only the push.
    copy_pixels(e.input_image, seen.input_width, seen.input_height, &seen.input_format, seen.input_pixels);
    copy_pixels(e.output_image, seen.output_width, seen.output_height, nullptr, seen.output_pixels);
    std::lock_guard lock(current().events_mutex);
    current().events.push_back(std::move(seen));
}

void component::process_pixel(int, int, const qv1::argb_float& in, qv1::argb_float& out)
{
    out = transformed(in);
}

} // namespace editor_test

// The in-process adapter makes this component where the plug-in makes the effect.
std::shared_ptr<qv1::icomponent_v1> qv1::make_effect_component()
{
    return std::make_shared<editor_test::component>();
}
