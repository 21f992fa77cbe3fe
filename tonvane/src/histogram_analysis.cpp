#include "tonvane/histogram_analysis.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/dispatch.h"

namespace qv1 {
namespace {

struct decoded {
    float alpha, red, green, blue;
};

// Per-byte constants, so an 8-bit component costs a table read and gives the
// very value byte / 255 and its level.
struct byte_tables {
    float value[256];
    std::uint8_t level[256];
    byte_tables()
    {
        for (int b = 0; b < 256; ++b) {
            value[b] = static_cast<float>(b) / 255.0f;
            level[b] = static_cast<std::uint8_t>(round_to_level(value[b] * 255.0f));
        }
    }
};

const byte_tables& bytes()
{
    static const byte_tables tables;
    return tables;
}

inline float from16(std::uint16_t v)
{
    return static_cast<float>(v) / 32767.0f;
}

// Counts one stored row. `decode(j, lr, lg, lb)` gives pixel j and the levels
// of its red, green and blue.
template <class Decode>
void count_row(std::size_t width, Decode decode, histogram_counts& c)
{
    std::size_t run = 0;
    for (std::size_t j = 0; j < width; ++j) {
        int lr, lg, lb;
        const decoded p = decode(j, lr, lg, lb);
        const int luma = round_to_level(((p.green + p.red) + p.blue) * 255.0f / 3.0f);
        bool counted;
        if (luma == 0 && j == run) {
            ++run;
            counted = false;
        } else if (luma != 0) {
            counted = !(p.alpha <= 0.0f);
        } else {
            counted = j < width - run && !(p.alpha <= 0.0f);
        }
        if (counted) {
            ++c.counts[0][lr];
            ++c.counts[1][lg];
            ++c.counts[2][lb];
            ++c.counts[3][luma];
        }
    }
}

void count_stored_row(const std::uint8_t* row, std::size_t width, std::int32_t format, histogram_counts& c)
{
    switch (format) {
    case image_format_argb8:
    case image_format_rgba8: {
        const byte_tables& t = bytes();
        // Offsets of alpha and red within the pixel; green and blue follow red.
        const int oa = format == image_format_argb8 ? 0 : 3;
        const int orr = format == image_format_argb8 ? 1 : 0;
        count_row(width, [&](std::size_t j, int& lr, int& lg, int& lb) {
            const std::uint8_t* px = row + 4 * j;
            lr = t.level[px[orr]];
            lg = t.level[px[orr + 1]];
            lb = t.level[px[orr + 2]];
            return decoded{t.value[px[oa]], t.value[px[orr]], t.value[px[orr + 1]], t.value[px[orr + 2]]};
        }, c);
        break;
    }
    case image_format_argb16:
    case image_format_argb16_deep:
    case image_format_rgba16: {
        const int oa = format == image_format_rgba16 ? 3 : 0;
        const int orr = format == image_format_rgba16 ? 0 : 1;
        count_row(width, [&](std::size_t j, int& lr, int& lg, int& lb) {
            std::uint16_t px[4];
            std::memcpy(px, row + 8 * j, sizeof px);
            const decoded p{from16(px[oa]), from16(px[orr]), from16(px[orr + 1]), from16(px[orr + 2])};
            lr = round_to_level(p.red * 255.0f);
            lg = round_to_level(p.green * 255.0f);
            lb = round_to_level(p.blue * 255.0f);
            return p;
        }, c);
        break;
    }
    case image_format_argb_float:
    case image_format_rgba_float: {
        const int oa = format == image_format_rgba_float ? 3 : 0;
        const int orr = format == image_format_rgba_float ? 0 : 1;
        count_row(width, [&](std::size_t j, int& lr, int& lg, int& lb) {
            float px[4];
            std::memcpy(px, row + 16 * j, sizeof px);
            const decoded p{px[oa], px[orr], px[orr + 1], px[orr + 2]};
            lr = round_to_level(p.red * 255.0f);
            lg = round_to_level(p.green * 255.0f);
            lb = round_to_level(p.blue * 255.0f);
            return p;
        }, c);
        break;
    }
    default:
        break;
    }
}

// Enough bands to keep every worker busy when rows differ in cost, few enough
// that the merge stays negligible.
constexpr std::size_t bands_per_worker = 4;

template <class Record>
Record histogram_record_for(const std::shared_ptr<image>& img, Record record)
{
    if (!img || !histogram_format_supported(img->format))
        return record;
    histogram_counts counts;
    count_histogram(*img, counts);
    scale_histogram(counts, record.bins);
    record.valid = true;
    return record;
}

} // namespace

bool histogram_format_supported(std::int32_t format)
{
    return format >= image_format_argb8 && format <= image_format_rgba_float;
}

void count_histogram_rows(const image& img, std::size_t first_row, std::size_t end_row, histogram_counts& counts)
{
    if (!img.data || !histogram_format_supported(img.format))
        return;
    end_row = std::min(end_row, img.height);
    for (std::size_t a = first_row; a < end_row; ++a)
        count_stored_row(img.row(a), img.width, img.format, counts);
}

void count_histogram(const image& img, histogram_counts& counts)
{
    std::memset(&counts, 0, sizeof counts);
    if (!img.data || img.width == 0 || img.height == 0 || !histogram_format_supported(img.format))
        return;
    const std::size_t bands = std::min(img.height, platform::dispatch_concurrency() * bands_per_worker);
    const std::size_t rows_per_band = (img.height + bands - 1) / bands;
    std::vector<histogram_counts> partial(bands);
    dispatch_apply(bands, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t band) {
        histogram_counts& local = partial[band];
        std::memset(&local, 0, sizeof local);
        const std::size_t first = band * rows_per_band;
        count_histogram_rows(img, first, first + rows_per_band, local);
    });
    for (const histogram_counts& p : partial)
        for (int ch = 0; ch < histogram_channels; ++ch)
            for (int l = 0; l < histogram_levels; ++l)
                counts.counts[ch][l] += p.counts[ch][l];
}

void scale_histogram(const histogram_counts& counts, std::int32_t bins[histogram_channels][histogram_levels])
{
    for (int ch = 0; ch < histogram_channels; ++ch) {
        const std::uint32_t peak = *std::max_element(counts.counts[ch], counts.counts[ch] + histogram_levels);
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
    for (const argb_float& c : colors) {
        ++counts.counts[0][round_to_level(c.red * 255.0f)];
        ++counts.counts[1][round_to_level(c.green * 255.0f)];
        ++counts.counts[2][round_to_level(c.blue * 255.0f)];
        ++counts.counts[3][round_to_level(((c.green + c.red) + c.blue) * 255.0f / 3.0f)];
    }
    scale_histogram(counts, bins);
}

} // namespace qv1
