// The two pixel functions the host's iteration calls, with a component that
// records what it is given and answers a fixed colour.

#include "aex_commands.h"
#include "host_channels.h"
#include "kinds_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace {

// Component that stores the input pixel it is handed and writes back a preset answer, or throws
// when fail is set, so a test can check both directions of the channel conversion.
struct probe : kinds::component {
    qv1::argb_float seen{};
    qv1::argb_float answer{};
    bool fail = false;
    // The coordinates are ignored; only the colour conversion is under test.
    void process_pixel(int, int, const qv1::argb_float& in, qv1::argb_float& out) override
    {
        if (fail)
            throw std::out_of_range("table");
        seen = in;
        out = answer;
    }
};

} // namespace

TEST(PixelFunctions, EightBitChannelsScaleBy255AndRoundToNearest)
{
    probe p;
    // Scaled by 255, these are 255, 127.5, 0 and 254.745, which cover an exact value, a half and a
    // value rounding up to the top.
    p.answer = {1.0f, 0.5f, 0.0f, 0.999f};
    PF_Pixel in{255, 128, 0, 64}, out{};
    ASSERT_EQ(qv1::ProcessPixel8(&p, 3, 4, &in, &out), PF_Err_NONE);
    // Exact float equality, so the input must be the channel times the rounded reciprocal 1/255
    // and not a division, which can differ in the last bit.
    EXPECT_EQ(p.seen.alpha, 255 * (1.0f / 255.0f));
    EXPECT_EQ(p.seen.red, 128 * (1.0f / 255.0f));
    EXPECT_EQ(p.seen.green, 0.0f);
    EXPECT_EQ(p.seen.blue, 64 * (1.0f / 255.0f));
    EXPECT_EQ(out.alpha, 255);
    EXPECT_EQ(out.red, 128);   // 127.5 rounds up
    EXPECT_EQ(out.green, 0);
    EXPECT_EQ(out.blue, 255);  // 254.745
}

TEST(PixelFunctions, SixteenBitChannelsScaleBy32767)
{
    probe p;
    p.answer = {1.0f, 0.5f, 0.25f, 0.0f};
    // 32768 is the host's white; divided by 32767 it enters above 1.0, as checked next.
    PF_Pixel16 in{32768, 32767, 16384, 0}, out{};
    ASSERT_EQ(qv1::ProcessPixel16(&p, 0, 0, &in, &out), PF_Err_NONE);
    EXPECT_EQ(p.seen.alpha, 32768 * (1.0f / 32767.0f));
    EXPECT_GT(p.seen.alpha, 1.0f);
    EXPECT_EQ(p.seen.red, 32767 * (1.0f / 32767.0f));
    EXPECT_EQ(out.alpha, 32767);
    EXPECT_EQ(out.red, 16384);   // 16383.5 rounds up
    // 0.25 * 32767 = 8191.75, which rounds to 8192.
    EXPECT_EQ(out.green, 8192);  // 8191.75
    EXPECT_EQ(out.blue, 0);
}

TEST(PixelFunctions, OutOfRangeAnswersKeepTheLowBitsAndNeverMisbehave)
{
    probe p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Scaled, these are 256, NaN, -255 and infinity, all outside the channel range.
    p.answer = {1.0f + 1.0f / 255.0f, nan, -1.0f, std::numeric_limits<float>::infinity()};
    PF_Pixel in{}, out{};
    ASSERT_EQ(qv1::ProcessPixel8(&p, 0, 0, &in, &out), PF_Err_NONE);
    EXPECT_EQ(out.alpha, 0);    // 256 keeps its low byte
    EXPECT_EQ(out.red, 0);      // no integer for NaN: 0
    EXPECT_EQ(out.green, 1);    // -255 keeps its low byte
    EXPECT_EQ(out.blue, 0);
    // Scaled, these are -0.5, just above -0.5, just below 0.5, and 1.5, which probe the rounding
    // halves on both sides of zero.
    p.answer = {-0.5f / 255.0f, -0.49999997f / 255.0f, 0.49999997f / 255.0f, 1.5f / 255.0f};
    ASSERT_EQ(qv1::ProcessPixel8(&p, 0, 0, &in, &out), PF_Err_NONE);
    EXPECT_EQ(out.alpha, 255);  // -0.5 rounds away from zero to -1: its low byte
    EXPECT_EQ(out.red, 0);
    EXPECT_EQ(out.green, 0);
    EXPECT_EQ(out.blue, 2);
}

TEST(PixelFunctions, AnExceptionBecomesAnErrorOfTheIteration)
{
    probe p;
    p.fail = true;
    PF_Pixel in{}, out{1, 2, 3, 4};
    // The exception thrown inside the component does not escape; both bit depths report it as this
    // error code.
    EXPECT_EQ(qv1::ProcessPixel8(&p, 0, 0, &in, &out), PF_Err_INTERNAL_STRUCT_DAMAGED);
    PF_Pixel16 in16{}, out16{};
    EXPECT_EQ(qv1::ProcessPixel16(&p, 0, 0, &in16, &out16), PF_Err_INTERNAL_STRUCT_DAMAGED);
}

namespace {

// One pixel through the function: the component must have seen every input
// channel scaled, and the output must hold the rounded conversion of its answer.
template <class Pixel, class Channel>
void check_pixel(PF_Err (*function)(void*, A_long, A_long, Pixel*, Pixel*), probe& p, Pixel in, float scale_in,
                 float scale_out)
{
    Pixel out{};
    ASSERT_EQ(function(&p, 0, 0, &in, &out), PF_Err_NONE);
    // Channels are read in alpha, red, green, blue order to match the fields of argb_float.
    const Channel in_channels[] = {in.alpha, in.red, in.green, in.blue};
    const float seen[] = {p.seen.alpha, p.seen.red, p.seen.green, p.seen.blue};
    const Channel out_channels[] = {out.alpha, out.red, out.green, out.blue};
    const float answer[] = {p.answer.alpha, p.answer.red, p.answer.green, p.answer.blue};
    for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(seen[c], in_channels[c] * scale_in) << "channel " << c;
        // host_channels::back serves as the reference conversion for out-of-range, NaN and half
        // values alike.
        ASSERT_EQ(out_channels[c], host_channels::back<Channel>(answer[c] * scale_out)) << "channel " << c;
    }
}

} // namespace

TEST(PixelFunctions, EveryChannelValueAndAnswerConvertsAsWrittenOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Answers sit at rounding halves, just inside and outside 0..1, near the 32-bit integer limits
    // once scaled, beyond those limits, and at NaN, infinities and a denormal.
    const float answers[] = {0.0f, -0.0f, 1.0f, 0.5f, 0.99999994f, 1.00000012f, -0.5f, -1.0f, 1.5f, 7.25f,
                             -300.75f, 1e6f, -1e6f, 8421504.5f, 2147483520.0f / 255.0f, 2147483520.0f / 32767.0f,
                             -2147483648.0f / 255.0f, 1e10f, -1e10f, nan, -nan, inf, -inf,
                             std::numeric_limits<float>::denorm_min(), 0.1f, 0.3333333f, 127.5f / 255.0f,
                             -127.5f / 255.0f, 2.5f / 255.0f, 16383.5f / 32767.0f, 0.49999997f / 255.0f,
                             -0.49999997f / 32767.0f};
    // These are the same reciprocals the functions are expected to multiply by, so the comparison
    // can be exact.
    const float s8 = 1.0f / 255.0f;
    const float s16 = 1.0f / 32767.0f;
    probe p;
    const std::size_t n = std::size(answers);
    // Every 8- and 16-bit level in every channel, with answers in and far out of range.
    for (unsigned v = 0; v <= 0xffff; ++v) {
        // Successive answers wrap around the table, so over the loop each answer lands in every
        // channel position.
        const std::size_t i = v % n;
        p.answer = {answers[i], answers[(i + 1) % n], answers[(i + 2) % n], answers[(i + 3) % n]};
        const auto c8 = static_cast<A_u_char>(v & 0xff);
        const auto c16 = static_cast<A_u_short>(v);
        // The four 8-bit channels are v's low byte, its complement, an XOR permutation and v's
        // high byte, so each channel takes every level 0..255.
        check_pixel<PF_Pixel, A_u_char>(qv1::ProcessPixel8, p,
                                        {c8, static_cast<A_u_char>(255 - c8), static_cast<A_u_char>(c8 ^ 0x5a),
                                         static_cast<A_u_char>(v >> 8)},
                                        s8, 255.0f);
        check_pixel<PF_Pixel16, A_u_short>(qv1::ProcessPixel16, p,
                                           {c16, static_cast<A_u_short>(0xffff - c16),
                                            static_cast<A_u_short>(c16 ^ 0x5a5a), static_cast<A_u_short>(c16 >> 3)},
                                           s16, 32767.0f);
        // An ASSERT inside check_pixel returns only from the helper, so the loop stops here at the
        // first failing level and names it.
        if (HasFatalFailure())
            FAIL() << "level " << v;
    }
}
