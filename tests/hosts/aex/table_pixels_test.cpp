// The pixel functions that read the effect's table directly, on every
// instruction set this CPU runs, against ProcessPixel8 and ProcessPixel16
// around a component whose process_pixel is the reference look-up of the same
// table: every 8- and 16-bit value in every channel, tables in and beyond 0..1.

#include "aex_commands.h"
#include "kinds_component.h"
#include "table_pixels.h"

#include "tonvane/color_analysis.h"
#include "tonvane/lut_kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using qv1::argb_float;

struct table_component : kinds::component {
    std::vector<argb_float> padded = std::vector<argb_float>(qv1::lut_padded_entries);
    void process_pixel(int, int, const argb_float& in, argb_float& out) override
    {
        qv1::apply_lut_scalar(padded.data(), in, out);
    }
};

struct path_case {
    const char* name;
    qv1::table_pixel_functions (*functions)();
    bool (*available)();
    friend void PrintTo(const path_case& c, std::ostream* os) { *os << c.name; }
};

bool always()
{
    return true;
}

const path_case paths[] = {
    {"sse2", qv1::table_pixel_functions_sse2, qv1::lut_kernel_has_sse2},
    {"avx", qv1::table_pixel_functions_avx, qv1::lut_kernel_has_avx},
    {"picked", qv1::pick_table_pixel_functions, always},
};

// Identity; random entries beyond 0..1, whose way back keeps low bits; and a
// table of the effect's colour pipeline with strong settings.
std::vector<std::vector<argb_float>> tables()
{
    std::vector<argb_float> identity(qv1::lut_entries), random(qv1::lut_entries), computed(qv1::lut_entries);
    qv1::fill_identity_lut(identity.data());
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-0.5f, 1.5f);
    for (argb_float& e : random)
        e = {u(rng), u(rng), u(rng), u(rng)};
    qv1::histogram_input h = qv1::make_initial_histogram_input();
    for (int c = 0; c < 4; ++c)
        for (int l = 0; l < 256; ++l)
            h.bins[c][l] = 1 + (l * (c + 3)) % 17;
    h.valid = true;
    qv1::calculate_result_lut(h, {0.02f, 0.03f, 0.5f, 2.0f, 1.4f, 0.8f, 1.3f}, computed.data());
    return {identity, random, computed};
}

class TablePixelFunctions : public ::testing::TestWithParam<path_case> {
protected:
    void SetUp() override
    {
        if (!GetParam().available())
            GTEST_SKIP() << GetParam().name << " is not available on this CPU";
    }
};

TEST_P(TablePixelFunctions, GiveWhatTheComponentsPathGives)
{
    const qv1::table_pixel_functions f = GetParam().functions();
    ASSERT_NE(f.pixel8, nullptr);
    ASSERT_NE(f.pixel16, nullptr);
    table_component component;
    const std::vector<std::vector<argb_float>> all = tables();
    for (std::size_t t = 0; t < all.size(); ++t) {
        SCOPED_TRACE("table " + std::to_string(t));
        qv1::pad_lut(all[t].data(), component.padded.data());
        void* table = component.padded.data();
        for (unsigned i = 0; i < 65536; ++i) {
            PF_Pixel in8{static_cast<A_u_char>(i), static_cast<A_u_char>(i >> 8), static_cast<A_u_char>(i * 7),
                         static_cast<A_u_char>(255 - i)};
            PF_Pixel out8{1, 2, 3, 4}, want8{5, 6, 7, 8};
            ASSERT_EQ(f.pixel8(table, 0, 0, &in8, &out8), PF_Err_NONE);
            ASSERT_EQ(qv1::ProcessPixel8(&component, 0, 0, &in8, &want8), PF_Err_NONE);
            ASSERT_EQ(0, std::memcmp(&out8, &want8, sizeof want8)) << "8-bit pixel " << i;
            // 16 bits beyond the host's 32768 too: the conversions are the same.
            PF_Pixel16 in16{static_cast<A_u_short>(i), static_cast<A_u_short>(i * 7),
                            static_cast<A_u_short>(65535 - i), static_cast<A_u_short>(i ^ 0x5a5a)};
            PF_Pixel16 out16{1, 2, 3, 4}, want16{5, 6, 7, 8};
            ASSERT_EQ(f.pixel16(table, 0, 0, &in16, &out16), PF_Err_NONE);
            ASSERT_EQ(qv1::ProcessPixel16(&component, 0, 0, &in16, &want16), PF_Err_NONE);
            ASSERT_EQ(0, std::memcmp(&out16, &want16, sizeof want16)) << "16-bit pixel " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TablePixelFunctions, ::testing::ValuesIn(paths),
                         [](const ::testing::TestParamInfo<path_case>& i) { return std::string(i.param.name); });

} // namespace
