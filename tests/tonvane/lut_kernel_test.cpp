/*
 * Runs each trilinear LUT kernel (scalar, SSE2, AVX and the pair that select_lut_kernel and
 * select_lut_row return) against literal::process_pixel. Outputs are compared with memcmp, so NaN
 * bits and signed zeros must match too. Kernels read a padded copy of the 32 by 32 by 32 table, 33
 * entries per axis, built by pad_lut, while the reference reads the plain table. Tables are an
 * identity table, random values outside 0..1, and one computed from a natural frame. Kernels this
 * CPU cannot run are skipped in SetUp.
 */
#include "tonvane/lut_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <algorithm>
#include <random>
#include <vector>

#include "literal_reference.h"
#include "tonvane/color_analysis.h"
#include "tonvane/histogram_analysis.h"
#include "test_frames.h"

namespace {

using qv1::argb_float;

// One kernel under test: fn handles one colour, row handles a run of colours, and available
// reports whether this CPU can run them.
struct kernel_case {
    const char* name;
    qv1::lut_kernel_fn fn;
    qv1::lut_row_fn row;
    bool (*available)();
};

bool always()
{
    return true;
}

// The selected entry calls select_lut_kernel and select_lut_row when this array is initialised.
const kernel_case kernels[] = {
    {"scalar", qv1::apply_lut_scalar, qv1::apply_lut_row_scalar, always},
    {"sse2", qv1::apply_lut_sse2, qv1::apply_lut_row_sse2, qv1::lut_kernel_has_sse2},
    {"avx", qv1::apply_lut_avx, qv1::apply_lut_row_avx, qv1::lut_kernel_has_avx},
    {"selected", qv1::select_lut_kernel(), qv1::select_lut_row(), always},
};

void PrintTo(const kernel_case& k, std::ostream* os)
{
    *os << k.name;
}

std::vector<argb_float> pad(const std::vector<argb_float>& table)
{
    // The -9 fill exposes any padded entry that pad_lut leaves unwritten.
    std::vector<argb_float> padded(qv1::lut_padded_entries, argb_float{-9, -9, -9, -9});
    qv1::pad_lut(table.data(), padded.data());
    return padded;
}

std::vector<argb_float> identity_table()
{
    std::vector<argb_float> t(qv1::lut_entries);
    qv1::fill_identity_lut(t.data());
    return t;
}

std::vector<argb_float> random_table(std::uint32_t seed)
{
    std::mt19937 rng(seed);
    // Entries range from -0.5 to 1.5, so interpolation is also checked on values outside 0..1.
    std::uniform_real_distribution<float> u(-0.5f, 1.5f);
    std::vector<argb_float> t(qv1::lut_entries);
    for (argb_float& e : t)
        e = {u(rng), u(rng), u(rng), u(rng)};
    return t;
}

std::vector<argb_float> computed_table(std::uint32_t seed)
{
    qv1::histogram_input h = qv1::calculate_histogram_for_input_image(test_frames::natural(200, 120, 3, seed));
    std::vector<argb_float> t(qv1::lut_entries);
    // The same seven build parameters are used for every computed table.
    qv1::calculate_result_lut(h, {0.02f, 0.03f, 0.5f, 2.0f, 1.4f, 0.8f, 1.3f}, t.data());
    return t;
}

std::vector<argb_float> test_colors(std::uint32_t seed)
{
    std::mt19937 rng(seed);
    const float inf = std::numeric_limits<float>::infinity();
    // The specials sit on and just beside the grid ends and the first and last steps, plus signed
    // zero, NaN, infinities, huge values and the smallest denormal.
    const float specials[] = {0.0f, -0.0f, 1.0f, 30.0f / 31.0f, 1.0f / 31.0f, 0.99999994f, 1.0000001f, -1e-30f,
                              std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f,
                              std::numeric_limits<float>::denorm_min()};
    std::uniform_real_distribution<float> u(-0.2f, 1.2f);
    std::vector<argb_float> colors;
    for (int n = 0; n < 20000; ++n) {
        float c[4];
        for (float& v : c) {
            // Each component is picked on its own: one in eight is a special value, one in eight
            // an exact grid point k/31, and the rest are uniform in -0.2..1.2.
            const unsigned pick = rng() % 8;
            v = pick == 0 ? specials[rng() % std::size(specials)]
                : pick == 1 ? static_cast<float>(rng() % 32) / 31.0f
                            : u(rng);
        }
        colors.push_back({c[0], c[1], c[2], c[3]});
    }
    return colors;
}

class LutKernel : public testing::TestWithParam<kernel_case> {
protected:
    void SetUp() override
    {
        if (!GetParam().available())
            GTEST_SKIP() << GetParam().name << " is not available on this CPU";
    }
};

TEST_P(LutKernel, BitIdenticalToLiteral)
{
    const std::vector<std::vector<argb_float>> tables = {identity_table(), random_table(1), computed_table(2)};
    const std::vector<argb_float> colors = test_colors(3);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const std::vector<argb_float> padded = pad(tables[t]);
        for (const argb_float& c : colors) {
            argb_float expected{}, got{};
            literal::process_pixel(tables[t], c, expected);
            GetParam().fn(padded.data(), c, got);
            // memcmp covers alpha as well, so it must be copied bit for bit.
            ASSERT_EQ(0, std::memcmp(&expected, &got, sizeof got))
                << "table " << t << " colour " << c.alpha << " " << c.red << " " << c.green << " " << c.blue;
        }
    }
}

TEST_P(LutKernel, CornersGridPointsAndAlpha)
{
    const std::vector<argb_float> table = random_table(4);
    const std::vector<argb_float> padded = pad(table);
    argb_float out{};
    GetParam().fn(padded.data(), {0.25f, 0, 0, 0}, out);
    // Alpha is copied from the input, while red, green and blue come from the table's first entry
    // here and its last entry below.
    EXPECT_EQ((argb_float{0.25f, table[0].red, table[0].green, table[0].blue}), out);
    GetParam().fn(padded.data(), {0.5f, 1, 1, 1}, out);
    EXPECT_EQ((argb_float{0.5f, table[32767].red, table[32767].green, table[32767].blue}), out);
    // Below 0 behaves as 0, above 1 as 1; NaN as 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Red -3 clamps to grid point 0, NaN green to 0 and blue 7 to 31, giving entry 31.
    GetParam().fn(padded.data(), {1, -3.0f, nan, 7.0f}, out);
    const argb_float& e = table[0 * 1024 + 0 * 32 + 31];
    EXPECT_EQ((argb_float{1, e.red, e.green, e.blue}), out);
    // Sampled grid points, stepping 5, 3 and 7 along the three axes, must return the stored entry
    // exactly.
    for (int i = 0; i < 32; i += 5)
        for (int j = 0; j < 32; j += 3)
            for (int k = 0; k < 32; k += 7) {
                GetParam().fn(padded.data(), {1, i / 31.0f, j / 31.0f, k / 31.0f}, out);
                const argb_float& g = table[i * 1024 + j * 32 + k];
                ASSERT_EQ((argb_float{1, g.red, g.green, g.blue}), out) << i << " " << j << " " << k;
            }
}

TEST_P(LutKernel, IdentityTableReturnsTheColour)
{
    const std::vector<argb_float> padded = pad(identity_table());
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // Only within 1e-6 is required for the colour through the identity table; alpha must be exact.
    for (int n = 0; n < 5000; ++n) {
        const argb_float c{u(rng), u(rng), u(rng), u(rng)};
        argb_float out{};
        GetParam().fn(padded.data(), c, out);
        EXPECT_EQ(c.alpha, out.alpha);
        EXPECT_NEAR(c.red, out.red, 1e-6f);
        EXPECT_NEAR(c.green, out.green, 1e-6f);
        EXPECT_NEAR(c.blue, out.blue, 1e-6f);
    }
}

TEST_P(LutKernel, InputAndOutputMayBeTheSameColour)
{
    const std::vector<argb_float> table = computed_table(7);
    const std::vector<argb_float> padded = pad(table);
    for (const argb_float& c : test_colors(8)) {
        argb_float expected{}, in_place = c;
        literal::process_pixel(table, c, expected);
        // The same object is both input and output, so the kernel must finish reading the colour
        // before it writes.
        GetParam().fn(padded.data(), in_place, in_place);
        ASSERT_EQ(0, std::memcmp(&expected, &in_place, sizeof expected));
    }
}

// The row kernel over a whole row, apart and in place, against the literal
// look-up of every colour (NaN, infinities, denormals and grid points included).
TEST_P(LutKernel, RowBitIdenticalToLiteral)
{
    const std::vector<std::vector<argb_float>> tables = {identity_table(), random_table(13), computed_table(14)};
    const std::vector<argb_float> colors = test_colors(15);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const std::vector<argb_float> padded = pad(tables[t]);
        std::vector<argb_float> apart(colors.size(), argb_float{-7, -7, -7, -7});
        // apart starts at -7, so any entry the row kernel skips differs from the reference.
        GetParam().row(padded.data(), colors.data(), apart.data(), colors.size());
        std::vector<argb_float> in_place = colors;
        GetParam().row(padded.data(), in_place.data(), in_place.data(), in_place.size());
        for (std::size_t i = 0; i < colors.size(); ++i) {
            const argb_float& c = colors[i];
            argb_float expected{};
            literal::process_pixel(tables[t], c, expected);
            ASSERT_EQ(0, std::memcmp(&expected, &apart[i], sizeof expected))
                << "table " << t << " colour " << i << ": " << c.alpha << " " << c.red << " " << c.green << " "
                << c.blue;
            ASSERT_EQ(0, std::memcmp(&expected, &in_place[i], sizeof expected)) << "in place, colour " << i;
        }
    }
}

// A row of n colours writes exactly n results and reads no further.
TEST_P(LutKernel, RowWritesOnlyItsLength)
{
    const std::vector<argb_float> padded = pad(computed_table(16));
    const std::vector<argb_float> colors = test_colors(17);
    const argb_float guard{-5, -5, -5, -5};
    // The lengths 0, 1, 2 and 7 each leave one guard entry after the row. It must keep its value,
    // and with length 0 nothing is written at all.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        std::vector<argb_float> out(n + 1, guard);
        GetParam().row(padded.data(), colors.data(), out.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            argb_float expected{};
            // Row results must equal the single-colour kernel for the same inputs.
            GetParam().fn(padded.data(), colors[i], expected);
            EXPECT_EQ(0, std::memcmp(&expected, &out[i], sizeof expected)) << n << " " << i;
        }
        EXPECT_EQ(0, std::memcmp(&guard, &out[n], sizeof guard)) << n;
    }
}

TEST(PaddedTable, RepeatsTheLastPointOfEveryAxisAndMatchesTheBuild)
{
    const std::vector<argb_float> table = random_table(12);
    const std::vector<argb_float> padded = pad(table);
    // Padded entry (i, j, k) must equal the table entry with each index clamped to 31, so index 32
    // repeats the last point on its axis.
    for (int i = 0; i < 33; ++i)
        for (int j = 0; j < 33; ++j)
            for (int k = 0; k < 33; ++k) {
                const argb_float& a = padded[(i * 33 + j) * 33 + k];
                const argb_float& b = table[std::min(i, 31) * 1024 + std::min(j, 31) * 32 + std::min(k, 31)];
                ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << i << " " << j << " " << k;
            }
    // The table build fills the padded copy as it goes.
    qv1::histogram_input h = qv1::calculate_histogram_for_input_image(test_frames::natural(200, 120, 3, 3));
    std::vector<argb_float> built(qv1::lut_entries), built_padded(qv1::lut_padded_entries);
    // The overload with a second buffer writes the padded table during the build. Its bits must
    // equal padding the plain result afterwards.
    qv1::calculate_result_lut(h, {0.02f, 0.03f, 0.5f, 2.0f, 1.4f, 0.8f, 1.3f}, built.data(), built_padded.data());
    const std::vector<argb_float> expected = pad(built);
    EXPECT_EQ(0, std::memcmp(expected.data(), built_padded.data(), expected.size() * sizeof(argb_float)));
}

// Instances are named after the kernel, so a skipped or failing kernel shows by name.
INSTANTIATE_TEST_SUITE_P(Kernels, LutKernel, testing::ValuesIn(kernels),
                         [](const testing::TestParamInfo<kernel_case>& i) { return std::string(i.param.name); });

} // namespace
