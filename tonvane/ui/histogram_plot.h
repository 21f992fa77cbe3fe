#pragma once
// Geometry of the histogram display, kept apart from drawing so it can be
// checked without a draw context.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv1::histogram_plot {

// Stored bin values lie in 1 ... 9999 so that they index the height table directly.
inline constexpr std::int32_t lowest_value = 1;
inline constexpr std::int32_t highest_value = 9999;
inline constexpr std::size_t table_size = 10000;

using height_table = std::array<float, table_size>;

// Entry v is the height in points of value v in a view `height` points high:
// height × log10(v + 0.5) / 4, or height × v / 9999 on the linear scale.
// Entry 0 is never read.
height_table height_scales(float height, bool logarithmic);

// Makes `stored` a clamped copy of `data` unless it already equals `data`
// value for value (compared with the clamped values). True when it changed.
bool store_clamped(std::vector<std::vector<std::int32_t>>& stored,
                   const std::vector<std::vector<std::int32_t>>& data);

struct point {
    double x;
    double y;
};

// Where the bins of a view lie: bin i at left + i × step, value v at
// bottom − table[v]. Positions are formed in single precision.
struct layout {
    double left;
    double top;
    double bottom;
    float step;  // width / (bins − 1) of the last channel

    // A last channel of fewer than two bins has no step: nothing is plotted.
    static bool plottable(std::size_t bins) { return bins >= 2; }
    layout(double left, double top, double width, double height, std::size_t bins);

    double x(std::size_t bin) const;
    double y(std::int32_t value, const height_table& table) const;
};

// The polyline of one channel, one point per bin.
std::vector<point> curve(const std::vector<std::int32_t>& values, const layout& where, const height_table& table);

} // namespace qv1::histogram_plot
