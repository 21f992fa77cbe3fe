// Exported LUT files read by the tools colourists use: ffmpeg's lut3d filter
// and OpenColorIO give the colours of our own per-pixel transform, within the
// error that sampling the table onto 17 points per axis allows.

#include "lut_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef PRESETS_HAVE_OCIO
#include <OpenColorIO/OpenColorIO.h>
#endif

#include "graded_effect.h"
#include "test_support.h"
#include "tonvane/lut_exporter.h"

namespace {

using presets_test::find_program;
using presets_test::read_file;
using presets_test::run_program;
using presets_test::temp_dir;

using rgb = std::array<float, 3>;

const std::vector<rgb> test_colours = {
    {0.3f, 0.6f, 0.9f},  {0.1f, 0.2f, 0.15f}, {0.5f, 0.5f, 0.5f},   {0.8f, 0.4f, 0.2f},
    {0.95f, 0.9f, 0.05f}, {0.02f, 0.7f, 0.33f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
};

rgb apply_effect(qv1::icomponent_v1& effect, const rgb& c)
{
    const qv1::argb_float in{1.0f, c[0], c[1], c[2]};
    qv1::argb_float out = in;
    effect.process_pixel(0, 0, in, out);
    return {out.red, out.green, out.blue};
}

// What a trilinear reader of the exported grid gives, from the samples
// themselves (no file involved): the reference for what the tools must read.
rgb interpolate_grid(const qv1::lut_argb_variable& lut, const rgb& c)
{
    int lower[3];
    float t[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float x = std::clamp(c[axis], 0.0f, 1.0f) * 16.0f;
        lower[axis] = std::min(static_cast<int>(x), 15);
        t[axis] = x - static_cast<float>(lower[axis]);
    }
    rgb result{0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
        const float weight = (dr ? t[0] : 1 - t[0]) * (dg ? t[1] : 1 - t[1]) * (db ? t[2] : 1 - t[2]);
        const qv1::argb_float p = qv1::sample_lut_17(lut, lower[0] + dr, lower[1] + dg, lower[2] + db);
        result[0] += weight * p.red;
        result[1] += weight * p.green;
        result[2] += weight * p.blue;
    }
    return result;
}

// How far a reader of the 17-point grid may be from the effect at colour c:
// its answer blends the grid's corners around c, each of which is the effect's
// own colour at that corner, so it cannot leave their spread around the effect's.
rgb sampling_error(qv1::icomponent_v1& effect, const rgb& c)
{
    const rgb exact = apply_effect(effect, c);
    rgb bound{0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        rgb at;
        for (int axis = 0; axis < 3; ++axis) {
            const float x = std::clamp(c[axis], 0.0f, 1.0f) * 16.0f;
            const int lower = std::min(static_cast<int>(x), 15);
            at[axis] = static_cast<float>(lower + ((corner >> axis) & 1)) / 16.0f;
        }
        const rgb there = apply_effect(effect, at);
        for (int axis = 0; axis < 3; ++axis)
            bound[axis] = std::max(bound[axis], std::fabs(there[axis] - exact[axis]));
    }
    return bound;
}

// Checks a tool's colours against the grid (tight) and the effect (within the sampling error).
void expect_tool_colours(const char* tool, qv1::icomponent_v1& effect, const qv1::lut_argb_variable& lut,
                         const std::vector<rgb>& read, float format_error)
{
    ASSERT_EQ(read.size(), test_colours.size()) << tool;
    for (std::size_t i = 0; i < test_colours.size(); ++i) {
        const rgb& c = test_colours[i];
        const rgb grid = interpolate_grid(lut, c);
        const rgb exact = apply_effect(effect, c);
        const rgb bound = sampling_error(effect, c);
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(std::string(tool) + " colour " + std::to_string(i) + " channel " + std::to_string(axis));
            EXPECT_NEAR(read[i][axis], grid[axis], format_error + 2e-4f);
            EXPECT_NEAR(read[i][axis], exact[axis], bound[axis] + format_error + 2e-4f);
        }
    }
}

class LutClients : public ::testing::Test {
protected:
    void SetUp() override
    {
        effect = presets_test::make_graded_effect();
        ASSERT_TRUE(effect);
        ASSERT_TRUE(presets_test::get_effect_lut(*effect, lut));
        ASSERT_EQ(lut.edge_length, 32u);
        // The table must really grade, or matching colours would prove little.
        float change = 0;
        for (const rgb& c : test_colours) {
            const rgb out = apply_effect(*effect, c);
            for (int axis = 0; axis < 3; ++axis)
                change = std::max(change, std::fabs(out[axis] - c[axis]));
        }
        ASSERT_GT(change, 0.05f);
    }

    std::shared_ptr<qv1::icomponent_v1> effect;
    qv1::lut_argb_variable lut;
    temp_dir dir;
};

// ffmpeg reads and writes the test colours as 16-bit RGB.
TEST_F(LutClients, FfmpegAppliesTheCubeFile)
{
    const std::string ffmpeg = find_program("ffmpeg");
    if (ffmpeg.empty())
        GTEST_SKIP() << "ffmpeg not found on PATH; install Debian's ffmpeg package to run this check";

    const std::string cube = dir.file("Graded.cube");
    ASSERT_TRUE(qv1::export_lut_cube(lut, cube));

    std::vector<std::uint16_t> pixels;
    for (const rgb& c : test_colours)
        for (float v : c)
            pixels.push_back(static_cast<std::uint16_t>(std::lround(v * 65535.0f)));
    presets_test::write_file(dir.file("in.raw"),
                             std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 2));

    const std::string size = std::to_string(test_colours.size()) + "x1";
    const auto run = run_program({ffmpeg, "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb48le",
                                  "-s", size, "-i", dir.file("in.raw"), "-vf",
                                  "lut3d=file=" + cube + ":interp=trilinear", "-f", "rawvideo", "-pix_fmt",
                                  "rgb48le", dir.file("out.raw")},
                                 dir.file("ffmpeg.log"));
    ASSERT_EQ(run.exit_code, 0) << run.output;

    const std::string out = read_file(dir.file("out.raw"));
    ASSERT_EQ(out.size(), pixels.size() * 2);
    std::vector<rgb> read(test_colours.size());
    for (std::size_t i = 0; i < test_colours.size(); ++i)
        for (int axis = 0; axis < 3; ++axis) {
            std::uint16_t v;
            std::memcpy(&v, out.data() + (i * 3 + axis) * 2, 2);
            read[i][axis] = static_cast<float>(v) / 65535.0f;
        }
    // Four decimals in the file, 16 bits on the way in and out.
    expect_tool_colours("ffmpeg", *effect, lut, read, 5e-5f + 2.0f / 65535.0f);
}

#ifdef PRESETS_HAVE_OCIO
namespace OCIO = OCIO_NAMESPACE;

std::vector<rgb> apply_with_ocio(const std::string& path)
{
    auto config = OCIO::Config::CreateRaw();
    auto transform = OCIO::FileTransform::Create();
    transform->setSrc(path.c_str());
    transform->setInterpolation(OCIO::INTERP_LINEAR);
    auto cpu = config->getProcessor(transform)->getDefaultCPUProcessor();
    std::vector<rgb> read = test_colours;
    for (rgb& c : read)
        cpu->applyRGB(c.data());
    return read;
}
#endif

TEST_F(LutClients, OpenColorIOAppliesTheCubeFile)
{
#ifdef PRESETS_HAVE_OCIO
    const std::string cube = dir.file("Graded.cube");
    ASSERT_TRUE(qv1::export_lut_cube(lut, cube));
    std::vector<rgb> read;
    ASSERT_NO_THROW(read = apply_with_ocio(cube));
    expect_tool_colours("OpenColorIO .cube", *effect, lut, read, 5e-5f);
#else
    GTEST_SKIP() << "OpenColorIO's development files were not found when this test was built";
#endif
}

TEST_F(LutClients, OpenColorIOAppliesThe3dlFile)
{
#ifdef PRESETS_HAVE_OCIO
    const std::string mesh = dir.file("Graded.3dl");
    ASSERT_TRUE(qv1::export_lut_3dl(lut, mesh));
    std::vector<rgb> read;
    ASSERT_NO_THROW(read = apply_with_ocio(mesh));
    // Ten-bit values cut toward zero: up to one step low.
    expect_tool_colours("OpenColorIO .3dl", *effect, lut, read, 1.0f / 1023.0f);
#else
    GTEST_SKIP() << "OpenColorIO's development files were not found when this test was built";
#endif
}

} // namespace
