/*
 * Counts red, green, blue and luma levels of an image and scales them into histogram records.
 * count_histogram splits the rows into bands and runs count_histogram_rows on each band in
 * parallel, each into its own counts, then sums them. Each row is decoded per stored format by
 * count_stored_row and filtered in count_row. scale_histogram then rescales each channel so its
 * tallest bin equals histogram_peak, and histogram_record_for marks the record valid.
 */
#include "tonvane/histogram_analysis.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/dispatch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv1 {
namespace {

// Per-byte constants, so an 8-bit component costs a table read and gives the
// very value byte / 255 and its level.
struct byte_tables {
    float value[256];
    std::uint8_t level[256];
    byte_tables()
    {
        for (int b = 0; b < 256; ++b) {
            value[b] = static_cast<float>(b) / 255.0f;
            // level[b] is b's level after the same scaling and rounding as any other component.
            level[b] = static_cast<std::uint8_t>(round_to_level(value[b] * 255.0f));
        }
    }
};

const byte_tables& bytes()
{
    // Built once, on first use. Initialising a function-local static is thread-safe, so parallel
    // bands can call this.
    static const byte_tables tables;
    return tables;
}

inline float luma_of(float red, float green, float blue)
{
    // Adds green before red; the SSE levels_of adds in the same order.
    return ((green + red) + blue) * 255.0f / 3.0f;
}

// Levels of red, green, blue and luma (in that order) of an ARGB colour.
#if defined(__SSE2__)
inline void levels_of(__m128 argb, int* level)
{
    // Luma goes into the alpha lane; the same operations as luma_of.
    const __m128 g = _mm_shuffle_ps(argb, argb, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 r = _mm_shuffle_ps(argb, argb, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 b = _mm_shuffle_ps(argb, argb, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 scale = _mm_set1_ps(255.0f);
    const __m128 luma = _mm_div_ss(_mm_mul_ss(_mm_add_ss(_mm_add_ss(g, r), b), scale), _mm_set1_ps(3.0f));
    // round_to_level on all four lanes.
    __m128 x = _mm_move_ss(_mm_mul_ps(argb, scale), luma);
    // A NaN lane becomes 0, because max returns its second operand when either operand is NaN.
    // Values are then limited to 255.
    x = _mm_max_ps(x, _mm_setzero_ps());
    x = _mm_min_ps(x, scale);
    const __m128i t = _mm_cvttps_epi32(x);
    // The mask is −1 where the fraction is at least 0.5, so subtracting it rounds half up: 127.5
    // becomes 128.
    const __m128 half_up = _mm_cmpge_ps(_mm_sub_ps(x, _mm_cvtepi32_ps(t)), _mm_set1_ps(0.5f));
    alignas(16) int lanes[4];  // luma, red, green, blue
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_sub_epi32(t, _mm_castps_si128(half_up)));
    // The lanes are reordered into red, green, blue, luma.
    level[0] = lanes[1];
    level[1] = lanes[2];
    level[2] = lanes[3];
    level[3] = lanes[0];
}
#endif

inline void levels_of(float red, float green, float blue, int* level)
{
    level[0] = round_to_level(red * 255.0f);
    level[1] = round_to_level(green * 255.0f);
    level[2] = round_to_level(blue * 255.0f);
    level[3] = round_to_level(luma_of(red, green, blue));
}

// Counts one stored row. `decode(j, level)` writes the red, green, blue and
// luma levels of pixel j and returns its alpha. Even and odd columns count
// into separate sets, so that neighbours of equal level do not wait on each
// other's increment.
template <class Decode>
void count_row(std::size_t width, Decode decode, histogram_counts& even, histogram_counts& odd)
{
    std::size_t run = 0;
    for (std::size_t j = 0; j < width; ++j) {
        int level[4];
        const float alpha = decode(j, level);
        const int luma = level[3];
        bool counted;
        // Leading pixels of luma 0 extend run and are skipped. Later luma-0 pixels count only
        // outside the last run columns, and only with positive alpha. Example: in a width-10 row
        // with three leading luma-0 pixels, a luma-0 pixel at column 8 is skipped but one at
        // column 6 counts. A row made entirely of luma 0 counts nothing.
        if (luma == 0 && j == run) {
            ++run;
            counted = false;
        } else if (luma != 0) {
            // A NaN alpha fails the <= test, so the pixel is counted.
            counted = !(alpha <= 0.0f);
        } else {
            counted = j < width - run && !(alpha <= 0.0f);
        }
        if (counted) {
            histogram_counts& c = (j & 1) != 0 ? odd : even;
            ++c.counts[0][level[0]];
            ++c.counts[1][level[1]];
            ++c.counts[2][level[2]];
            ++c.counts[3][luma];
        }
    }
}

void count_stored_row(const std::uint8_t* row, std::size_t width, std::int32_t format, histogram_counts& even,
                      histogram_counts& odd)
{
    // Offsets of alpha and red within the pixel; green and blue follow red.
    const bool rgba = format == image_format_rgba8 || format == image_format_rgba16 || format == image_format_rgba_float;
    // RGBA layouts keep alpha last and red first; ARGB layouts keep alpha first.
    const int oa = rgba ? 3 : 0;
    const int orr = rgba ? 0 : 1;
    switch (format) {
    case image_format_argb8:
    case image_format_rgba8: {
        const byte_tables& t = bytes();
        count_row(width, [&](std::size_t j, int* level) {
            const std::uint8_t* px = row + 4 * j;
            level[0] = t.level[px[orr]];
            level[1] = t.level[px[orr + 1]];
            level[2] = t.level[px[orr + 2]];
            level[3] = round_to_level(luma_of(t.value[px[orr]], t.value[px[orr + 1]], t.value[px[orr + 2]]));
            return t.value[px[oa]];
        }, even, odd);
        break;
    }
    case image_format_argb16:
    case image_format_argb16_deep:
    case image_format_rgba16:
        count_row(width, [&](std::size_t j, int* level) {
            std::uint16_t px[4];
            // Copied out instead of read through a cast, so the row needs no 2-byte alignment.
            std::memcpy(px, row + 8 * j, sizeof px);
            // Components are divided by 32767, so 32767 maps to level 255 and larger values are
            // limited to 255 by the rounding.
            const float scale = 32767.0f;
            const float a = px[oa] / scale, r = px[orr] / scale, g = px[orr + 1] / scale, b = px[orr + 2] / scale;
#if defined(__SSE2__)
            // _mm_set_ps lists lanes from high to low, so lane 0 is alpha, as in the ARGB float
            // layout.
            levels_of(_mm_set_ps(b, g, r, a), level);
#else
            levels_of(r, g, b, level);
#endif
            return a;
        }, even, odd);
        break;
    case image_format_argb_float:
        count_row(width, [&](std::size_t j, int* level) {
            const float* px = reinterpret_cast<const float*>(row + 16 * j);
#if defined(__SSE2__)
            levels_of(_mm_loadu_ps(px), level);
#else
            levels_of(px[1], px[2], px[3], level);
#endif
            return px[0];
        }, even, odd);
        break;
    case image_format_rgba_float:
        count_row(width, [&](std::size_t j, int* level) {
            const float* px = reinterpret_cast<const float*>(row + 16 * j);
            levels_of(px[0], px[1], px[2], level);
            return px[3];
        }, even, odd);
        break;
    // Any other format counts nothing.
    default:
        break;
    }
}

void add_counts(histogram_counts& into, const histogram_counts& from)
{
    for (int ch = 0; ch < histogram_channels; ++ch)
        for (int l = 0; l < histogram_levels; ++l)
            into.counts[ch][l] += from.counts[ch][l];
}

// Enough bands to keep every worker busy when rows differ in cost, few enough
// that the merge stays negligible.
constexpr std::size_t bands_per_worker = 4;

template <class Record>
Record histogram_record_for(const std::shared_ptr<image>& img, Record record)
{
    // A null image or an unsupported format returns the record unchanged and invalid. A null
    // buffer with a zero width or height goes on and yields a valid record whose bins are all 0.
    if (!img || !histogram_format_supported(img->format))
        return record;
    if (!img->data && img->width != 0 && img->height != 0)
        return record;  // pixels promised but no buffer: nothing to analyse
    histogram_counts counts;
    count_histogram(*img, counts);
    scale_histogram(counts, record.bins);
    record.valid = true;
    return record;
}

} // namespace

bool histogram_format_supported(std::int32_t format)
{
    // A range test, so every format numbered between these two is accepted.
    return format >= image_format_argb8 && format <= image_format_rgba_float;
}

void count_histogram_rows(const image& img, std::size_t first_row, std::size_t end_row, histogram_counts& counts)
{
    if (!img.data || !histogram_format_supported(img.format))
        return;
    // Rows past the image end are ignored, so a band that starts beyond the last row counts
    // nothing.
    end_row = std::min(end_row, img.height);
    // Even columns add straight into counts, which this function does not clear. Odd columns go
    // into this zeroed local set, merged at the end.
    histogram_counts odd;
    std::memset(&odd, 0, sizeof odd);
    for (std::size_t a = first_row; a < end_row; ++a)
        count_stored_row(img.row(a), img.width, img.format, counts, odd);
    add_counts(counts, odd);
}

void count_histogram(const image& img, histogram_counts& counts)
{
    std::memset(&counts, 0, sizeof counts);
    if (!img.data || img.width == 0 || img.height == 0 || !histogram_format_supported(img.format))
        return;
    // Example: height 100 with 8 workers gives 32 bands of ceil(100 / 32) = 4 rows each. Bands 25
    // to 31 start at or past row 100 and stay empty.
    const std::size_t bands = std::min(img.height, platform::dispatch_concurrency() * bands_per_worker);
    const std::size_t rows_per_band = (img.height + bands - 1) / bands;
    std::vector<histogram_counts> partial(bands);
    dispatch_apply(bands, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t band) {
        histogram_counts& local = partial[band];
        std::memset(&local, 0, sizeof local);
        const std::size_t first = band * rows_per_band;
        count_histogram_rows(img, first, first + rows_per_band, local);
    });
    // Merged in band order after dispatch_apply has returned.
    for (const histogram_counts& p : partial)
        add_counts(counts, p);
}

void scale_histogram(const histogram_counts& counts, std::int32_t bins[histogram_channels][histogram_levels])
{
    for (int ch = 0; ch < histogram_channels; ++ch) {
        const std::uint32_t peak = *std::max_element(counts.counts[ch], counts.counts[ch] + histogram_levels);
        // The tallest bin becomes histogram_peak and the others scale in proportion, truncated. A
        // channel with no counts stays all zero.
        const float scale = peak > 0 ? static_cast<float>(histogram_peak) / static_cast<float>(peak) : 1.0f;
        for (int l = 0; l < histogram_levels; ++l)
            bins[ch][l] = static_cast<std::int32_t>(static_cast<float>(counts.counts[ch][l]) * scale);
    }
}

histogram_input calculate_histogram_for_input_image(const std::shared_ptr<image>& img)
{
    return histogram_record_for(img, make_initial_histogram_input());
}

histogram_output calculate_histogram_for_output_image(const std::shared_ptr<image>& img)
{
    return histogram_record_for(img, make_initial_histogram_output());
}

void calculate_histogram_of_colors(const std::vector<argb_float>& colors,
                                   std::int32_t bins[histogram_channels][histogram_levels])
{
    histogram_counts counts;
    std::memset(&counts, 0, sizeof counts);
    // Every colour counts, with no alpha or luma-run filtering, using the scalar levels_of.
    for (const argb_float& c : colors) {
        int level[4];
        levels_of(c.red, c.green, c.blue, level);
        for (int ch = 0; ch < histogram_channels; ++ch)
            ++counts.counts[ch][level[ch]];
    }
    scale_histogram(counts, bins);
}

} // namespace qv1
