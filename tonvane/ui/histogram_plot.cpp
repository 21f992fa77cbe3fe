/*
 * Computes histogram geometry. store_clamped keeps bin values between 1 and 9999, height_scales
 * turns each such value into a height, and layout with curve maps bin i and its value to one
 * polyline point.
 */
#include "histogram_plot.h"

#include <cmath>

namespace qv1::histogram_plot {

height_table height_scales(float height, bool logarithmic)
{
    height_table table{};
    // Entry 0 stays 0. On the log scale, value 9999 gives log10(9999.5) ≈ 4, the full height, and
    // value 1 gives about 0.18 / 4, about 4 % of it.
    for (std::size_t v = 1; v < table_size; ++v) {
        const float value = static_cast<float>(v);
        table[v] = logarithmic ? height * std::log10(value + 0.5f) / 4.0f
                               : height * value / static_cast<float>(highest_value);
    }
    return table;
}

bool store_clamped(std::vector<std::vector<std::int32_t>>& stored,
                   const std::vector<std::vector<std::int32_t>>& data)
{
    if (stored == data)
        return false;
    stored = data;
    for (auto& channel : stored)
        for (auto& value : channel) {
            // Zero and negative counts become lowest_value, so every stored value is a valid table
            // index.
            if (value < 2)
                value = lowest_value;
            else if (value > highest_value)
                value = highest_value;
        }
    return true;
}

layout::layout(double left_, double top_, double width, double height, std::size_t bins)
    : left(left_), top(top_), bottom(top_ + height),
      step(plottable(bins) ? static_cast<float>(width / static_cast<double>(bins - 1)) : 0.0f)
{
}

double layout::x(std::size_t bin) const
{
    return static_cast<float>(left) + static_cast<float>(bin) * step;
}

double layout::y(std::int32_t value, const height_table& table) const
{
    // Stored values are clamped already; the clamp keeps any other caller inside the table.
    const std::int32_t v = value < lowest_value ? lowest_value : value > highest_value ? highest_value : value;
    return bottom - table[static_cast<std::size_t>(v)];
}

std::vector<point> curve(const std::vector<std::int32_t>& values, const layout& where, const height_table& table)
{
    std::vector<point> points;
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        points.push_back({where.x(i), where.y(values[i], table)});
    return points;
}

} // namespace qv1::histogram_plot
