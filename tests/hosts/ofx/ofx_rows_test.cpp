// The render's fused rows on every instruction set this CPU runs: every depth
// pair, every 8- and 16-bit level in every channel, float specials, against
// the conversions written out around the scalar reference look-up.

#include "ofx_rows.h"
#include "pixel_rules.h"

#include "test_frames.h"
#include "tonvane/color_analysis.h"
#include "tonvane/histogram_analysis.h"
#include "tonvane/lut_kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using qv1::argb_float;
using tonvane_ofx::fused_row_fn;

// One instruction-set route under test: a factory that returns the fused row for an input/output
// depth pair (or null), and a CPU check that decides whether the route runs or is skipped. PrintTo
// makes gtest print the route's name instead of raw bytes.
struct path_case {
    const char* name;
    fused_row_fn (*rows)(int, int);
    bool (*available)();
    friend void PrintTo(const path_case& c, std::ostream* os) { *os << c.name; }
};

// Availability check for the picked route, so that route is never skipped on any CPU.
bool always()
{
    return true;
}

// Each entry becomes one instantiation of the suite; the sse2 and avx entries skip wherever their
// lut_kernel_has check returns false.
const path_case paths[] = {
    {"sse2", tonvane_ofx::fused_row_sse2, qv1::lut_kernel_has_sse2},
    {"avx", tonvane_ofx::fused_row_avx, qv1::lut_kernel_has_avx},
    {"picked", tonvane_ofx::pick_fused_row, always},
};

// Widens a table of lut_entries into the lut_padded_entries layout with pad_lut. The fused row and
// apply_lut_scalar both read this padded copy, so both see the same entries.
std::vector<argb_float> pad(const std::vector<argb_float>& table)
{
    std::vector<argb_float> padded(qv1::lut_padded_entries);
    qv1::pad_lut(table.data(), padded.data());
    return padded;
}

// Identity, random entries beyond 0..1 (so that the clamps on the way out
// work), and a table the effect computes.
std::vector<std::vector<argb_float>> tables()
{
    std::vector<argb_float> identity(qv1::lut_entries), random(qv1::lut_entries), computed(qv1::lut_entries);
    qv1::fill_identity_lut(identity.data());
    // Fixed seeds (21 here, 23 in source_row) make the tables and rows the same on every run, so a
    // reported pixel index can be reproduced.
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-0.5f, 1.5f);
    for (argb_float& e : random)
        e = {u(rng), u(rng), u(rng), u(rng)};
    qv1::histogram_input h = qv1::calculate_histogram_for_input_image(test_frames::natural(200, 120, 3, 22));
    qv1::calculate_result_lut(h, {0.02f, 0.03f, 0.5f, 2.0f, 1.4f, 0.8f, 1.3f}, computed.data());
    return {identity, random, computed};
}

// With i running over 0..65535, each channel's 16-bit level formula below reaches every value
// exactly once in one row.
constexpr int row_pixels = 65536;

// A row of the depth: every integer level in every channel; floats in and
// beyond 0..1 with NaN, infinities, denormals and grid points.
std::vector<unsigned char> source_row(int depth)
{
    std::vector<unsigned char> row(static_cast<std::size_t>(row_pixels) * pixel_rules::pixel_bytes(depth));
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(-0.2f, 1.2f);
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -0.0f, 0.0f, 1.0f, 0.99999994f,
                              1.0000001f, std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(), 30.0f / 31.0f, 1.0f / 31.0f, 1e30f, -1e30f};
    for (int i = 0; i < row_pixels; ++i) {
        unsigned char* p = row.data() + static_cast<std::size_t>(i) * pixel_rules::pixel_bytes(depth);
        // Channel 0 counts up, channel 1 counts down, channel 2 steps by 7 (odd, so it permutes
        // 0..65535), and channel 3 XORs with a fixed mask. Each formula is therefore a one-to-one
        // map of the row index.
        const unsigned levels[4] = {static_cast<unsigned>(i), static_cast<unsigned>(65535 - i),
                                    static_cast<unsigned>(i * 7 % 65536), static_cast<unsigned>(i ^ 0x5a5a)};
        for (int c = 0; c < 4; ++c) {
            if (depth == 8) {
                // At 8 bits, channel 1 takes the high byte of the counting level and the others
                // take low bytes, so every byte value appears 256 times per channel. For example,
                // i = 300 gives channel 0 = 44 and channel 1 = 1.
                p[c] = static_cast<unsigned char>(c == 1 ? levels[0] >> 8 : levels[c] & 0xff);
            } else if (depth == 16) {
                const auto v = static_cast<std::uint16_t>(levels[c]);
                std::memcpy(p + 2 * c, &v, 2);
            } else {
                // About one float channel in four comes from the specials; the rest are uniform in
                // -0.2..1.2.
                const float v = rng() % 4 == 0 ? specials[rng() % std::size(specials)] : u(rng);
                std::memcpy(p + 4 * c, &v, 4);
            }
        }
    }
    return row;
}

class OfxFusedRows : public ::testing::TestWithParam<path_case> {
protected:
    void SetUp() override
    {
        // Skipping in SetUp stops the body before it runs, so an unsupported route is reported as
        // skipped rather than failed.
        if (!GetParam().available())
            GTEST_SKIP() << GetParam().name << " is not available on this CPU";
    }
};

TEST_P(OfxFusedRows, EveryDepthPairMatchesTheConversionsAroundTheReferenceLookUp)
{
    const std::vector<std::vector<argb_float>> all = tables();
    for (std::size_t t = 0; t < all.size(); ++t) {
        const std::vector<argb_float> padded = pad(all[t]);
        for (int in_depth : {8, 16, 32})
            for (int out_depth : {8, 16, 32}) {
                SCOPED_TRACE("table " + std::to_string(t) + ", " + std::to_string(in_depth) + " to " +
                             std::to_string(out_depth) + " bits");
                // A valid depth pair with no row fails the whole test here, rather than crashing
                // on the call below.
                const fused_row_fn row = GetParam().rows(in_depth, out_depth);
                ASSERT_NE(row, nullptr);
                const std::vector<unsigned char> in = source_row(in_depth);
                const int out_bytes = pixel_rules::pixel_bytes(out_depth);
                // One guard pixel past the row must stay as it was.
                std::vector<unsigned char> out(static_cast<std::size_t>(row_pixels + 1) * out_bytes, 0xa5);
                // The fused row does conversion, look-up and store in one call. The expected bytes
                // are built one pixel at a time by colour_of, apply_lut_scalar and store_colour.
                // The two are compared with memcmp, so even float output must match bit for bit.
                row(padded.data(), in.data(), out.data(), row_pixels);
                std::vector<unsigned char> expected(out_bytes);
                for (int i = 0; i < row_pixels; ++i) {
                    argb_float result{};
                    qv1::apply_lut_scalar(
                        padded.data(),
                        pixel_rules::colour_of(in.data() + static_cast<std::size_t>(i) * pixel_rules::pixel_bytes(in_depth),
                                               in_depth),
                        result);
                    pixel_rules::store_colour(result, out_depth, expected.data());
                    // ASSERT stops at the first differing pixel and names it, instead of flooding
                    // 65536 failures.
                    ASSERT_EQ(0, std::memcmp(expected.data(), out.data() + static_cast<std::size_t>(i) * out_bytes,
                                             expected.size()))
                        << "pixel " << i;
                }
                for (int b = 0; b < out_bytes; ++b)
                    ASSERT_EQ(out[static_cast<std::size_t>(row_pixels) * out_bytes + b], 0xa5) << "guard byte " << b;
            }
    }
}

TEST_P(OfxFusedRows, OtherDepthsHaveNoRow)
{
    // Depths outside 8, 16 and 32 on either side, such as 0, 64 or 12, must give no row.
    for (const auto& [in_depth, out_depth] : {std::pair{0, 8}, std::pair{8, 0}, std::pair{64, 32}, std::pair{32, 12}})
        EXPECT_EQ(GetParam().rows(in_depth, out_depth), nullptr) << in_depth << " " << out_depth;
}

// The name generator uses the route name, so results read as Paths/OfxFusedRows.<test>/sse2 and so
// on.
INSTANTIATE_TEST_SUITE_P(Paths, OfxFusedRows, ::testing::ValuesIn(paths),
                         [](const ::testing::TestParamInfo<path_case>& i) { return std::string(i.param.name); });

} // namespace
