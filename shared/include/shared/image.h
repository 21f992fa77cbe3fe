#pragma once
// A frame or preview buffer shared between adapters, engine and editor.

#include <cstddef>
#include <cstdint>

namespace qv1 {

// Channel order is memory order. Codes 1 and 2 both hold 16-bit ARGB; their
// readers differ in the full scale they assume.
enum image_format : std::int32_t {
    image_format_none = -1,
    image_format_argb8 = 0,
    image_format_argb16 = 1,
    image_format_argb16_deep = 2,
    image_format_argb_float = 3,
    image_format_rgba8 = 4,
    image_format_rgba16 = 5,
    image_format_rgba_float = 6,
};

// 0 for format -1 and unknown codes.
std::size_t image_bytes_per_pixel(std::int32_t format);

struct image {
    void* data = nullptr;
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t row_bytes = 0;  // may exceed width × bytes per pixel
    std::int32_t format = image_format_none;
    std::int32_t bottom_up = 0;  // non-zero: logical row r is stored at row height − 1 − r
    bool owns_data = false;

    image() = default;
    image(const image&) = delete;
    image& operator=(const image&) = delete;
    // An owned buffer of a known format is released as an array of its channel type.
    ~image();

    // Replaces the buffer with an owned, zero-filled one of the given size and
    // format (none for format -1); row_bytes becomes width × bytes per pixel.
    void allocate(std::size_t new_width, std::size_t new_height, std::int32_t new_format);
    // Releases an owned buffer; data becomes null.
    void release();

    // First byte of logical row `row`, honouring bottom_up.
    std::uint8_t* row(std::size_t logical_row);
    const std::uint8_t* row(std::size_t logical_row) const;
};

// Makes `destination` a copy of `source`; rows are copied in parallel.
void copy_image(image& destination, const image& source);

} // namespace qv1
