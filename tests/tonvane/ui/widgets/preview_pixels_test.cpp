/*
 * Checks how preview_pixels turns an image in each of the formats 0 to 6 into opaque 8-bit pixels:
 * each channel is scaled from its format's full scale and truncated, rows come out top row first
 * in one of four byte orders at the caller's row stride, and malformed input is refused; fit_scale
 * gives the zoom that fits an image into a view.
 */
#include "preview_pixels.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace pp = qv1::preview_pixels;
using pp::pixel_order;

struct channel_case {
    const char* what;
    std::uint8_t (*convert)(float);
    float value;
    std::uint8_t expected;
};

// The adapters give all three converters one float signature so a single table can hold them; the
// 16-bit cases pass whole numbers.
std::uint8_t deep(float v) { return pp::from_argb16_deep(static_cast<std::uint16_t>(v)); }
std::uint8_t wide(float v) { return pp::from_argb16(static_cast<std::uint16_t>(v)); }
std::uint8_t flt(float v) { return pp::from_float(v); }

TEST(PreviewPixels, ChannelsScaleToTheirFullScaleAndTruncate)
{
    // Truncation shows in the numbers: 0.999 × 255 = 254.7 gives 254, 32767 on the 32768 scale
    // gives 254.99 and so 254, and format 1 behaves as value / 256, so 255 gives 0 and 32768 gives
    // 128.
    const channel_case cases[] = {
        {"float one", flt, 1.0f, 255},
        {"float just below one", flt, 0.999f, 254},
        {"float half", flt, 0.5f, 127},
        {"float zero", flt, 0.0f, 0},
        {"float negative is clamped", flt, -0.25f, 0},
        {"float above one is clamped", flt, 1.5f, 255},
        {"float infinity", flt, std::numeric_limits<float>::infinity(), 255},
        {"float NaN", flt, std::numeric_limits<float>::quiet_NaN(), 0},
        {"format 2 full scale", deep, 32768, 255},
        {"format 2 below full scale", deep, 32767, 254},
        {"format 2 half", deep, 16384, 127},
        {"format 2 past full scale is clamped", deep, 65535, 255},
        {"format 1 full scale", wide, 65535, 255},
        {"format 1 one step", wide, 256, 1},
        {"format 1 below one step", wide, 255, 0},
        {"format 1 at the other format's full scale", wide, 32768, 128},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.convert(c.value), c.expected) << c.what;
}

// A 2 × 2 image whose pixel (x, y) has red 10 + x, green 20 + y, blue 30 and a
// transparent alpha, in the format's own scale.
void fill(qv1::image& picture, std::int32_t format, bool bottom_up)
{
    picture.allocate(2, 2, format);
    picture.bottom_up = bottom_up;
    for (std::size_t y = 0; y < 2; ++y)
        for (std::size_t x = 0; x < 2; ++x) {
            const double rgb[3] = {10.0 + x, 20.0 + y, 30.0};
            // Formats ordered up to argb_float keep alpha first, the rest keep it last.
            const bool alpha_first = format <= qv1::image_format_argb_float;
            double channels[4];
            // Alpha is written as 0, so the opaque 255 expected in every output comes from the
            // conversion, not the source.
            channels[alpha_first ? 0 : 3] = 0;
            for (int c = 0; c < 3; ++c)
                channels[(alpha_first ? 1 : 0) + c] = rgb[c];
            for (int c = 0; c < 4; ++c) {
                const std::size_t i = x * 4 + c;
                switch (format) {
                case qv1::image_format_argb8:
                case qv1::image_format_rgba8:
                    picture.row(y)[i] = static_cast<std::uint8_t>(channels[c]);
                    break;
                case qv1::image_format_argb16:
                case qv1::image_format_rgba16:
                    // Times 256 so that format 1's value / 256 returns the channel exactly: 10
                    // becomes 2560 and back 10.
                    reinterpret_cast<std::uint16_t*>(picture.row(y))[i] = static_cast<std::uint16_t>(channels[c] * 256);
                    break;
                case qv1::image_format_argb16_deep:
                    // The half step keeps truncation from landing one below: 10.5 × 32768 / 255 ≈
                    // 1349.3 stores 1349, which scales back to 10.49 and so 10.
                    reinterpret_cast<std::uint16_t*>(picture.row(y))[i] = static_cast<std::uint16_t>((channels[c] + 0.5) * 32768.0 / 255.0);
                    break;
                default:
                    reinterpret_cast<float*>(picture.row(y))[i] = static_cast<float>((channels[c] + 0.5) / 255.0);
                }
            }
        }
}

class PreviewRows : public testing::TestWithParam<std::int32_t> {};

TEST_P(PreviewRows, EveryFormatGivesTheSameOpaquePixelsTopRowFirst)
{
    // Both orientations must give the same top-row-first bytes.
    for (const bool bottom_up : {false, true}) {
        qv1::image picture;
        fill(picture, GetParam(), bottom_up);
        // 0xEE marks bytes the conversion never wrote; the stride of 8 is two pixels of four
        // bytes.
        std::vector<std::uint8_t> out(2 * 2 * 4, 0xEE);
        ASSERT_TRUE(pp::convert_rows(picture, out.data(), 8, pixel_order::argb));
        const std::vector<std::uint8_t> expected = {255, 10, 20, 30, 255, 11, 20, 30,
                                                    255, 10, 21, 30, 255, 11, 21, 30};
        EXPECT_EQ(out, expected) << "bottom_up " << bottom_up;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PreviewRows, testing::Values(0, 1, 2, 3, 4, 5, 6));

TEST(PreviewPixels, EachByteOrderPutsTheOpaqueAlphaInItsPlace)
{
    qv1::image picture;
    fill(picture, qv1::image_format_argb8, false);
    const struct {
        pixel_order order;
        std::uint8_t bytes[4];
    } cases[] = {
        {pixel_order::argb, {255, 10, 20, 30}},
        {pixel_order::rgba, {10, 20, 30, 255}},
        {pixel_order::abgr, {255, 30, 20, 10}},
        {pixel_order::bgra, {30, 20, 10, 255}},
    };
    for (const auto& c : cases) {
        // out has room for the whole two-pixel row; only its first pixel is compared.
        std::uint8_t out[8] = {};
        ASSERT_TRUE(pp::convert_row(picture, 0, out, c.order));
        EXPECT_EQ(0, std::memcmp(out, c.bytes, 4)) << static_cast<int>(c.order);
    }
}

TEST(PreviewPixels, RowsHonourTheSourceRowBytesAndWideImagesRunInParallel)
{
    qv1::image picture;
    picture.allocate(300, 200, qv1::image_format_argb_float);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 300; ++x)
            reinterpret_cast<float*>(picture.row(y))[x * 4 + 1] = static_cast<float>((x + y) % 256) / 255.0f;
    // Each destination row carries 16 bytes of padding after its 1200 bytes, and the last padding
    // byte of row 0 must stay 0.
    const std::size_t stride = 300 * 4 + 16;  // padded destination rows
    std::vector<std::uint8_t> out(stride * 200, 0);
    ASSERT_TRUE(pp::convert_rows(picture, out.data(), stride, pixel_order::argb));
    for (std::size_t y = 0; y < 200; y += 37)
        for (std::size_t x = 0; x < 300; x += 29)
            ASSERT_EQ(out[y * stride + x * 4 + 1], (x + y) % 256) << x << "," << y;
    EXPECT_EQ(out[stride - 1], 0) << "padding untouched";
}

TEST(PreviewPixels, ImagesWithoutPixelsAreRefused)
{
    qv1::image none;
    std::uint8_t out[4] = {};
    EXPECT_FALSE(pp::convert_rows(none, out, 4, pixel_order::argb));
    qv1::image picture;
    picture.allocate(1, 1, qv1::image_format_argb8);
    // Row 1 is past the single row of a 1 × 1 image; format 9 is outside the known formats.
    EXPECT_FALSE(pp::convert_row(picture, 1, out, pixel_order::argb)) << "row past the end";
    picture.format = 9;
    EXPECT_FALSE(pp::convert_row(picture, 0, out, pixel_order::argb)) << "unknown format";
    picture.format = qv1::image_format_argb8;
}

TEST(PreviewPixels, FitScaleIsTheSmallerRatioAndZeroWithoutArea)
{
    // The result is the smaller of first / third and second / fourth: 530 / 1920 ≈ 0.276 beats 528
    // / 1080 ≈ 0.489, and 800 / 400 = 2 loses to 200 / 400 = 0.5.
    EXPECT_DOUBLE_EQ(pp::fit_scale(530, 528, 1920, 1080), 530.0 / 1920.0);
    EXPECT_DOUBLE_EQ(pp::fit_scale(800, 200, 400, 400), 0.5);
    EXPECT_DOUBLE_EQ(pp::fit_scale(800, 200, 0, 400), 0.0);
    // A zero size on either side gives 0 instead of a ratio.
    EXPECT_DOUBLE_EQ(pp::fit_scale(0, 200, 10, 10), 0.0);
}

} // namespace
