/*
 * Manages four-channel pixel buffers with 8-bit, 16-bit or float channels, and copies one image
 * into another. A format maps to a channel kind, which decides the bytes per pixel and how an
 * owned buffer is allocated and freed, so release must see the same format the buffer was made
 * with. row maps a logical row to its stored row and flips it when bottom_up is set. copy_image
 * reuses the destination buffer when it already matches and otherwise allocates a fresh one, then
 * copies the rows in parallel on a global dispatch queue.
 */
#include "shared/image.h"

#include <algorithm>
#include <cstring>

#include "platform/dispatch.h"

namespace qv1 {

namespace {

// none marks a format this code can neither size nor allocate.
enum class channel { none, u8, u16, f32 };

channel channel_of(std::int32_t format)
{
    switch (format) {
    case image_format_argb8:
    case image_format_rgba8:
        return channel::u8;
    case image_format_argb16:
    case image_format_argb16_deep:
    case image_format_rgba16:
        return channel::u16;
    case image_format_argb_float:
    case image_format_rgba_float:
        return channel::f32;
    default:
        // Unknown formats give zero bytes per pixel and a null buffer.
        return channel::none;
    }
}

// Owned buffers are arrays of the channel type, allocated and released as such.
void* allocate_channels(channel kind, std::size_t channels)
{
    switch (kind) {
    case channel::u8:
        // The trailing () zero-fills every channel.
        return new std::uint8_t[channels]();
    case channel::u16:
        return new std::uint16_t[channels]();
    case channel::f32:
        return new float[channels]();
    case channel::none:
        break;
    }
    return nullptr;
}

void release_channels(channel kind, void* data)
{
    switch (kind) {
    case channel::u8:
        delete[] static_cast<std::uint8_t*>(data);
        break;
    case channel::u16:
        delete[] static_cast<std::uint16_t*>(data);
        break;
    case channel::f32:
        delete[] static_cast<float*>(data);
        break;
    case channel::none:
        break;
    }
}

std::size_t stored_row(std::size_t logical_row, std::size_t height, std::int32_t bottom_up)
{
    // With bottom_up set, logical row 0 of a 10-row image is stored row 9.
    return bottom_up != 0 ? height - 1 - logical_row : logical_row;
}

} // namespace

std::size_t image_bytes_per_pixel(std::int32_t format)
{
    switch (channel_of(format)) {
    case channel::u8:
        // Four one-byte channels; 8 and 16 are four 16-bit and four float channels.
        return 4;
    case channel::u16:
        return 8;
    case channel::f32:
        return 16;
    case channel::none:
        break;
    }
    return 0;
}

image::~image()
{
    release();
}

void image::release()
{
    // A borrowed buffer is only forgotten, never freed.
    if (owns_data)
        release_channels(channel_of(format), data);
    data = nullptr;
}

void image::allocate(std::size_t new_width, std::size_t new_height, std::int32_t new_format)
{
    release();
    width = new_width;
    height = new_height;
    format = new_format;
    owns_data = true;
    // Rows are packed without padding: width 100 in a 16-bit format gives 800 bytes per row.
    row_bytes = new_width * image_bytes_per_pixel(new_format);
    // The count is in channels, not bytes: width times height times four. An unknown format leaves
    // data null.
    data = allocate_channels(channel_of(new_format), new_width * new_height * 4);
}

std::uint8_t* image::row(std::size_t logical_row)
{
    // logical_row must be below height; nothing here checks it.
    return static_cast<std::uint8_t*>(data) + stored_row(logical_row, height, bottom_up) * row_bytes;
}

const std::uint8_t* image::row(std::size_t logical_row) const
{
    return static_cast<const std::uint8_t*>(data) + stored_row(logical_row, height, bottom_up) * row_bytes;
}

void copy_image(image& destination, const image& source)
{
    // Taken first: destination and source may be the same image.
    const void* source_data = source.data;
    const std::size_t source_row_bytes = source.row_bytes;
    const std::size_t source_height = source.height;
    const std::int32_t source_bottom_up = source.bottom_up;

    // Orientation is set before the rows are copied, so stored_row maps both images alike.
    destination.bottom_up = source_bottom_up;

    // A buffer the source reads from must outlive the row copies, so an owned
    // one is released only after them.
    void* retired = nullptr;
    std::int32_t retired_format = image_format_none;
    // A fresh buffer is needed when the destination borrows its data, shares the source's buffer,
    // or differs in size or format.
    bool needs_buffer = !destination.owns_data || destination.data == source_data ||
                        destination.width != source.width || destination.height != source.height ||
                        destination.format != source.format;
    if (needs_buffer) {
        if (destination.owns_data) {
            retired = destination.data;
            retired_format = destination.format;
        }
        // Dropping ownership first keeps allocate's release from freeing a buffer the source may
        // still read.
        destination.owns_data = false;
        destination.data = nullptr;
        destination.allocate(source.width, source.height, source.format);
    }

    // Nothing is copied when either buffer is null.
    if (destination.data != nullptr && source_data != nullptr && source_height == destination.height) {
        // Rows may be padded differently; never read or write past either row.
        const std::size_t bytes = std::min(destination.row_bytes, source_row_bytes);
        auto* to = static_cast<std::uint8_t*>(destination.data);
        const auto* from = static_cast<const std::uint8_t*>(source_data);
        const std::size_t height = destination.height;
        const std::size_t to_stride = destination.row_bytes;
        // Each row is its own task; dispatch_apply returns only after all of them have run, so the
        // locals captured by reference stay valid.
        dispatch_apply(height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t i) {
            // Both images have the same orientation, so one stored row index serves both.
            std::size_t stored = stored_row(i, height, source_bottom_up);
            std::memcpy(to + stored * to_stride, from + stored * source_row_bytes, bytes);
        });
    }

    // Freed last. With no retired buffer the format stays none and nothing is released.
    release_channels(channel_of(retired_format), retired);
}

} // namespace qv1
