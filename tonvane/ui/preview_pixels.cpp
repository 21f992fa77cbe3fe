/*
 * Converts rows of preview frames (ARGB or RGBA with 8-bit, 16-bit or float channels) into opaque
 * 8-bit pixels in one of four byte orders, and computes the scale that fits an image into a view.
 * convert_rows hands each row to convert_row on a concurrent queue. convert_row picks the channel
 * type, the alpha position and the channel converter from the source format and instantiates
 * convert_pixels, which reads four channels per pixel and writes four bytes. Every converter ends
 * in truncate_to_byte, so out-of-range values clamp instead of wrapping.
 */
#include "preview_pixels.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch.h"

namespace qv1::preview_pixels {
namespace {

// Clamps to 0..255 and truncates toward zero: 254.9 gives 254, 300 gives 255, and -3 gives 0. The
// negated comparison sends NaN to 0 because every comparison with NaN is false.
std::uint8_t truncate_to_byte(float product)
{
    if (!(product > 0.0f))  // also NaN
        return 0;
    if (product >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(product);
}

struct rgb {
    std::uint8_t r, g, b;
};

// Channel is the source channel type, so stepping `channels` by 4 moves one source pixel whatever
// its byte width, while the destination always moves 4 bytes. The alpha byte is written as 255
// whatever the source holds.
template <class Channel, class Convert>
void convert_pixels(const std::uint8_t* row, std::size_t width, bool alpha_first, Convert convert,
                    std::uint8_t* destination, pixel_order order)
{
    const auto* channels = reinterpret_cast<const Channel*>(row);
    // ARGB sources carry R, G, B at 1..3, RGBA sources at 0..2.
    const std::size_t first = alpha_first ? 1 : 0;
    for (std::size_t x = 0; x < width; ++x, channels += 4, destination += 4) {
        const rgb c{convert(channels[first]), convert(channels[first + 1]), convert(channels[first + 2])};
        switch (order) {
        case pixel_order::argb:
            destination[0] = 255, destination[1] = c.r, destination[2] = c.g, destination[3] = c.b;
            break;
        case pixel_order::rgba:
            destination[0] = c.r, destination[1] = c.g, destination[2] = c.b, destination[3] = 255;
            break;
        case pixel_order::abgr:
            destination[0] = 255, destination[1] = c.b, destination[2] = c.g, destination[3] = c.r;
            break;
        case pixel_order::bgra:
            destination[0] = c.b, destination[1] = c.g, destination[2] = c.r, destination[3] = 255;
            break;
        }
    }
}

std::uint8_t from_byte(std::uint8_t channel)
{
    return channel;
}

} // namespace

std::uint8_t from_argb16(std::uint16_t channel)
{
    // 65535 / 256 = 255.996, which truncates to 255; 32768 gives 128 and 255 gives 0.
    return truncate_to_byte(static_cast<float>(channel) * (1.0f / 256.0f));
}

std::uint8_t from_argb16_deep(std::uint16_t channel)
{
    // 32768 maps exactly to 255 and 16384 gives 127.5, truncated to 127; anything above 32768
    // exceeds 255 and clamps to 255.
    return truncate_to_byte(static_cast<float>(channel) * (255.0f / 32768.0f));
}

std::uint8_t from_float(float channel)
{
    // 0.5 gives 127.5, truncated to 127; 1.0 gives 255, and negative values give 0.
    return truncate_to_byte(channel * 255.0f);
}

// A null source or destination, or a row at or past the height, returns false with nothing
// written. The 16-bit RGBA format uses the 65535 scale of from_argb16, since it has no deep
// counterpart here.
bool convert_row(const image& source, std::size_t row, std::uint8_t* destination, pixel_order order)
{
    if (!source.data || !destination || row >= source.height)
        return false;
    const std::uint8_t* pixels = source.row(row);
    const std::size_t width = source.width;
    switch (source.format) {
    case image_format_argb8:
        convert_pixels<std::uint8_t>(pixels, width, true, from_byte, destination, order);
        return true;
    case image_format_argb16:
        convert_pixels<std::uint16_t>(pixels, width, true, from_argb16, destination, order);
        return true;
    case image_format_argb16_deep:
        convert_pixels<std::uint16_t>(pixels, width, true, from_argb16_deep, destination, order);
        return true;
    case image_format_argb_float:
        convert_pixels<float>(pixels, width, true, from_float, destination, order);
        return true;
    case image_format_rgba8:
        convert_pixels<std::uint8_t>(pixels, width, false, from_byte, destination, order);
        return true;
    case image_format_rgba16:
        convert_pixels<std::uint16_t>(pixels, width, false, from_argb16, destination, order);
        return true;
    case image_format_rgba_float:
        convert_pixels<float>(pixels, width, false, from_float, destination, order);
        return true;
    default:
        return false;
    }
}

// Each iteration writes only its own destination row, so the parallel rows never touch the same
// bytes. dispatch_apply returns after every row is done, so the buffer is complete when true comes
// back. destination_row_bytes must be at least width × 4, and the results of individual rows are
// ignored.
bool convert_rows(const image& source, std::uint8_t* destination, std::size_t destination_row_bytes,
                  pixel_order order)
{
    if (!source.data || !destination || image_bytes_per_pixel(source.format) == 0)
        return false;
    dispatch_apply(source.height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                   [&](std::size_t r) { convert_row(source, r, destination + r * destination_row_bytes, order); });
    return true;
}

// The negated comparisons also reject NaN. Example: a view of 800×600 and an image of 1600×900
// give min(0.5, 0.667) = 0.5.
double fit_scale(double view_width, double view_height, double image_width, double image_height)
{
    if (!(image_width > 0.0) || !(image_height > 0.0) || !(view_width > 0.0) || !(view_height > 0.0))
        return 0.0;
    return std::min(view_width / image_width, view_height / image_height);
}

} // namespace qv1::preview_pixels
