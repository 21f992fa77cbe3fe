// The two pixel functions the host's iteration calls, with a component that
// records what it is given and answers a fixed colour.

#include "aex_commands.h"
#include "kinds_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

struct probe : kinds::component {
    qv1::argb_float seen{};
    qv1::argb_float answer{};
    bool fail = false;
    void process_pixel(int, int, const qv1::argb_float& in, qv1::argb_float& out) override
    {
        if (fail)
            throw std::out_of_range("table");
        seen = in;
        out = answer;
    }
};

} // namespace

TEST(PixelFunctions, EightBitChannelsScaleBy255AndTruncate)
{
    probe p;
    p.answer = {1.0f, 0.5f, 0.0f, 0.999f};
    PF_Pixel in{255, 128, 0, 64}, out{};
    ASSERT_EQ(qv1::ProcessPixel8(&p, 3, 4, &in, &out), PF_Err_NONE);
    EXPECT_EQ(p.seen.alpha, 255 * (1.0f / 255.0f));
    EXPECT_EQ(p.seen.red, 128 * (1.0f / 255.0f));
    EXPECT_EQ(p.seen.green, 0.0f);
    EXPECT_EQ(p.seen.blue, 64 * (1.0f / 255.0f));
    EXPECT_EQ(out.alpha, 255);
    EXPECT_EQ(out.red, 127);
    EXPECT_EQ(out.green, 0);
    EXPECT_EQ(out.blue, 254);
}

TEST(PixelFunctions, SixteenBitChannelsScaleBy32767)
{
    probe p;
    p.answer = {1.0f, 0.5f, 0.25f, 0.0f};
    PF_Pixel16 in{32768, 32767, 16384, 0}, out{};
    ASSERT_EQ(qv1::ProcessPixel16(&p, 0, 0, &in, &out), PF_Err_NONE);
    EXPECT_EQ(p.seen.alpha, 32768 * (1.0f / 32767.0f));
    EXPECT_GT(p.seen.alpha, 1.0f);
    EXPECT_EQ(p.seen.red, 32767 * (1.0f / 32767.0f));
    EXPECT_EQ(out.alpha, 32767);
    EXPECT_EQ(out.red, 16383);
    EXPECT_EQ(out.green, 8191);
    EXPECT_EQ(out.blue, 0);
}

TEST(PixelFunctions, OutOfRangeAnswersKeepTheLowBitsAndNeverMisbehave)
{
    probe p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.answer = {1.0f + 1.0f / 255.0f, nan, -1.0f, std::numeric_limits<float>::infinity()};
    PF_Pixel in{}, out{};
    ASSERT_EQ(qv1::ProcessPixel8(&p, 0, 0, &in, &out), PF_Err_NONE);
    EXPECT_EQ(out.alpha, 0);    // 256 keeps its low byte
    EXPECT_EQ(out.red, 0);      // no integer for NaN: 0
    EXPECT_EQ(out.green, 1);    // -255 keeps its low byte
    EXPECT_EQ(out.blue, 0);
}

TEST(PixelFunctions, AnExceptionBecomesAnErrorOfTheIteration)
{
    probe p;
    p.fail = true;
    PF_Pixel in{}, out{1, 2, 3, 4};
    EXPECT_EQ(qv1::ProcessPixel8(&p, 0, 0, &in, &out), PF_Err_INTERNAL_STRUCT_DAMAGED);
    PF_Pixel16 in16{}, out16{};
    EXPECT_EQ(qv1::ProcessPixel16(&p, 0, 0, &in16, &out16), PF_Err_INTERNAL_STRUCT_DAMAGED);
}
