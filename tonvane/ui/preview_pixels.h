#pragma once
// Conversion of preview frames into opaque 8-bit bitmap pixels, and the fit
// of an image into a view. Kept apart from the view so it runs without a toolkit.

#include <cstddef>
#include <cstdint>

#include "shared/image.h"

namespace qv1::preview_pixels {

// Byte order of a destination pixel in memory.
enum class pixel_order { argb, rgba, abgr, bgra };

// One channel to a byte. 16-bit format 1 has full scale 65535 (× 1/256),
// format 2 full scale 32768 (× 255/32768), float full scale 1 (× 255); the
// products are single precision and truncated. Values past full scale
// (and NaN, which becomes 0) are clamped instead of wrapping.
std::uint8_t from_argb16(std::uint16_t channel);
std::uint8_t from_argb16_deep(std::uint16_t channel);
std::uint8_t from_float(float channel);

// Writes logical row `row` of `source` as opaque pixels of `order`. The source
// alpha is ignored. RGBA formats (4 to 6) are read in their own channel order
// with the scales of their ARGB counterparts 0, 1 and 3. Nothing is written for
// format -1 or unknown codes; false then.
bool convert_row(const image& source, std::size_t row, std::uint8_t* destination, pixel_order order);

// All rows, in parallel on the high-priority global queue; destination row r
// (at destination + r × destination_row_bytes) is the image's logical row r.
bool convert_rows(const image& source, std::uint8_t* destination, std::size_t destination_row_bytes,
                  pixel_order order);

// min(view width / image width, view height / image height); 0 when the image
// or the view has no area, so nobody divides by it.
double fit_scale(double view_width, double view_height, double image_width, double image_height);

} // namespace qv1::preview_pixels
