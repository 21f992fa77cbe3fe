#pragma once
// The framework's plain values: identifiers, parameter values, colours, sizes,
// versions and languages.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace qv1 {

// FNV-1a 32-bit hash of a name; names parameters, controls and interfaces.
using uid = std::uint32_t;

constexpr uid make_uid(std::string_view name)
{
    std::uint32_t h = 0x811c9dc5u;
    for (char c : name) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// The id of every event that concerns no parameter.
inline constexpr uid invalid_id = make_uid("invalid_id");

using param_type = std::int32_t;
inline constexpr param_type param_type_none = -1;
inline constexpr param_type param_type_continuous = 0;
inline constexpr param_type param_type_integral = 1;
inline constexpr param_type param_type_boolean = 2;
inline constexpr param_type param_type_color = 3;

struct param_argb {
    float alpha;
    float red;
    float green;
    float blue;
};

// 16 bytes: float, int32 or bool at the front, or a whole colour.
union param_data {
    float f;
    std::int32_t i;
    bool b;
    param_argb argb;
    std::uint8_t bytes[16];
};

union param_bound {
    float f;
    std::int32_t i;
    std::uint8_t bytes[4];
};

// Stored byte for byte in state blobs: the layout must never change. Values
// made by the framework keep every byte their kind does not use at zero.
struct param_value {
    param_type type;
    param_data value;
    param_data default_value;
    param_bound min;
    param_bound max;
};

static_assert(sizeof(param_argb) == 16);
static_assert(sizeof(param_data) == 16 && alignof(param_data) == 4);
static_assert(sizeof(param_value) == 44 && alignof(param_value) == 4);
static_assert(offsetof(param_value, type) == 0);
static_assert(offsetof(param_value, value) == 4);
static_assert(offsetof(param_value, default_value) == 20);
static_assert(offsetof(param_value, min) == 36);
static_assert(offsetof(param_value, max) == 40);
static_assert(std::is_trivially_copyable_v<param_value>);

// A zeroed value of kind -1: what a parameter holds before its kind is set.
inline param_value make_empty_param_value()
{
    param_value v;
    std::memset(&v, 0, sizeof v);
    v.type = param_type_none;
    return v;
}

// The colour pixels are processed in; no range restriction.
struct argb_float {
    float alpha;
    float red;
    float green;
    float blue;
};

static_assert(sizeof(argb_float) == 16);

inline argb_float operator+(const argb_float& x, const argb_float& y)
{
    return {x.alpha + y.alpha, x.red + y.red, x.green + y.green, x.blue + y.blue};
}

inline argb_float operator-(const argb_float& x, const argb_float& y)
{
    return {x.alpha - y.alpha, x.red - y.red, x.green - y.green, x.blue - y.blue};
}

inline argb_float operator*(const argb_float& x, float s)
{
    return {x.alpha * s, x.red * s, x.green * s, x.blue * s};
}

// A NaN in either colour makes them unequal, so x == x can be false.
inline bool operator==(const argb_float& x, const argb_float& y)
{
    return x.alpha == y.alpha && x.red == y.red && x.green == y.green && x.blue == y.blue;
}

inline bool operator!=(const argb_float& x, const argb_float& y)
{
    return !(x == y);
}

// Size of an editor, in points.
struct rect {
    std::int32_t width;
    std::int32_t height;
};

struct version_info {
    std::int32_t major;
    std::int32_t minor;
    std::int32_t patch;
    std::int32_t build;
};

// 0 English, 1 German; text pickers treat every value but 1 as English.
using language_id = std::int32_t;
inline constexpr language_id language_english = 0;
inline constexpr language_id language_german = 1;

// Two words a host reports about its project; no part of the system reads them.
struct project_info {
    std::uint64_t first;
    std::uint64_t second;
};

} // namespace qv1
