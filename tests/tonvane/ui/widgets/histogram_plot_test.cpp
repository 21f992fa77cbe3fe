/*
 * Checks the histogram plot's helpers, which form one pipeline: height_scales turns a plot height
 * into a table of heights for values 1 to 9999, logarithmic or linear; store_clamped keeps the
 * channels clamped into that range and reports whether they changed; layout places bin i at an x
 * and reads a value's y from the table; curve gives one such point per bin.
 */
#include "histogram_plot.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using qv1::histogram_plot::height_scales;
using qv1::histogram_plot::layout;
using qv1::histogram_plot::store_clamped;
using channels = std::vector<std::vector<std::int32_t>>;

TEST(HistogramPlot, LogarithmicTableRisesFromAboutFourPercentToJustUnderTheHeight)
{
    const auto table = height_scales(80.0f, true);
    // The expectations follow height × log10(v + 0.5) / 4: for v = 1, log10(1.5) / 4 ≈ 0.04402,
    // and log10(9999.5) stays just under 4.
    EXPECT_NEAR(table[1], 80.0 * 0.04402, 0.001);
    EXPECT_LT(table[9999], 80.0f);
    EXPECT_GT(table[9999], 79.999f);
    EXPECT_FLOAT_EQ(table[10], 80.0f * std::log10(10.5f) / 4.0f);
    for (std::size_t v = 2; v < table.size(); ++v)
        ASSERT_GT(table[v], table[v - 1]) << v;
}

TEST(HistogramPlot, LinearTableIsProportional)
{
    const auto table = height_scales(100.0f, false);
    EXPECT_FLOAT_EQ(table[9999], 100.0f);
    EXPECT_FLOAT_EQ(table[1], 100.0f / 9999.0f);
    // Linear heights are height × v / 9999, so 5000 gives 100 × 5000 / 9999 ≈ 50.005.
    EXPECT_NEAR(table[5000], 50.005, 0.001);
}

struct store_case {
    const char* name;
    channels data;
    channels stored;       // after the first call
    bool changed_again;    // whether a second call with the same data counts as a change
};

class HistogramStore : public testing::TestWithParam<store_case> {};

TEST_P(HistogramStore, ClampsAndComparesWithTheClampedValues)
{
    const auto& c = GetParam();
    channels stored;
    EXPECT_TRUE(store_clamped(stored, c.data));
    EXPECT_EQ(stored, c.stored);
    // The second call compares the raw data with the clamped copy, so data holding any value
    // outside 1 to 9999 counts as a change every time.
    EXPECT_EQ(store_clamped(stored, c.data), c.changed_again);
    EXPECT_EQ(stored, c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistogramStore,
    testing::Values(
        store_case{"in_range", {{1, 2, 500, 9999}, {7}}, {{1, 2, 500, 9999}, {7}}, false},
        store_case{"zero_and_negative_become_one", {{0, -3, 1}}, {{1, 1, 1}}, true},
        store_case{"analysis_peak_becomes_9999", {{10000, 5, 20000}}, {{9999, 5, 9999}}, true},
        store_case{"empty_channel", {{}, {3}}, {{}, {3}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistogramPlot, OtherChannelCountOrLengthIsAChange)
{
    channels stored;
    store_clamped(stored, {{5, 6}, {7, 8}});
    EXPECT_TRUE(store_clamped(stored, {{5, 6}}));
    EXPECT_TRUE(store_clamped(stored, {{5, 6, 7}}));
    EXPECT_TRUE(store_clamped(stored, {{5, 9, 7}}));
    EXPECT_TRUE(store_clamped(stored, {}));
    EXPECT_TRUE(stored.empty());
}

TEST(HistogramPlot, BinsSpanTheWidthAndValuesRiseFromTheBottom)
{
    // The editor's histogram: 432 × 80 at (25, 62.5), 256 bins.
    const layout where(25.0, 62.5, 432.0, 80.0, 256);
    const auto table = height_scales(80.0f, true);
    EXPECT_DOUBLE_EQ(where.x(0), 25.0);
    // Bins run from left to left + width with step width / (bins − 1): 25 + 255 × 432 / 255 = 457.
    EXPECT_NEAR(where.x(255), 457.0, 1e-3);
    EXPECT_FLOAT_EQ(where.step, 432.0f / 255.0f);
    // y is the bottom, 62.5 + 80 = 142.5, less the table height, so value 1 sits about 3.5 above
    // the bottom and 9999 at the top.
    EXPECT_NEAR(where.y(1, table), 142.5 - 80.0 * 0.04402, 0.001);
    EXPECT_NEAR(where.y(9999, table), 62.5, 0.001);
    // Values outside the table are read as its ends.
    EXPECT_DOUBLE_EQ(where.y(-4, table), where.y(1, table));
    EXPECT_DOUBLE_EQ(where.y(10000, table), where.y(9999, table));

    const auto points = qv1::histogram_plot::curve({1, 9999, 100}, where, table);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[1].x, where.x(1));
    EXPECT_DOUBLE_EQ(points[2].y, where.y(100, table));
}

TEST(HistogramPlot, FewerThanTwoBinsCannotBePlotted)
{
    EXPECT_FALSE(layout::plottable(0));
    EXPECT_FALSE(layout::plottable(1));
    EXPECT_TRUE(layout::plottable(2));
    // With one bin, width / (bins − 1) has nothing to divide by, and step is 0.
    EXPECT_EQ(layout(0, 0, 100, 50, 1).step, 0.0f);
}

} // namespace
