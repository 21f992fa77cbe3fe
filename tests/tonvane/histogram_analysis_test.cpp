/*
 * Checks the engine's histogram counting and scaling against the literal reference. A table of
 * frame shapes and pixel formats is run through both, and the raw counts and the scaled bins of
 * the input and output records are compared bit for bit. Further tests pin single rules with
 * hand-built rows: the leading black run, the alpha rule, how out-of-range components map to
 * levels, row order, invalid records, peak scaling and the colour-list histogram. Hand-built rows
 * come from a noise frame whose pixels are all overwritten, so each test sets every counted value.
 */
#include "tonvane/histogram_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "literal_reference.h"
#include "test_frames.h"

namespace {

using qv1::argb_float;
using qv1::histogram_counts;

// One frame shape. format is the pixel format code (0 to 6 here), and natural chooses
// test_frames::natural over noise. bar is passed only to natural frames, while bottom_up and pad
// go to both generators.
struct frame_case {
    const char* name;
    std::size_t width, height;
    std::int32_t format;
    bool natural;
    std::size_t bar;
    bool bottom_up;
    std::size_t pad;
};

// The cases cover every format code with odd widths, both row orders and padded rows. The last
// four cases are single pixels and frames with no rows or no columns, which must still give valid
// records whose bins equal the literal ones.
const frame_case frame_cases[] = {
    {"natural_float", 321, 97, 3, true, 0, false, 0},
    {"natural_float_bars_bottom_up", 300, 64, 3, true, 17, true, 12},
    {"natural_argb8_bars", 257, 80, 0, true, 9, false, 3},
    {"natural_argb16", 190, 41, 1, true, 0, true, 0},
    {"natural_argb16_deep", 64, 64, 2, true, 5, false, 8},
    {"natural_rgba8", 130, 33, 4, true, 3, false, 0},
    {"natural_rgba16", 77, 29, 5, true, 0, false, 2},
    {"natural_rgba_float", 99, 51, 6, true, 4, true, 0},
    {"noise_float", 211, 73, 3, false, 0, false, 0},
    {"noise_float_bottom_up", 128, 40, 3, false, 0, true, 16},
    {"noise_argb8", 333, 37, 0, false, 0, false, 1},
    {"noise_argb16", 101, 45, 1, false, 0, false, 0},
    {"noise_rgba16", 60, 20, 5, false, 0, true, 0},
    {"noise_rgba_float", 61, 19, 6, false, 0, false, 4},
    {"one_pixel", 1, 1, 3, false, 0, false, 0},
    {"one_column", 1, 200, 0, false, 0, false, 0},
    {"no_rows", 50, 0, 3, false, 0, false, 0},
    {"no_columns", 0, 10, 3, false, 0, false, 0},
};

// Prints the case name in failure messages instead of the raw struct bytes.
void PrintTo(const frame_case& c, std::ostream* os)
{
    *os << c.name;
}

class HistogramAgainstLiteral : public testing::TestWithParam<frame_case> {};

TEST_P(HistogramAgainstLiteral, SameCountsAndBins)
{
    const frame_case& c = GetParam();
    // Each case runs with three seeds. Raw counts are compared before the scaled bins, so a
    // counting mismatch is reported apart from a scaling one.
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        auto img = c.natural ? test_frames::natural(c.width, c.height, c.format, seed, c.bar, c.bottom_up, c.pad)
                             : test_frames::noise(c.width, c.height, c.format, seed, c.bottom_up, c.pad);
        std::uint32_t expected_counts[4][256];
        literal::count_image(*img, expected_counts);
        histogram_counts counts;
        qv1::count_histogram(*img, counts);
        ASSERT_EQ(0, std::memcmp(expected_counts, counts.counts, sizeof counts.counts)) << "seed " << seed;

        std::int32_t expected_bins[4][256];
        // The input and the output record must both carry exactly the literal scaled bins.
        ASSERT_TRUE(literal::histogram_of(img, expected_bins));
        const qv1::histogram_input in = qv1::calculate_histogram_for_input_image(img);
        const qv1::histogram_output out = qv1::calculate_histogram_for_output_image(img);
        EXPECT_TRUE(in.valid);
        EXPECT_TRUE(out.valid);
        EXPECT_EQ(0, std::memcmp(expected_bins, in.bins, sizeof in.bins)) << "seed " << seed;
        EXPECT_EQ(0, std::memcmp(expected_bins, out.bins, sizeof out.bins)) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, HistogramAgainstLiteral, testing::ValuesIn(frame_cases),
                         [](const testing::TestParamInfo<frame_case>& i) { return std::string(i.param.name); });

// A float frame one row high from ARGB pixels.
std::shared_ptr<qv1::image> row_of(std::initializer_list<argb_float> pixels, std::int32_t format = 3)
{
    // The noise frame only supplies a one-row buffer of the chosen format; put then overwrites
    // every pixel.
    auto img = test_frames::noise(pixels.size(), 1, format, 0);
    std::size_t x = 0;
    for (const argb_float& p : pixels)
        test_frames::put(*img, x++, 0, p);
    return img;
}

std::uint32_t total(const histogram_counts& c, int channel)
{
    // Sum of one channel's 256 levels, which is the number of pixels counted.
    std::uint32_t n = 0;
    for (int l = 0; l < 256; ++l)
        n += c.counts[channel][l];
    return n;
}

TEST(HistogramCounting, LeadingBlackRunAndAsManyTrailingColumnsAreLeftOut)
{
    // Alpha comes first, so k is opaque black and grey is opaque with level 128 in every channel,
    // since 0.5 * 255 = 127.5 rounds up.
    const argb_float k{1, 0, 0, 0}, grey{1, 0.5f, 0.5f, 0.5f};
    // Three black at each end: only the middle counts, including its black pixel.
    histogram_counts c;
    // The run is 3 and the width 9, so a black pixel counts only below column 6. Column 4 counts;
    // columns 6 to 8 do not.
    qv1::count_histogram(*row_of({k, k, k, grey, k, grey, k, k, k}), c);
    EXPECT_EQ(3u, total(c, 3));
    EXPECT_EQ(1u, c.counts[3][0]);
    EXPECT_EQ(2u, c.counts[3][128]);

    // black, grey, black, black: run 1; column 2 counts (2 < 4 - 1), column 3 does not.
    qv1::count_histogram(*row_of({k, grey, k, k}), c);
    EXPECT_EQ(2u, total(c, 3));
    EXPECT_EQ(1u, c.counts[3][0]);

    // A row that is black throughout counts nothing.
    qv1::count_histogram(*row_of({k, k, k, k}), c);
    // All four columns extend the run, so none of them is ever counted.
    EXPECT_EQ(0u, total(c, 3));
}

TEST(HistogramCounting, AlphaRule)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    histogram_counts c;
    // Alpha 0 and -1 fail the !(alpha <= 0) test. NaN compares false and so passes.
    qv1::count_histogram(*row_of({{0.0f, 1, 1, 1}, {-1.0f, 0.2f, 0.3f, 0.4f}, {nan, 0.5f, 0.5f, 0.5f}}), c);
    EXPECT_EQ(1u, total(c, 3));  // only the NaN alpha counts
    EXPECT_EQ(1u, c.counts[3][128]);
}

TEST(HistogramCounting, LevelsOfOutOfRangeComponents)
{
    histogram_counts c;
    // 16-bit: 32767 and above land in 255.
    auto deep = test_frames::noise(2, 1, 1, 0);
    // Format 1 holds two pixels of four 16-bit components in alpha, red, green, blue order, each
    // divided by 32767. 32767 reads as 1.0 and 65535 as about 2.0, and both reach level 255.
    const std::uint16_t px[8] = {32767, 32767, 40000, 65535, 32767, 65535, 100, 0};
    std::memcpy(deep->row(0), px, sizeof px);
    qv1::count_histogram(*deep, c);
    EXPECT_EQ(2u, c.counts[0][255]);  // 32767 and 65535
    EXPECT_EQ(1u, c.counts[1][255]);  // 40000
    EXPECT_EQ(1u, c.counts[2][255]);  // 65535

    // Float -0.2 counts in 0, 1.5 in 255; red 1 alone gives luma 85.
    qv1::count_histogram(*row_of({{1, 1.5f, -0.2f, 0.5f}, {1, 1, 0, 0}}), c);
    // c is reused without clearing, so these totals hold only if count_histogram resets it.
    // Otherwise red 255 would show the earlier 2 plus these 2.
    EXPECT_EQ(2u, c.counts[0][255]);
    EXPECT_EQ(2u, c.counts[1][0]);
    EXPECT_EQ(1u, c.counts[2][128]);
    EXPECT_EQ(1u, c.counts[2][0]);
    EXPECT_EQ(1u, c.counts[3][85]);
}

TEST(HistogramCounting, BottomUpGivesTheSameBins)
{
    // Same seed and bar; only the bottom_up flag differs, so the bins must not depend on the
    // stored row order.
    auto up = test_frames::natural(150, 60, 3, 7, 4, false);
    auto down = test_frames::natural(150, 60, 3, 7, 4, true);
    const auto a = qv1::calculate_histogram_for_input_image(up);
    const auto b = qv1::calculate_histogram_for_input_image(down);
    EXPECT_EQ(0, std::memcmp(a.bins, b.bins, sizeof a.bins));
}

TEST(HistogramRecords, BlackFrameIsValidWithEmptyBins)
{
    auto black = test_frames::natural(40, 30, 3, 1, 20);  // bars cover the frame
    const auto h = qv1::calculate_histogram_for_input_image(black);
    EXPECT_TRUE(h.valid);
    for (int ch = 0; ch < 4; ++ch)
        for (int l = 0; l < 256; ++l)
            ASSERT_EQ(0, h.bins[ch][l]);
    // With a zero luma total the low and high searches keep the outer indices 0 and 255.
    EXPECT_EQ(0, h.low_index);
    EXPECT_EQ(255, h.high_index);
}

TEST(HistogramRecords, NoImageOrNoFormatIsNotValid)
{
    EXPECT_FALSE(qv1::calculate_histogram_for_input_image(nullptr).valid);
    EXPECT_FALSE(qv1::calculate_histogram_for_output_image(nullptr).valid);
    // A default-constructed image must not be analysed.
    auto none = std::make_shared<qv1::image>();
    EXPECT_FALSE(qv1::calculate_histogram_for_input_image(none).valid);
    // Code 9 lies outside the analysed codes 0 to 6.
    none->format = 9;
    EXPECT_FALSE(qv1::calculate_histogram_for_output_image(none).valid);
    none->format = qv1::image_format_argb_float;  // rows promised, no buffer
    none->width = 4;
    none->height = 4;
    EXPECT_FALSE(qv1::calculate_histogram_for_input_image(none).valid);
    // An invalid record still carries the defaults: indices 0 and 255 and a zero white level.
    const auto h = qv1::calculate_histogram_for_input_image(nullptr);
    EXPECT_EQ(0, h.low_index);
    EXPECT_EQ(255, h.high_index);
    EXPECT_EQ(0.0f, h.white_level);
}

TEST(HistogramScaling, PeakBecomes10000Or9999)
{
    struct scaling_case {
        std::uint32_t peak;
        std::int32_t scaled;
    };
    // The scale is 10000 / peak in float and the product is truncated. For peaks such as 549 the
    // rounded quotient times the peak falls just short of 10000, giving 9999.
    const scaling_case cases[] = {{549, 9999}, {579, 9999}, {587, 9999}, {1, 10000}, {550, 10000}, {10000, 10000}};
    for (const scaling_case& s : cases) {
        histogram_counts c{};
        c.counts[0][10] = s.peak;
        // The half-peak bin must follow the same float expression that literal::histogram_of uses.
        c.counts[0][11] = s.peak / 2;
        std::int32_t bins[4][256];
        qv1::scale_histogram(c, bins);
        EXPECT_EQ(s.scaled, bins[0][10]) << "peak " << s.peak;
        EXPECT_EQ(static_cast<std::int32_t>(static_cast<float>(s.peak / 2) * (10000.0f / static_cast<float>(s.peak))),
                  bins[0][11]);
        EXPECT_EQ(0, bins[1][0]);  // an empty channel scales by 1
    }
}

TEST(HistogramOfColors, EveryElementCounts)
{
    // In ARGB order: transparent black, opaque red, transparent white and opaque mid grey.
    std::vector<argb_float> colors = {{0, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 1, 1}, {1, 0.5f, 0.5f, 0.5f}};
    std::int32_t bins[4][256];
    qv1::calculate_histogram_of_colors(colors, bins);
    // Red holds levels 0, 255, 255 and 128, so the peak is 2 and the scale 5000. The luma levels
    // 0, 85, 255 and 128 occur once each and scale to 10000.
    EXPECT_EQ(5000, bins[0][0]);
    EXPECT_EQ(10000, bins[0][255]);
    EXPECT_EQ(10000, bins[3][0]);  // black and transparent are counted here
    EXPECT_EQ(10000, bins[3][85]);
    EXPECT_EQ(10000, bins[3][128]);
}

} // namespace
