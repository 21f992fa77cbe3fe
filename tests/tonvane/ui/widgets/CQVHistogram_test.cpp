/*
 * Tests the histogram view by rendering it offscreen and checking its pixels, reference images and
 * redraw counts. The counting_histogram subclass counts invalid() calls, so a test can show that
 * only real changes cause a redraw. analysis_like builds four bell-shaped channels that peak at
 * 10000. bin_x maps bins 0 to 255 across the 432-pixel width, so tests can find markers and peaks.
 * The tests cover the placeholder, curves and markers, clamping to 1..9999, the marker rules,
 * empty or one-bin data, and the generated development data.
 */
#include "CQVHistogram.h"

#include <cmath>

#include <gtest/gtest.h>

#include "offscreen_render.h"

namespace {

using namespace VSTGUI;
using widgets_test::pixel;
using widgets_test::render;
using widgets_test::rgba;
using data = std::vector<std::vector<int>>;

// Counts the redraw requests the view makes.
class counting_histogram : public qv1::CQVHistogram {
public:
    using qv1::CQVHistogram::CQVHistogram;
    void invalid() override
    {
        ++invalidations;
        // The count is kept before the base call, so drawing is unchanged and each request is
        // still counted.
        qv1::CQVHistogram::invalid();
    }
    int invalidations = 0;
};

// Four channels of 256 bins shaped like an analysis record: each peaks at 10000.
data analysis_like()
{
    data d(4, std::vector<int>(256));
    // Red peaks at bin 70, green at 120 and blue at 170, and the fourth channel spreads widest
    // around 120; the tests read it as luma.
    const double centres[4] = {70, 120, 170, 120};
    const double widths[4] = {25, 30, 20, 50};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i) {
            // t is the distance from the centre in widths: at the centre exp(0) gives 10000, and
            // one width away exp(-1) gives 3679.
            const double t = (i - centres[k]) / widths[k];
            d[k][i] = static_cast<int>(std::lround(10000.0 * std::exp(-t * t)));
        }
    return d;
}

const CRect view_rect(0, 0, 432, 80);

double bin_x(int bin)
{
    // Bin 0 lands on x 0 and bin 255 on x 432; bin 40 lands on 67.76 and bin 215 on 364.24.
    return bin * (432.0 / 255.0);
}

// A white pixel within a pixel of x: lines are drawn on the pixel grid.
bool white_near(COffscreenContext* image, double x, int y)
{
    // Checks columns x-1 to x+1, with x truncated, and skips any column outside the 432-pixel
    // image.
    for (int dx = -1; dx <= 1; ++dx) {
        const int column = static_cast<int>(x) + dx;
        if (column >= 0 && column < 432 && pixel(image, column, y) == rgba{255, 255, 255, 255})
            return true;
    }
    return false;
}
constexpr rgba background{35, 35, 35, 255};

TEST(CQVHistogram, WithoutDataPaintsThePlaceholderCentred)
{
    auto view = makeOwned<qv1::CQVHistogram>(view_rect, "In", "Loading...");
    auto image = render(view, 432, 80);
    EXPECT_EQ(pixel(image, 2, 2), background);
    EXPECT_EQ(pixel(image, 429, 77), background);
    // The text's ink is centred horizontally and sits on the vertical centre.
    int left = 432, right = -1, top = 80, bottom = -1;
    // Any pixel whose red exceeds 80 is brighter than the background's 35, so it counts as text
    // ink in the bounding box.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 432; ++x)
            if (pixel(image, x, y).r > 80) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "no placeholder drawn";
    // The midpoint of the ink must lie within 3 pixels of 216, half of 432.
    EXPECT_NEAR((left + right) / 2.0, 216, 3);
    EXPECT_LT(top, 40);
    EXPECT_GE(bottom, 38);
    EXPECT_LE(bottom, 44) << "only descenders go below the baseline";
    EXPECT_TRUE(widgets_test::matches_reference(image, "histogram_placeholder"));
}

TEST(CQVHistogram, DrawsTheCurvesOverTheGreyAreaWithMarkersAndTitle)
{
    auto view = makeOwned<qv1::CQVHistogram>(view_rect, "In", "Loading...");
    view->setHistogramData(analysis_like());
    view->setLowMarker(40);
    view->setHighMarker(215);
    auto image = render(view, 432, 80);
    EXPECT_TRUE(widgets_test::matches_reference(image, "histogram_channels"));

    // The luma area is grey below its curve; far from its peak it is low.
    EXPECT_EQ(pixel(image, 203, 78), (rgba{100, 100, 100, 255}));
    // Markers run from top to bottom in white at x(40) and x(215).
    for (const int bin : {40, 215})
        for (const int y : {5, 40, 75})
            EXPECT_TRUE(white_near(image, bin_x(bin), y)) << bin << " " << y;
    // The red, green and blue curves peak at the top edge in their colours.
    const rgba red = pixel(image, static_cast<int>(bin_x(70)), 0);
    EXPECT_GT(red.r, 150);
    EXPECT_LT(red.g, 60);
    const rgba blue = pixel(image, static_cast<int>(bin_x(170)), 0);
    EXPECT_GT(blue.b, 150);
    EXPECT_LT(blue.r, 60);
}

TEST(CQVHistogram, OutOfRangeValuesAreDrawnAsTheRangeEnds)
{
    data raw = analysis_like();
    // Zero, a negative value, exactly 10000 and a value far above it all lie outside the stored
    // range 1..9999.
    raw[0][10] = 0, raw[1][20] = -7, raw[3][200] = 10000, raw[2][5] = 123456;
    data clamped = raw;
    for (auto& c : clamped)
        for (auto& v : c)
            v = std::clamp(v, 1, 9999);
    auto a = makeOwned<qv1::CQVHistogram>(view_rect, "Out", "");
    auto b = makeOwned<qv1::CQVHistogram>(view_rect, "Out", "");
    a->setHistogramData(raw);
    b->setHistogramData(clamped);
    EXPECT_EQ(a->getHistogramData(), b->getHistogramData());
    EXPECT_TRUE(widgets_test::same_pixels(render(a, 432, 80), render(b, 432, 80)));
}

TEST(CQVHistogram, MarkersNeedBothValuesAndABinInRange)
{
    auto view = makeOwned<qv1::CQVHistogram>(view_rect, "In", "");
    view->setHistogramData(analysis_like());
    auto plain = render(view, 432, 80);
    // Precondition: with no markers set there is no white near bin 128.
    ASSERT_FALSE(white_near(plain, bin_x(128), 5));

    view->setLowMarker(128);
    EXPECT_TRUE(widgets_test::same_pixels(plain, render(view, 432, 80))) << "one marker alone is not drawn";

    // A negative analysis index arrives sign-extended: never drawn.
    view->setHighMarker(static_cast<std::size_t>(static_cast<std::int64_t>(-1)));
    auto low_only = render(view, 432, 80);
    EXPECT_TRUE(white_near(low_only, bin_x(128), 5));
    // The right edge is unchanged, so the out-of-range high marker draws nothing, while the low
    // marker now appears.
    EXPECT_EQ(pixel(low_only, 431, 5).r, pixel(plain, 431, 5).r);
}

TEST(CQVHistogram, RedrawsOnlyWhenSomethingChanged)
{
    auto view = makeOwned<counting_histogram>(view_rect, "In", "");
    const data in_range = {{1, 5000, 9999}, {3, 4, 5}};
    view->setHistogramData(in_range);
    view->setHistogramData(in_range);
    // The second call stores data equal to the first, so only one redraw is requested.
    EXPECT_EQ(view->invalidations, 1);

    // Analysis records peak at 10000: the stored 9999 never equals it.
    const data with_peak = {{1, 10000, 5}};
    view->setHistogramData(with_peak);
    view->setHistogramData(with_peak);
    // Each call compares 10000 against the stored 9999 and finds a change, so both calls redraw: 1
    // + 2 = 3.
    EXPECT_EQ(view->invalidations, 3);

    view->setLowMarker(3);
    view->setLowMarker(3);
    view->setHighMarker(3);
    view->setHighMarker(4);
    // Low 3 redraws, its repeat does not, high 3 redraws and high 4 redraws: 3 + 3 = 6.
    EXPECT_EQ(view->invalidations, 6);
    EXPECT_EQ(view->getLowMarker(), 3u);
    EXPECT_EQ(view->getHighMarker(), 4u);
}

TEST(CQVHistogram, EmptyDataBringsThePlaceholderBackAndShortChannelsDrawNoCurve)
{
    auto view = makeOwned<qv1::CQVHistogram>(view_rect, "In", "Loading...");
    auto placeholder = render(view, 432, 80);
    view->setHistogramData(analysis_like());
    // Clearing the data must give back exactly the placeholder image rendered before any data was
    // set.
    view->setHistogramData({});
    EXPECT_TRUE(widgets_test::same_pixels(placeholder, render(view, 432, 80)));

    // A last channel of one bin has no step: background and title only.
    auto single = makeOwned<qv1::CQVHistogram>(view_rect, "", "");
    single->setHistogramData({{5000}, {5000}});
    // Row 60 in the middle column stays background, so no curve is drawn for the one-bin channel.
    EXPECT_EQ(pixel(render(single, 432, 80), 216, 60), background);
}

TEST(CQVHistogram, DevelopmentDataHasFourChannelsOfAHundredBins)
{
    // Both generators must give 4 channels of 100 bins, with channel 3 the integer mean of the
    // first three.
    for (const auto& d : {qv1::CQVHistogram::generateTestData(), qv1::CQVHistogram::generateTestDataWithZeros()}) {
        ASSERT_EQ(d.size(), 4u);
        for (const auto& c : d)
            EXPECT_EQ(c.size(), 100u);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(d[3][i], (d[0][i] + d[1][i] + d[2][i]) / 3);
    }
    const auto zeros = qv1::CQVHistogram::generateTestDataWithZeros();
    EXPECT_EQ(zeros[0][10], 0);
    EXPECT_EQ(zeros[0][11], 0);
    EXPECT_EQ(zeros[1][15], 0);
    EXPECT_EQ(zeros[2][20], 0);
}

} // namespace
