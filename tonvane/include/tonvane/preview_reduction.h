#pragma once
// The preview row reduction shared by both adapters: each pixel of a smaller
// float ARGB destination becomes the mean of the box of source pixels it
// covers, clamped to 0 to 1.

#include <cstddef>

#include "shared/image.h"

namespace qv1 {

// Fills destination row `a` (a logical row; bottom-up images are honoured on
// both sides). The destination must be float ARGB with its own buffer; a
// source of an unknown format leaves the row at zero. A destination column or
// row beyond the source's size covers no pixel and stays zero.
void reduce_preview_row(image& destination, const image& source, std::size_t a);

// Every row, spread over the high-priority global queue; returns when done.
void reduce_preview(image& destination, const image& source);

} // namespace qv1
