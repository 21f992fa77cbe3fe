/*
 * Turns the analysis of the input image's histogram and seven continuous settings into a colour
 * lookup table, and applies it to pixels through kernels picked once at construction. The host
 * drives it through notify. Initialize resets the table to identity. Render setup analyses the
 * input image while the editor is open, then builds the table or falls back to identity. Render
 * passes histograms and a preview to the open editor. The analysis is stored raw after the base
 * class's part of the state blob, and it is restored only when flag, tag and version match.
 */
#include "tonvane/tonvane.h"

#include <atomic>
#include <cstring>

#include "tonvane/histogram_analysis.h"

namespace qv1 {

namespace {

// Atomic, so the factory can be set and read from different threads without a lock.
std::atomic<tonvane_editor_factory> editor_factory{nullptr};

// A missing parameter reads as false, while float_value returns its fallback instead.
bool bool_value(const std::shared_ptr<cparameter_boolean_v1>& p)
{
    return p && p->get_param_value().value.b;
}

float float_value(const std::shared_ptr<cparameter_continuous_v1>& p, float fallback)
{
    return p ? p->get_param_value().value.f : fallback;
}

} // namespace

void set_tonvane_editor_factory(tonvane_editor_factory factory)
{
    editor_factory.store(factory);
}

tonvane_editor_factory get_tonvane_editor_factory()
{
    return editor_factory.load();
}

tonvane::tonvane()
    : result_lut(lut_entries),
      padded_lut(lut_padded_entries),
      input_histogram(make_initial_histogram_input()),
      kernel(select_lut_kernel()),
      row_kernel(select_lut_row())
{
    // The table stays identity until the first one is built, so pixels pass through unchanged.
    fill_identity();
}

void tonvane::fill_identity()
{
    fill_identity_lut(result_lut.data());
    // The kernels read only the padded copy, so it is rebuilt after every fill of result_lut.
    pad_lut(result_lut.data(), padded_lut.data());
}

tonvane::~tonvane() = default;

bool tonvane::query_interface(const std::string& name, iobject** out)
{
    if (!out)
        return false;
    // static_cast yields the address of that interface's base inside this object, which can differ
    // from this.
    if (make_uid(name) == lut_exporter::ifc_id) {
        *out = static_cast<lut_exporter*>(this);
        return true;
    }
    if (make_uid(name) == lut_renderer::ifc_id) {
        *out = static_cast<lut_renderer*>(this);
        return true;
    }
    return ccomponent_v1::query_interface(name, out);
}

std::shared_ptr<iview_v1> tonvane::create_view()
{
    std::shared_ptr<icomponent_v1> self = shared_from_this();  // bad_weak_ptr when not owned
    const tonvane_editor_factory factory = get_tonvane_editor_factory();
    // With no factory set there is no editor, and view keeps its old value.
    if (!factory)
        return nullptr;
    std::shared_ptr<iview_v1> editor = factory(self);
    // Kept so that render_setup and render can reach the editor.
    view = editor;
    return editor;
}

void tonvane::init_component()
{
    // The parameters get only a weak reference to the component. The last constructor argument of
    // each continuous parameter matches its fallback in current_settings.
    std::weak_ptr<icomponent_v1> self = shared_from_this();
    hi_color = std::make_shared<cparameter_continuous_v1>(self, tonvane_hi_color, 0.0f, 80.0f, 0.5f);
    lo_color = std::make_shared<cparameter_continuous_v1>(self, tonvane_lo_color, 0.0f, 80.0f, 0.5f);
    black_point = std::make_shared<cparameter_continuous_v1>(self, tonvane_black_point, 0.0f, 10.0f, 0.1f);
    white_point = std::make_shared<cparameter_continuous_v1>(self, tonvane_white_point, 0.0f, 10.0f, 0.1f);
    gamma = std::make_shared<cparameter_continuous_v1>(self, tonvane_gamma, 0.1f, 10.0f, 1.0f);
    filmic = std::make_shared<cparameter_continuous_v1>(self, tonvane_filmic, 0.0f, 100.0f, 80.0f);
    saturation = std::make_shared<cparameter_continuous_v1>(self, tonvane_saturation, 0.0f, 200.0f, 100.0f);
    global_bypass = std::make_shared<tonvane_bypass_parameter>(self, tonvane_global_bypass, false);
    histogram_ready = std::make_shared<tonvane_histogram_ready_parameter>(self, tonvane_histogram_ready, false);
    // A second initialize (a new host) replaces the parameters instead of adding nine more.
    parameters.clear();
    parameters.push_back(hi_color);
    parameters.push_back(lo_color);
    parameters.push_back(black_point);
    parameters.push_back(white_point);
    parameters.push_back(gamma);
    parameters.push_back(filmic);
    parameters.push_back(saturation);
    parameters.push_back(global_bypass);
    parameters.push_back(histogram_ready);
}

bool tonvane::is_state_rejected(std::vector<std::uint8_t>&, bool, std::string&)
{
    // Every state is accepted.
    return false;
}

std::size_t tonvane::get_state_size() const
{
    return ccomponent_v1::get_state_size() + tonvane_state_part_size;
}

std::vector<std::uint8_t> tonvane::get_state()
{
    std::vector<std::uint8_t> blob = ccomponent_v1::get_state();
    const std::size_t p = blob.size();
    blob.resize(get_state_size());
    std::uint8_t* part = blob.data() + p;
    // Layout of the appended part: byte 0 is set to 1, bytes 1..4 hold the tag, bytes 5..6 the
    // version, then the raw bytes of input_histogram, all in host byte order.
    // tonvane_state_part_size has to cover 7 + sizeof input_histogram.
    part[0] = 1;
    std::memcpy(part + 1, &tonvane_state_tag, 4);
    std::memcpy(part + 5, &tonvane_state_version, 2);
    std::memcpy(part + 7, &input_histogram, sizeof input_histogram);
    return blob;
}

bool tonvane::set_state(std::vector<std::uint8_t>& state, bool from_host)
{
    const bool r = ccomponent_v1::set_state(state, from_host);
    if (!r)
        return false;
    // A shorter blob, one without this part, is still accepted by the base and keeps the current
    // analysis.
    if (state.size() < get_state_size())
        return r;
    // The component's own parameter count places the part, whatever the blob says.
    const std::size_t o = ccomponent_v1::get_state_size();
    std::uint32_t tag;
    std::uint16_t version;
    std::memcpy(&tag, state.data() + o + 1, 4);
    std::memcpy(&version, state.data() + o + 5, 2);
    // A zero flag, another tag or another version keeps the current analysis, and the base state
    // still counts as restored.
    if (state[o] == 0 || tag != tonvane_state_tag || version != tonvane_state_version)
        return r;
    std::memcpy(&input_histogram, state.data() + o + 7, sizeof input_histogram);
    // A stored valid byte other than 0 or 1 would be an invalid bool.
    std::uint8_t valid;
    std::memcpy(&valid, state.data() + o + 7 + offsetof(histogram_input, valid), 1);
    input_histogram.valid = valid != 0;
    return r;
}

void tonvane::notify(event e)
{
    // All other events are ignored.
    switch (e.type) {
    case event_initialize:
        fill_identity();
        break;
    case event_render_setup:
        render_setup(e);
        break;
    case event_render:
        render(e);
        break;
    default:
        break;
    }
}

tonvane::editor_ref tonvane::open_editor()
{
    editor_ref ref;
    ref.view = view;
    // Returns an empty ref when no editor is open. ref.view holds the view, so ref.editor stays
    // valid for as long as the ref does. ref.editor is null when the view is of another type.
    if (!ref.view || !ref.view->is_open())
        return {};
    ref.editor = dynamic_cast<tonvane_editor*>(ref.view.get());
    return ref;
}

void tonvane::render_setup(const event& e)
{
    // Example: ready set with a valid analysis skips the analysis and builds the table. Ready
    // unset with the editor closed leaves build false, so the table becomes identity.
    const bool ready = bool_value(histogram_ready);
    const bool bypass = bool_value(global_bypass);
    bool build = ready;
    if (!(ready && input_histogram.valid)) {
        std::shared_ptr<iview_v1> v = view;
        // An analysis is made only while the editor is open; otherwise the current one stays.
        if (v && v->is_open()) {
            input_histogram = calculateHistogramForInputImage(e.input_image.lock());
            if (input_histogram.valid) {
                if (histogram_ready)
                    histogram_ready->set_value(true, false);
                if (editor_ref ed = open_editor(); ed.editor)
                    ed.editor->schedule_ui_event(tonvane_editor::eShowHistogramCheck);
                build = true;
            }
            save_state(false);  // the current snapshot now holds the new analysis
        }
    }
    // Bypass overrides a ready analysis and makes the table identity.
    if (bypass || !build)
        fill_identity();
    else
        calculateResultLut();
}

void tonvane::render(const event& e)
{
    editor_ref ed = open_editor();
    // There is nothing to show without an open editor.
    if (!ed.editor)
        return;
    ed.editor->set_input_histogram(input_histogram);
    std::shared_ptr<image> output = e.output_image.lock();
    // The preview is set only when the output image still exists, but the output histogram is
    // computed even for a null pointer.
    if (output)
        ed.editor->set_preview_image(*output);
    ed.editor->set_output_histogram(calculateHistogramForOutputImage(output));
}

void tonvane::process_pixel(int, int, const argb_float& in, argb_float& out)
{
    // Coordinates are ignored; each pixel goes through the padded table alone.
    kernel(padded_lut.data(), in, out);
}

void tonvane::process_row(const argb_float* in, argb_float* out, std::size_t n)
{
    row_kernel(padded_lut.data(), in, out, n);
}

bool tonvane::get_lut(lut_argb_variable* lut)
{
    if (!lut)
        return false;
    // Hands out the unpadded table with edge length lut_edge and an empty name.
    lut->edge_length = lut_edge;
    lut->points = result_lut;
    lut->name.clear();
    return true;
}

void tonvane::invalidate_input_histogram()
{
    // The snapshot is taken while the analysis is still marked valid.
    save_state(true);
    input_histogram.valid = false;
    if (histogram_ready)
        histogram_ready->set_value(false, false);
}

histogram_input tonvane::calculateHistogramForInputImage(std::shared_ptr<image> picture)
{
    return calculate_histogram_for_input_image(picture);
}

histogram_output tonvane::calculateHistogramForOutputImage(std::shared_ptr<image> picture)
{
    return calculate_histogram_for_output_image(picture);
}

void tonvane::calculateHistogramInput(histogram_input& h, const std::vector<argb_float>& colors, float, float)
{
    // The two float arguments are unused; only the bins and the flag change.
    calculate_histogram_of_colors(colors, h.bins);
    h.valid = true;
}

void tonvane::calculateHistogramOutput(histogram_output& h, const std::vector<argb_float>& colors)
{
    calculate_histogram_of_colors(colors, h.bins);
    h.valid = true;
}

lut_settings tonvane::current_settings()
{
    lut_settings s;
    // Percentages become fractions: lo 0.5 gives 0.005, filmic 80 gives 0.8 and saturation 100
    // gives 1.0. Black point, white point and gamma pass unscaled.
    s.lo = float_value(lo_color, 0.5f) / 100.0f;
    s.hi = float_value(hi_color, 0.5f) / 100.0f;
    s.bp = float_value(black_point, 0.1f);
    s.wp = float_value(white_point, 0.1f);
    s.gamma = float_value(gamma, 1.0f);
    s.filmic = float_value(filmic, 80.0f) / 100.0f;
    s.sat = float_value(saturation, 100.0f) / 100.0f;
    return s;
}

void tonvane::calculateResultLut()
{
    // Without a valid analysis, both tables keep their current contents.
    if (!input_histogram.valid)
        return;
    calculate_result_lut(input_histogram, current_settings(), result_lut.data(), padded_lut.data());
}

void tonvane::calculateLowAndHighColors(histogram_input& h, float lo, float hi)
{
    calculate_low_and_high_colors(h, lo, hi);
}

void tonvane::calculateBlackWhitePoints(histogram_input& h, float bp, float wp, float filmic_amount)
{
    calculate_black_white_points(h, bp, wp, filmic_amount);
}

void tonvane::calculateGrayAdjust(histogram_input& h, float filmic_amount)
{
    calculate_gray_adjust(h, filmic_amount);
}

void tonvane::calculateColor(const argb_float& in, argb_float& out, float gamma_value, float saturation_value)
{
    calculate_color(input_histogram, in, out, gamma_value, saturation_value);
}

} // namespace qv1

qv1::icomponent_v1* create_ccomponent()
{
    // Returns an owning raw pointer. init_component and create_view call shared_from_this, which
    // needs the object to be held by a shared_ptr first.
    return new qv1::tonvane();
}
