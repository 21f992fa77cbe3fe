/*
 * Checks qv1's colour analysis two ways. Histograms from natural test frames or from random bins,
 * some damaged, go through the table build on both the CPU's best path and the baseline, and the
 * resulting record and table must equal the literal reference byte for byte. Worked cases then pin
 * black and white points, the grey adjust, single colours through calculate_color and the identity
 * table to exact numbers.
 */
#include "tonvane/color_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "literal_reference.h"
#include "test_frames.h"
#include "tonvane/histogram_analysis.h"

namespace {

using qv1::argb_float;
using qv1::histogram_input;

histogram_input natural_histogram(std::uint32_t seed)
{
    return qv1::calculate_histogram_for_input_image(test_frames::natural(480, 270, 3, seed, 6));
}

// Each bin of every channel is zero with a chance of zero_percent; otherwise 0..10000, or any
// 32-bit value including negatives when wild.
histogram_input random_histogram(std::uint32_t seed, int zero_percent, bool wild)
{
    std::mt19937 rng(seed);
    histogram_input h = qv1::make_initial_histogram_input();
    h.valid = true;
    for (auto& channel : h.bins)
        for (auto& bin : channel) {
            if (static_cast<int>(rng() % 100) < zero_percent)
                bin = 0;
            else if (wild)  // a damaged blob: any 32-bit value
                bin = static_cast<std::int32_t>(rng());
            else
                bin = static_cast<std::int32_t>(rng() % 10001);
        }
    return h;
}

// Sliders over their whole ranges; black and white points come half the time from fixed values,
// including 0, the default 0.1 and one just above it.
qv1::lut_settings random_settings(std::mt19937& rng)
{
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float points[] = {0.0f, 0.05f, 0.1f, 0.1000001f, 3.0f, 10.0f};
    qv1::lut_settings s;
    s.lo = uniform(0.0f, 80.0f) / 100.0f;
    s.hi = uniform(0.0f, 80.0f) / 100.0f;
    s.bp = rng() % 2 ? points[rng() % 6] : uniform(0.0f, 10.0f);
    s.wp = rng() % 2 ? points[rng() % 6] : uniform(0.0f, 10.0f);
    s.gamma = uniform(0.1f, 10.0f);
    s.filmic = uniform(0.0f, 100.0f) / 100.0f;
    s.sat = uniform(0.0f, 200.0f) / 100.0f;
    return s;
}

constexpr qv1::lut_settings default_settings{0.005f, 0.005f, 0.1f, 0.1f, 1.0f, 0.8f, 1.0f};

// Both table builds (the CPU's best and the baseline) against the literal one.
void expect_same_as_literal(const histogram_input& h, const qv1::lut_settings& s, const char* what)
{
    // The build also writes into the histogram record, so each side works on a copy and the
    // records are compared too.
    histogram_input expected = h;
    // Both tables start at -1, so an entry written by one side and skipped by the other shows up.
    std::vector<argb_float> expected_table(qv1::lut_entries, argb_float{-1, -1, -1, -1});
    literal::result_lut(expected, s.lo, s.hi, s.bp, s.wp, s.gamma, s.filmic, s.sat, expected_table);
    for (bool baseline : {false, true}) {
        qv1::set_table_build_baseline_only(baseline);
        histogram_input fast = h;
        std::vector<argb_float> table(qv1::lut_entries, argb_float{-1, -1, -1, -1});
        qv1::calculate_result_lut(fast, s, table.data());
        // Reset before the asserts, which return early, so a failure cannot leave later tests on
        // the baseline.
        qv1::set_table_build_baseline_only(false);
        // memcmp demands bit-equal results, not close ones.
        ASSERT_EQ(0, std::memcmp(&expected, &fast, sizeof fast)) << what << " baseline " << baseline;
        ASSERT_EQ(0, std::memcmp(expected_table.data(), table.data(), table.size() * sizeof(argb_float)))
            << what << " baseline " << baseline;
    }
}

TEST(ColorAnalysisAgainstLiteral, NaturalHistograms)
{
    // A fixed seed makes the random sliders the same on every run.
    std::mt19937 rng(11);
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        const histogram_input h = natural_histogram(seed);
        expect_same_as_literal(h, default_settings, "defaults");
        for (int k = 0; k < 3; ++k)
            expect_same_as_literal(h, random_settings(rng), "random sliders");
    }
}

TEST(ColorAnalysisAgainstLiteral, RandomAndDegenerateHistograms)
{
    std::mt19937 rng(5);
    struct histogram_case {
        int zero_percent;
        bool wild;
    };
    // 100 % zeros gives an empty histogram; wild bins stand for damaged data.
    const histogram_case cases[] = {{0, false}, {50, false}, {97, false}, {100, false}, {30, true}, {90, true}};
    for (const histogram_case& c : cases)
        for (std::uint32_t seed = 1; seed <= 3; ++seed)
            expect_same_as_literal(random_histogram(seed * 31 + c.zero_percent, c.zero_percent, c.wild),
                                   random_settings(rng), c.wild ? "wild" : "random");
}

TEST(ColorAnalysisAgainstLiteral, SingleLumaLevelGivesZeroSpan)
{
    // All luma at one level: black and white level meet and the stretch divides by zero.
    histogram_input h = random_histogram(4, 60, false);
    // Channel 3 holds luma; 10000 counts at level 100 and none elsewhere.
    for (int l = 0; l < 256; ++l)
        h.bins[3][l] = l == 100 ? 10000 : 0;
    histogram_input probe = h;
    qv1::calculate_black_white_points(probe, 0.1f, 0.1f, 1.0f);
    // Confirms the zero span is really reached, so the comparisons below cover it.
    ASSERT_EQ(probe.black_level, probe.white_level);
    expect_same_as_literal(h, {0.005f, 0.005f, 0.1f, 0.1f, 1.0f, 1.0f, 1.0f}, "zero span");
    expect_same_as_literal(h, {0.3f, 0.2f, 0.1f, 0.1f, 2.5f, 1.0f, 1.7f}, "zero span, gamma");
}

TEST(ColorAnalysisAgainstLiteral, LowAndHighColorsOverEverySplit)
{
    // Every low and high index the sliders can reach on one natural histogram.
    const histogram_input base = natural_histogram(9);
    // lo and hi always add up to 0.8.
    for (float lo = 0.0f; lo <= 0.8f; lo += 0.05f) {
        histogram_input fast = base, slow = base;
        qv1::calculate_low_and_high_colors(fast, lo, 0.8f - lo);
        literal::low_and_high_colors(slow, lo, 0.8f - lo);
        ASSERT_EQ(0, std::memcmp(&fast, &slow, sizeof fast)) << "lo " << lo;
    }
}

TEST(ColorAnalysis, InvalidAnalysisLeavesTableAndRecord)
{
    histogram_input h = natural_histogram(2);
    h.valid = false;
    const histogram_input before = h;
    // Sentinels 7 and 9 show whether anything was written.
    std::vector<argb_float> table(qv1::lut_entries, argb_float{7, 7, 7, 7});
    qv1::calculate_result_lut(h, default_settings, table.data());
    EXPECT_EQ(0, std::memcmp(&before, &h, sizeof h));
    EXPECT_EQ(7.0f, table[12345].red);
    argb_float out{9, 9, 9, 9};
    qv1::calculate_color(h, {1, 0.5f, 0.5f, 0.5f}, out, 1.0f, 1.0f);
    EXPECT_EQ(9.0f, out.red);
}

TEST(ColorAnalysis, EmptyHistogramGivesNeutralResultsWhateverTheSliders)
{
    std::mt19937 rng(3);
    for (int k = 0; k < 5; ++k) {
        // Every bin zero: an empty histogram.
        histogram_input h = random_histogram(1, 100, false);
        const qv1::lut_settings s = k == 0 ? default_settings : random_settings(rng);
        std::vector<argb_float> table(qv1::lut_entries);
        qv1::calculate_result_lut(h, s, table.data());
        EXPECT_EQ(0, h.low_index);
        EXPECT_EQ(255, h.high_index);
        EXPECT_EQ((argb_float{255, 0, 0, 0}), h.low_color);
        EXPECT_EQ((argb_float{255, 0, 0, 0}), h.high_color);
        for (int c = 0; c < 3; ++c)
            for (int m = 0; m < 256; ++m)
                ASSERT_EQ(m, h.curves[c][m]);
        EXPECT_EQ(0.0f, h.black_level);
        EXPECT_EQ(255.0f, h.white_level);
    }
}

TEST(ColorAnalysis, BlackAndWhitePointsAtZeroWithFullFilmicKeepLevels)
{
    for (std::uint32_t seed : {4u, 5u}) {
        histogram_input h = natural_histogram(seed);
        // With levels 0 and 1 empty, bp and wp 0 and filmic 1 keep the levels at 0 and 255 while
        // black_base moves above 0.
        h.bins[3][0] = h.bins[3][1] = 0;  // the 0.1 % levels lie inside
        qv1::calculate_black_white_points(h, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(0.0f, h.black_level);
        EXPECT_EQ(255.0f, h.white_level);
        EXPECT_GT(h.black_base, 0.0f);
    }
}

TEST(ColorAnalysis, BlackAndWhitePointsFromAKnownHistogram)
{
    // 1000 luma counts: 10 at each of levels 10..109.
    histogram_input h = qv1::make_initial_histogram_input();
    h.valid = true;
    for (int l = 10; l < 110; ++l)
        h.bins[3][l] = 10;
    // bp 0.05: half of the 0.1 % level (10); wp 0.1 keeps W1 = 109.
    qv1::calculate_black_white_points(h, 0.05f, 0.1f, 1.0f);
    EXPECT_EQ(10.0f, h.black_base);
    EXPECT_EQ(5.0f, h.black_level);
    EXPECT_EQ(109.0f, h.white_base);
    EXPECT_EQ(109.0f, h.white_level);
    // bp 10 reaches the 10 % level (19: 100 counts); wp 10 the level 100 from the top.
    qv1::calculate_black_white_points(h, 10.0f, 10.0f, 1.0f);
    EXPECT_EQ(10.0f, h.black_base);
    EXPECT_EQ(19.0f, h.black_level);
    EXPECT_EQ(109.0f, h.white_base);  // strictly above 1 count: level 109 holds 10
    EXPECT_EQ(100.0f, h.white_level);
    // Filmic 0 pulls both levels out by their distance from the ends.
    qv1::calculate_black_white_points(h, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(-10.0f, h.black_level);
    EXPECT_EQ(255.0f + 146.0f, h.white_level);
}

TEST(ColorAnalysis, FullFilmicMovesTheLowColourOntoItsGrey)
{
    histogram_input h = qv1::make_initial_histogram_input();
    h.valid = true;
    h.low_index = 40;
    h.high_index = 255;
    h.low_color = {255, 30, 20, 10};
    h.high_color = {255, 200, 200, 200};
    qv1::calculate_gray_adjust(h, 1.0f);
    // The low colour (30, 20, 10) has grey 20: red 30 drops to 20, clamped at 0, so m = 5 gives 0.
    for (int m = 0; m <= 30; ++m)
        ASSERT_EQ(std::max(0, m - 10), h.curves[0][m]) << m;
    for (int m = 0; m <= 20; ++m)
        ASSERT_EQ(m, h.curves[1][m]) << m;  // green is the grey already
    // Blue rises by 10: m = 10 gives 20.
    for (int m = 0; m <= 10; ++m)
        ASSERT_EQ(m + 10, h.curves[2][m]) << m;
    EXPECT_EQ(255, h.curves[0][255]);  // no high point: the top stays
    // Between the points the curve is interpolated: red 30 -> 20, 255 -> 255.
    EXPECT_EQ(static_cast<int>(lroundf(235.0f * ((100.0f - 30.0f) / 225.0f) + 20.0f)), h.curves[0][100]);
}

// Identity curves and the given levels, the rest as the initial record.
histogram_input identity_analysis(float black_level, float white_level)
{
    histogram_input h = qv1::make_initial_histogram_input();
    h.valid = true;
    for (int c = 0; c < 3; ++c)
        for (int m = 0; m < 256; ++m)
            h.curves[c][m] = static_cast<std::uint8_t>(m);
    h.black_level = black_level;
    h.white_level = white_level;
    return h;
}

// Each of the 32 grid steps per channel scaled to 0..1, alpha 1.
argb_float grid(int i, int j, int k)
{
    return {1.0f, static_cast<float>(i) / 31.0f, static_cast<float>(j) / 31.0f, static_cast<float>(k) / 31.0f};
}

TEST(ColorAnalysis, WorkedColours)
{
    argb_float out{};
    const histogram_input plain = identity_analysis(0.0f, 255.0f);

    qv1::calculate_color(plain, grid(31, 0, 0), out, 1.0f, 1.0f);
    EXPECT_EQ(1.0f, out.red);
    EXPECT_EQ(0.0f, out.green);
    // Blue is not exactly 0 but 6 × 2^-24, pinned bit for bit.
    EXPECT_EQ(6.0f * std::ldexp(1.0f, -24), out.blue);
    EXPECT_EQ(3.5762787e-07f, out.blue);

    // Grey is (1 + 0) / 2 = 0.5 and saturation 0.5 moves halfway to it: red 0.75, blue 0.25; green
    // grid 15 is level 123, 0.482, moving to 0.491.
    qv1::calculate_color(plain, grid(31, 15, 0), out, 1.0f, 0.5f);
    EXPECT_EQ(0.75f, out.red);
    EXPECT_FLOAT_EQ(0.49117649f, out.green);
    EXPECT_EQ(0.25f, out.blue);

    // Grid 16 is level 131 and gamma 2 takes the square root: sqrt(131 / 255) ≈ 0.7167.
    qv1::calculate_color(plain, grid(16, 16, 16), out, 2.0f, 1.0f);
    EXPECT_EQ(out.red, out.green);
    EXPECT_EQ(out.red, out.blue);
    EXPECT_NEAR(0.716747f, out.red, 1e-6f);
    EXPECT_EQ(std::sqrt(131.0f / 255.0f), out.red);

    const histogram_input stretched = identity_analysis(20.0f, 235.4f);
    // The span 215.4 truncates to 215: red grid 20 is level 164, (164 - 20) × 255 / 215 = 170.8,
    // rounded to 171.
    qv1::calculate_color(stretched, grid(20, 10, 5), out, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(171.0f / 255.0f, out.red);
    EXPECT_FLOAT_EQ(74.0f / 255.0f, out.green);
    EXPECT_FLOAT_EQ(25.0f / 255.0f, out.blue);
}

TEST(ColorAnalysis, GridLevelsAndGreys)
{
    // Grid 31 reads level 255, grid 1 level 8: curves that mark the level.
    histogram_input h = identity_analysis(0.0f, 255.0f);
    argb_float out{};
    qv1::calculate_color(h, grid(31, 1, 0), out, 1.0f, 0.0f);  // saturation 0: grey of L
    EXPECT_EQ(out.red, out.green);
    EXPECT_EQ((255.0f / 255.0f + 0.0f) * 0.5f, out.red);
    qv1::calculate_color(h, grid(1, 1, 1), out, 1.0f, 1.0f);
    // Grid 1 is level 1 × 255 / 31 = 8.2, cut to 8.
    EXPECT_EQ(8.0f / 255.0f, out.red);
    EXPECT_EQ(8.0f / 255.0f, out.blue);

    // Saturation 0 gives grey entries everywhere; a grey stays grey at gamma 1.
    histogram_input n = natural_histogram(6);
    std::vector<argb_float> table(qv1::lut_entries);
    qv1::lut_settings s = default_settings;
    s.sat = 0.0f;
    // Every entry must be grey and opaque with alpha 255.
    qv1::calculate_result_lut(n, s, table.data());
    for (const argb_float& e : table) {
        ASSERT_EQ(e.red, e.green);
        ASSERT_EQ(e.red, e.blue);
        ASSERT_EQ(255.0f, e.alpha);
    }
    const histogram_input plain = identity_analysis(0.0f, 255.0f);
    for (int g = 0; g < 32; ++g) {
        qv1::calculate_color(plain, grid(g, g, g), out, 1.0f, 1.0f);
        // Integer division: g = 16 gives 131.
        const float expected = static_cast<float>(g * 255 / 31) / 255.0f;
        ASSERT_EQ(expected, out.red) << g;
        ASSERT_EQ(expected, out.green) << g;
        ASSERT_EQ(expected, out.blue) << g;
    }
}

TEST(ColorAnalysis, ZeroSpanStaysInRange)
{
    // White level minus black level truncates to 0: the stretch divides by zero.
    for (float black : {100.0f, 100.5f, 0.0f}) {
        // A span of 0.5 truncates to 0; black 100.5 checks the same for a fractional level.
        histogram_input h = identity_analysis(black, black + 0.5f);
        for (int i = 0; i < 32; i += 3) {
            argb_float out{};
            qv1::calculate_color(h, grid(i, 31 - i, i / 2), out, 1.0f, 1.0f);
            for (float v : {out.red, out.green, out.blue}) {
                ASSERT_FALSE(std::isnan(v));
                ASSERT_GE(v, 0.0f);
                ASSERT_LE(v, 1.0f);
            }
        }
    }
}

TEST(ColorAnalysis, LowIndexZeroMakesTheLowColourGrey)
{
    histogram_input h = natural_histogram(8);
    // lo 0 puts the low index at 0, where the low colour must come out grey and opaque.
    qv1::calculate_low_and_high_colors(h, 0.0f, 0.0f);
    EXPECT_EQ(0, h.low_index);
    EXPECT_EQ(h.low_color.red, h.low_color.green);
    EXPECT_EQ(h.low_color.red, h.low_color.blue);
    EXPECT_EQ(255.0f, h.low_color.alpha);
}

TEST(ColorAnalysis, IdentityTable)
{
    std::vector<argb_float> table(qv1::lut_entries);
    qv1::fill_identity_lut(table.data());
    // The index packs 5 bits per channel as red × 1024 + green × 32 + blue, so 32767 is 31 in
    // every channel.
    EXPECT_EQ((argb_float{1, 0, 0, 0}), table[0]);
    EXPECT_EQ((argb_float{1, 1, 1, 1}), table[32767]);
    EXPECT_EQ((argb_float{1, 3 / 31.0f, 4 / 31.0f, 5 / 31.0f}), table[3 * 1024 + 4 * 32 + 5]);
}

} // namespace
