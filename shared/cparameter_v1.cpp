/*
 * Implements the base parameter: a typed value record with bounds, a default and the previous
 * value, plus kind-wise comparison and validity helpers that the typed parameters share.
 * set_param_value is the single path for changes. It checks the kind, clamps, refuses when
 * disabled or invalid, moves current into previous, notifies the host object and, on a real
 * change, hands the parameter to the component's view. reset_to_default and the string conversions
 * build on the same record and helpers. The host reference is captured once, at construction.
 */
#include "shared/cparameter_v1.h"

#include <cctype>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "shared/iview_v1.h"

namespace qv1 {

namespace {

bool in_unit_range(float c)
{
    return c >= 0.0f && c <= 1.0f;  // NaN fails
}

// Truncates, so 0.5 gives 127 (127.5 cut down) and 1.0 gives 255; the only caller passes
// components already checked to lie in [0, 1].
int color_byte(float c)
{
    return static_cast<int>(c * 255.0f);
}

} // namespace

void cparameter_v1::clamp_into_bounds(param_value& v)
{
    // Boolean and colour records have no bounds here and pass through unchanged.
    if (v.type == param_type_continuous)
        v.value.f = clamped(v.value.f, v.min.f, v.max.f);
    else if (v.type == param_type_integral)
        v.value.i = clamped(v.value.i, v.min.i, v.max.i);
}

bool param_data_equal(param_type type, const param_data& a, const param_data& b)
{
    switch (type) {
    case param_type_continuous:
        return a.f == b.f;
    case param_type_integral:
        return a.i == b.i;
    case param_type_boolean:
        // Any nonzero byte counts as true, so stored bytes 1 and 2 compare equal.
        return (a.bytes[0] != 0) == (b.bytes[0] != 0);
    case param_type_color:
        return a.argb.alpha == b.argb.alpha && a.argb.red == b.argb.red && a.argb.green == b.argb.green &&
               a.argb.blue == b.argb.blue;
    default:
        return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
    }
}

bool param_value_is_valid(const param_value& v)
{
    switch (v.type) {
    case param_type_continuous:
        // Every comparison with NaN is false, so a NaN value is never valid.
        return v.min.f <= v.value.f && v.value.f <= v.max.f;
    case param_type_integral:
        return v.min.i <= v.value.i && v.value.i <= v.max.i;
    case param_type_boolean:
        return true;
    case param_type_color:
        return in_unit_range(v.value.argb.alpha) && in_unit_range(v.value.argb.red) &&
               in_unit_range(v.value.argb.green) && in_unit_range(v.value.argb.blue);
    default:
        return false;
    }
}

cparameter_v1::cparameter_v1(std::weak_ptr<icomponent_v1> owner, std::string parameter_name, param_type type)
    : component(std::move(owner))
    , current(make_empty_param_value())
    , previous(make_empty_param_value())
    , name(std::move(parameter_name))
    , id(make_uid(name))
{
    // An expired component, or one with no host yet, leaves host empty, and every later notify is
    // skipped.
    if (auto c = component.lock())
        host = c->get_host();
    // Only the kind is recorded; the rest of current stays as make_empty_param_value left it.
    current.type = type;
}

bool cparameter_v1::query_interface(const std::string& interface_name, iobject** out)
{
    return answer_query(interface_name, ifc_id, this, out);
}

std::string cparameter_v1::get_name() const
{
    return name;
}

uid cparameter_v1::get_uid() const
{
    return id;
}

param_type cparameter_v1::get_type() const
{
    return current.type;
}

void cparameter_v1::set_enabled(bool flag)
{
    // Setting the same state again raises no event.
    if (flag == enabled)
        return;
    enabled = flag;
    if (auto h = host.lock())
        h->notify(event{event_parameter_enabled_changed, id});
}

bool cparameter_v1::get_enabled()
{
    return enabled;
}

param_value cparameter_v1::get_param_value()
{
    return current;
}

void cparameter_v1::set_param_value(param_value record, bool from_host)
{
    // A record of another kind is dropped silently.
    if (record.type != current.type)
        return;
    // Clamping comes before validation, so an out-of-range number is stored at the nearest bound
    // rather than refused: 12 in [0, 10] becomes 10.
    clamp_into_bounds(record);
    // A disabled parameter keeps its value and raises nothing.
    if (!enabled)
        return;
    // What can still fail here is a NaN float, an inverted range (clamping yields max, which then
    // lies below min) or a colour component outside [0, 1].
    if (!param_value_is_valid(record))
        return;
    // A stored bool byte other than 0 or 1 is not a bool; keep it one.
    if (record.type == param_type_boolean)
        record.value.bytes[0] = record.value.bytes[0] != 0 ? 1 : 0;

    // previous is overwritten on every accepted set, even a repeat of the same value, so is_dirty
    // compares only against the last set.
    previous = current;
    current = record;
    // Only a value away from the default clears is_reset; nothing in this method sets it back.
    if (!param_data_equal(current.type, current.value, current.default_value))
        is_reset = false;

    // The host hears of every accepted set, whether or not the value changed.
    if (auto h = host.lock())
        h->notify(event{from_host ? event_parameter_changed_by_host : event_parameter_changed, id});

    // The view is touched only when the value differs from the one before.
    if (!is_dirty())
        return;
    auto c = component.lock();
    if (!c)
        return;
    auto view = c->get_view();
    // A parameter no shared pointer owns has nothing to hand the view.
    auto self = weak_from_this().lock();
    if (view && self)
        view->set_control_from_parameter(self, from_host);
}

param_value cparameter_v1::get_previous_param_value()
{
    return previous;
}

bool cparameter_v1::is_dirty()
{
    // Records of differing kinds count as dirty before any bytes are compared.
    return current.type != previous.type || !param_data_equal(current.type, current.value, previous.value);
}

void cparameter_v1::reset_to_default()
{
    // Bounds and default are kept and only the value is replaced, so the default goes through the
    // same clamp, enabled and validity checks as any other set.
    param_value record = current;
    record.value = record.default_value;
    set_param_value(record, false);
    is_reset = true;
}

bool cparameter_v1::get_is_reset()
{
    return is_reset;
}

bool cparameter_v1::get_is_default()
{
    return param_data_equal(current.type, current.value, current.default_value);
}

bool cparameter_v1::get_string_from_value(param_value record, std::string& text, int precision)
{
    // A mismatched kind, a kind outside continuous to colour, or an out-of-range record gives
    // false and leaves text untouched.
    if (record.type != current.type || record.type < param_type_continuous || record.type > param_type_color ||
        !param_value_is_valid(record))
        return false;

    std::ostringstream out;
    clamp_into_bounds(record);
    switch (record.type) {
    case param_type_continuous:
        out << std::setprecision(precision) << record.value.f;
        break;
    case param_type_integral:
        out << record.value.i;
        break;
    case param_type_boolean:
        out << (record.value.bytes[0] != 0 ? "true" : "false");
        break;
    case param_type_color:
        // Prints #AARRGGBB in lowercase hex: alpha 1, red 0.5, green 0 and blue 1 give #ff7f00ff.
        out << '#' << std::hex << std::setfill('0') << std::setw(2) << color_byte(record.value.argb.alpha)
            << std::setw(2) << color_byte(record.value.argb.red) << std::setw(2)
            << color_byte(record.value.argb.green) << std::setw(2) << color_byte(record.value.argb.blue);
        break;
    }
    // On a stream failure text becomes invalid as well as the call returning false.
    if (out.fail() || out.bad()) {
        text = "invalid";
        return false;
    }
    text = out.str();
    return true;
}

bool cparameter_v1::get_value_from_string(std::string text, param_value& record)
{
    // The incoming record, not the text, is checked first, since it supplies the kind and the
    // bounds used by the parse.
    if (record.type != current.type || record.type < param_type_continuous || record.type > param_type_color ||
        !param_value_is_valid(record))
        return false;

    std::istringstream in;
    switch (record.type) {
    case param_type_continuous:
        in.str(text);
        in >> record.value.f;
        // A parsed number outside the bounds is clamped, not refused.
        clamp_into_bounds(record);
        break;
    case param_type_integral:
        in.str(text);
        in >> record.value.i;
        clamp_into_bounds(record);
        break;
    case param_type_boolean: {
        in.str(text);
        bool b = false;
        in >> std::boolalpha >> b;
        record.value.bytes[0] = b ? 1 : 0;
        break;
    }
    case param_type_color: {
        // Every non-hex character is dropped, so #ff7f00ff and ff-7f-00-ff parse alike.
        std::string digits;
        for (char c : text)
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits += c;
        in.str(digits);
        std::uint32_t n = 0;
        in >> std::hex >> n;
        record.value.argb.alpha = static_cast<float>(n >> 24) / 255.0f;
        record.value.argb.red = static_cast<float>((n >> 16) & 255u) / 255.0f;
        record.value.argb.green = static_cast<float>((n >> 8) & 255u) / 255.0f;
        record.value.argb.blue = static_cast<float>(n & 255u) / 255.0f;
        break;
    }
    }
    // Only the stream state is reported, so empty text fails here.
    return !in.fail() && !in.bad();
}

unsigned cparameter_v1::get_flags() const
{
    // The base class reports no flags.
    return 0;
}

} // namespace qv1
