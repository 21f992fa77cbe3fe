/*
 * Checks the preview reducer, which shrinks a source image of any pixel format into a float ARGB
 * destination. A table of sizes, format codes and flip flags compares qv1::reduce_preview bit for
 * bit with literal::reduce_preview_row run on each destination row. Further tests pin channel
 * order, 16-bit scaling, same-size copies, bottom-up storage and a destination of the wrong
 * format.
 */
#include "tonvane/preview_reduction.h"

#include <gtest/gtest.h>

#include <cstring>

#include "literal_reference.h"
#include "test_frames.h"

namespace {

// Every destination is float ARGB, four floats or 16 bytes a pixel, and the byte counts in the
// tests below rely on that.
std::shared_ptr<qv1::image> destination(std::size_t width, std::size_t height, bool bottom_up)
{
    auto d = std::make_shared<qv1::image>();
    d->allocate(width, height, qv1::image_format_argb_float);
    d->bottom_up = bottom_up ? 1 : 0;
    return d;
}

// sw and sh size the source, dw and dh the destination; format is the raw code written into the
// source after it is made, and natural picks a smooth picture over noise.
struct reduction_case {
    const char* name;
    std::size_t sw, sh;
    std::int32_t format;
    std::size_t dw, dh;
    bool src_bottom_up, dst_bottom_up;
    bool natural;
};

void PrintTo(const reduction_case& c, std::ostream* os)
{
    *os << c.name;
}

const reduction_case reduction_cases[] = {
    {"argb8_to_1600_wide_shape", 480, 270, 0, 200, 112, false, false, true},
    {"argb16_odd_factors", 333, 101, 1, 97, 29, true, false, true},
    {"argb16_deep_noise", 120, 80, 2, 50, 31, false, true, false},
    {"float_noise", 250, 90, 3, 73, 40, true, true, false},
    {"rgba8", 64, 64, 4, 20, 20, false, false, false},
    {"rgba16", 90, 30, 5, 45, 15, false, false, true},
    {"rgba_float", 77, 55, 6, 23, 17, true, false, false},
    {"same_size", 40, 30, 3, 40, 30, false, false, false},
    {"wider_than_source", 20, 10, 0, 33, 14, false, false, true},
    {"unknown_format", 20, 10, 7, 10, 5, false, false, false},
};

class ReductionAgainstLiteral : public testing::TestWithParam<reduction_case> {};

TEST_P(ReductionAgainstLiteral, BitIdentical)
{
    const reduction_case& c = GetParam();
    // Only codes 0 to 6 can be generated, so a larger code is made as 0 and relabelled two lines
    // below, giving the reducer real bytes under a format code outside those.
    const std::int32_t made_format = c.format > 6 ? 0 : c.format;
    // The pads of 8 and 4 bytes make each stored source row longer than its pixels, so row_bytes
    // differs from width times pixel size.
    auto src = c.natural ? test_frames::natural(c.sw, c.sh, made_format, 5, 3, c.src_bottom_up, 8)
                         : test_frames::noise(c.sw, c.sh, made_format, 5, c.src_bottom_up, 4);
    src->format = c.format;
    auto fast = destination(c.dw, c.dh, c.dst_bottom_up);
    auto slow = destination(c.dw, c.dh, c.dst_bottom_up);
    qv1::reduce_preview(*fast, *src);
    for (std::size_t a = 0; a < c.dh; ++a)
        literal::reduce_preview_row(*slow, *src, a);
    // Both whole buffers are compared as dw × dh × 16 bytes, for example 200 × 112 × 16 = 358400
    // bytes.
    ASSERT_EQ(0, std::memcmp(fast->data, slow->data, c.dw * c.dh * 16));
    const float* px = static_cast<const float*>(fast->data);
    // A NaN fails this check as well, since both comparisons are false for it.
    for (std::size_t n = 0; n < c.dw * c.dh * 4; ++n)
        ASSERT_TRUE(px[n] >= 0.0f && px[n] <= 1.0f) << n;
}

INSTANTIATE_TEST_SUITE_P(Sources, ReductionAgainstLiteral, testing::ValuesIn(reduction_cases),
                         [](const testing::TestParamInfo<reduction_case>& i) { return std::string(i.param.name); });

// stored_row counts rows in memory order, not picture order, and the pixel is read as four floats.
const float* pixel(const qv1::image& img, std::size_t x, std::size_t stored_row)
{
    return reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(img.data) + stored_row * img.row_bytes) +
           4 * x;
}

TEST(PreviewReduction, ChannelOrderAndScales)
{
    auto src = test_frames::noise(1, 1, qv1::image_format_rgba8, 0);
    // As rgba8 these bytes are red 255 and alpha 255, so the ARGB output reads 1, 1, 0, 0;
    // relabelled as argb8 below, the same bytes mean alpha 255 and blue 255, giving 1, 0, 0, 1.
    const std::uint8_t bytes[4] = {255, 0, 0, 255};
    std::memcpy(src->row(0), bytes, 4);
    auto d = destination(1, 1, false);
    qv1::reduce_preview_row(*d, *src, 0);
    EXPECT_EQ(1.0f, pixel(*d, 0, 0)[0]);  // alpha
    EXPECT_EQ(1.0f, pixel(*d, 0, 0)[1]);  // red
    EXPECT_EQ(0.0f, pixel(*d, 0, 0)[2]);
    EXPECT_EQ(0.0f, pixel(*d, 0, 0)[3]);
    src->format = qv1::image_format_argb8;
    qv1::reduce_preview_row(*d, *src, 0);
    EXPECT_EQ(1.0f, pixel(*d, 0, 0)[0]);
    EXPECT_EQ(0.0f, pixel(*d, 0, 0)[1]);
    EXPECT_EQ(0.0f, pixel(*d, 0, 0)[2]);
    EXPECT_EQ(1.0f, pixel(*d, 0, 0)[3]);

    // 16 bits: 32767 is 1; 65535 is 2 before the clamp; 2 pixels averaged.
    auto deep = test_frames::noise(2, 1, qv1::image_format_argb16, 0);
    // Two ARGB pixels are reduced into one: alphas 32767 and 32767 average to 1, red 65535 is
    // about 2 in both and clamps to 1, green is 0, and blue is 16384/32767 and 0, whose mean is
    // half that ratio.
    const std::uint16_t words[8] = {32767, 65535, 0, 16384, 32767, 65535, 0, 0};
    std::memcpy(deep->row(0), words, sizeof words);
    qv1::reduce_preview_row(*d, *deep, 0);
    EXPECT_EQ(1.0f, pixel(*d, 0, 0)[0]);
    EXPECT_EQ(1.0f, pixel(*d, 0, 0)[1]);
    EXPECT_EQ(0.0f, pixel(*d, 0, 0)[2]);
    EXPECT_EQ((16384.0f / 32767.0f) / 2.0f, pixel(*d, 0, 0)[3]);
}

TEST(PreviewReduction, SameSizeCopiesConvertedPixels)
{
    auto src = test_frames::natural(30, 20, qv1::image_format_argb_float, 3, 2);
    auto d = destination(30, 20, false);
    // A 30 × 20 float source reduced into a 30 × 20 destination is expected back byte for byte.
    qv1::reduce_preview(*d, *src);
    for (std::size_t y = 0; y < 20; ++y)
        ASSERT_EQ(0, std::memcmp(pixel(*d, 0, y), src->row(y), 30 * 16)) << y;
}

TEST(PreviewReduction, BottomUpFlags)
{
    auto top_down = test_frames::natural(16, 8, qv1::image_format_argb8, 1, 0, false);
    auto bottom_up = test_frames::natural(16, 8, qv1::image_format_argb8, 1, 0, true);
    auto a = destination(8, 4, false), b = destination(8, 4, true), c = destination(8, 4, true);
    qv1::reduce_preview(*a, *top_down);
    qv1::reduce_preview(*b, *bottom_up);  // both bottom-up: same picture, stored flipped
    qv1::reduce_preview(*c, *top_down);   // flags differ: upside down
    // The destinations have four rows, so stored row y of a pairs with stored row 3 − y of b and
    // c.
    for (std::size_t y = 0; y < 4; ++y) {
        ASSERT_EQ(0, std::memcmp(pixel(*a, 0, y), pixel(*b, 0, 3 - y), 8 * 16));
        ASSERT_EQ(0, std::memcmp(pixel(*a, 0, y), pixel(*c, 0, 3 - y), 8 * 16));
    }
}

TEST(PreviewReduction, WrongDestinationIsLeftAlone)
{
    auto src = test_frames::natural(16, 8, qv1::image_format_argb8, 1);
    auto d = std::make_shared<qv1::image>();
    // An argb8 destination is not the float format the reducer writes, so every byte from allocate
    // is expected to stay zero.
    d->allocate(4, 2, qv1::image_format_argb8);
    qv1::reduce_preview(*d, *src);
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(d->data);
    for (std::size_t n = 0; n < 4 * 2 * 4; ++n)
        ASSERT_EQ(0, bytes[n]);
}

} // namespace
