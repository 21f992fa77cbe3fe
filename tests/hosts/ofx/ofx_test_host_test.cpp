// The test host on its own, against a tiny filter plug-in of the tests.

#include "ofxhost/image_io.h"
#include "ofxhost/suite_fault.h"
#include "plugin_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace ofxhost;

const std::string dummy_bundle = DUMMY_BUNDLE;

using ofxtest::attach;
using ofxtest::test_frame;

// Opens the dummy bundle and runs load, describe and describe-in-context in that order, since each
// step needs the one before; EXPECT rather than ASSERT lets a failing step be reported without
// stopping construction, so a test body still runs and shows its own failures.
struct loaded {
    host h;
    explicit loaded(host_options o = {}) : h(std::move(o))
    {
        std::string error;
        EXPECT_TRUE(h.open(dummy_bundle, error)) << error;
        EXPECT_EQ(h.load(), kOfxStatOK);
        EXPECT_EQ(h.describe(), kOfxStatOK);
        EXPECT_EQ(h.describe_in_context(), kOfxStatOK);
    }
};

// The descriptor keeps each property the plug-in set, and a new instance starts every parameter at
// its described default, so Gain begins at 2.0.
TEST(OfxTestHost, DescribesAndKeepsPropertiesOfParameters)
{
    loaded l;
    EXPECT_EQ(l.h.descriptor().props.get_string(kOfxPropLabel), "Dummy");
    param* gain = l.h.descriptor().find_param("Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->props.reals(kOfxParamPropDefault), std::vector<double>{2.0});
    ASSERT_NE(l.h.descriptor().find_param("Note"), nullptr);
    EXPECT_EQ(l.h.descriptor().find_param("Note")->props.get_int(kOfxParamPropSecret), 1);
    auto inst = l.h.make_instance();
    EXPECT_EQ(inst->find_param("Gain")->value, std::vector<double>{2.0});
    EXPECT_NE(inst->find_clip("Source"), nullptr);
}

// Padding is extra bytes per row and top_down says whether rows run downward; PrintTo makes the
// case name appear in gtest output.
struct layout_case {
    const char* name;
    int padding;
    bool top_down;
    friend void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }
};

class OfxTestHostLayouts : public ::testing::TestWithParam<layout_case> {};

TEST_P(OfxTestHostLayouts, RendersThroughRowBytesAndReleasesImages)
{
    loaded l;
    const image_layout layout{kOfxBitDepthFloat, GetParam().padding, GetParam().top_down};
    // The 7 by 5 frame is placed with its origin at (-3, 2), so bounds that do not start at zero
    // are exercised.
    host_image src = host_image::from_rgba(test_frame(7, 5), layout, -3, 2);
    host_image dst(src.bounds(), layout);
    // Rows running top down are reached through a negative row stride.
    EXPECT_EQ(src.row_bytes() < 0, GetParam().top_down);
    auto inst = l.h.make_instance();
    inst->find_param("Gain")->value = {0.5};
    inst->find_param("Note")->text = "hello";
    attach(*inst, src, dst);
    // The log is cleared here so the counts below cover only this instance's create and render.
    clear_log();
    // The dummy answers create with kOfxStatReplyDefault, not kOfxStatOK.
    ASSERT_EQ(l.h.create_instance(*inst), kOfxStatReplyDefault);
    ASSERT_EQ(l.h.render(*inst, 0, src.bounds()), kOfxStatOK);
    // Back at zero means every image fetched during the render was released again.
    EXPECT_EQ(inst->images_out.load(), 0);
    EXPECT_EQ(log_count("note: hello"), 1u);
    EXPECT_EQ(log_count("dummy: OfxImageEffectActionRender"), 1u);
    const auto writes = inst->writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].text, "rendered");
    // The one write was made with no time attached, so its time reads as NaN.
    EXPECT_TRUE(std::isnan(writes[0].time));
    // With Gain 0.5 each colour channel is halved and alpha passes through unchanged.
    for (int y = src.bounds().y1; y < src.bounds().y2; ++y)
        for (int x = src.bounds().x1; x < src.bounds().x2; ++x) {
            float a[4], b[4];
            src.get(x, y, a);
            dst.get(x, y, b);
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(b[c], a[c] * 0.5f);
            EXPECT_EQ(b[3], a[3]);
        }
}

// The empty prefix and the name lambda give each instantiated test the case's own name.
INSTANTIATE_TEST_SUITE_P(, OfxTestHostLayouts,
                         ::testing::Values(layout_case{"packed", 0, false}, layout_case{"padded", 24, false},
                                           layout_case{"top_down", 0, true},
                                           layout_case{"padded_top_down", 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The dummy's red output over its red input for one render at `time`.
float rendered_gain(loaded& l, effect& inst, double time)
{
    host_image src = host_image::from_rgba(test_frame(2, 2), {});
    host_image dst(src.bounds(), {});
    attach(inst, src, dst);
    EXPECT_EQ(l.h.render(inst, time, src.bounds()), kOfxStatOK);
    float a[4], b[4];
    src.get(1, 1, a);
    dst.get(1, 1, b);
    // The gain is read back as output red over input red at pixel (1, 1).
    return b[0] / a[0];
}

TEST(OfxTestHost, KeysInterpolateAndFaultsTakeEffect)
{
    {
        loaded l;
        auto inst = l.h.make_instance();
        // Keys at time 0 (gain 1) and time 10 (gain 3) interpolate linearly: at time 5 the gain is
        // 1 + (3 - 1) * 5 / 10 = 2.
        inst->find_param("Gain")->keys = {{0.0, {1.0}}, {10.0, {3.0}}};
        EXPECT_FLOAT_EQ(rendered_gain(l, *inst, 5.0), 2.f);
    }
    {
        host_options o;
        // Refusing the custom parameter removes Note from the descriptor, and with get-value
        // writing nothing the plug-in renders with the gain it starts from itself.
        o.refuse_custom_param = true;
        o.get_value_writes_nothing = true;
        loaded l(o);
        EXPECT_EQ(l.h.descriptor().find_param("Note"), nullptr);
        auto inst = l.h.make_instance();
        EXPECT_FLOAT_EQ(rendered_gain(l, *inst, 0.0), 1.f);  // the plug-in's own initial gain
    }
    {
        // With the parameter suite named in these options, load fails as a missing host feature
        // rather than continuing.
        host h({{kOfxParameterSuite}});
        std::string error;
        ASSERT_TRUE(h.open(dummy_bundle, error));
        EXPECT_EQ(h.load(), kOfxStatErrMissingHostFeature);
    }
}

// A fault fails the one function it names (and only for its name), and can
// hand out null or do the work before failing; cleared, the suites serve again.
TEST(OfxTestHost, SuiteFaultsFailOneFunctionAtATime)
{
    loaded l;
    const auto* ie = static_cast<const OfxImageEffectSuiteV1*>(l.h.fetch_suite(kOfxImageEffectSuite, 1));
    const auto* ps = static_cast<const OfxPropertySuiteV1*>(l.h.fetch_suite(kOfxPropertySuite, 1));
    ASSERT_TRUE(ie && ps);
    OfxPropertySetHandle props = nullptr;
    ASSERT_EQ(ie->getPropertySet(l.h.descriptor().handle(), &props), kOfxStatOK);
    int value = 0;
    {
        // The fault names both the function and the property "A", so only propGetInt on "A" fails;
        // the same call on "B" succeeds and the hit count stays at one.
        scoped_suite_fault fault({"propGetInt", "A", kOfxStatErrMemory});
        EXPECT_EQ(ps->propSetInt(props, "A", 0, 5), kOfxStatOK);
        EXPECT_EQ(ps->propSetInt(props, "B", 0, 6), kOfxStatOK);
        EXPECT_EQ(ps->propGetInt(props, "A", 0, &value), kOfxStatErrMemory);
        EXPECT_EQ(ps->propGetInt(props, "B", 0, &value), kOfxStatOK);
        EXPECT_EQ(value, 6);
        EXPECT_EQ(suite_fault_hits(), 1);
    }
    {
        // An empty name matches every property, and the last field set to true makes the call do
        // its work before returning the error, which is why "A" reads 7 afterwards.
        scoped_suite_fault fault({"propSetInt", "", kOfxStatErrValue, false, true});
        EXPECT_EQ(ps->propSetInt(props, "A", 0, 7), kOfxStatErrValue);
    }
    EXPECT_EQ(ps->propGetInt(props, "A", 0, &value), kOfxStatOK);
    EXPECT_EQ(value, 7);
    {
        // The fourth field set to true hands out a null property set while still answering
        // kOfxStatOK.
        scoped_suite_fault fault({"getPropertySet", "", kOfxStatOK, true});
        OfxPropertySetHandle none = props;
        EXPECT_EQ(ie->getPropertySet(l.h.descriptor().handle(), &none), kOfxStatOK);
        EXPECT_EQ(none, nullptr);
    }
    // A null handle is refused with kOfxStatErrBadHandle, and each such call adds exactly one to
    // the count.
    const int null_handles = null_handle_calls();
    EXPECT_EQ(ps->propGetInt(nullptr, "A", 0, &value), kOfxStatErrBadHandle);
    EXPECT_EQ(null_handle_calls(), null_handles + 1);
}

// A clone or a paste carries the property set, the instance data pointer
// included, and the parameter values; handles, clips and the suites' back
// references stay the target's own.
TEST(OfxTestHost, ClonesAndPastesCarryPropertiesAndValues)
{
    loaded l;
    auto original = l.h.make_instance();
    // Only the address of record matters: it shows that the instance-data pointer itself is
    // carried over.
    int record = 0;
    original->props.set_pointer(kOfxPropInstanceData, &record);
    original->find_param("Gain")->value = {0.5};
    // The key at time 4 holds 3.0, so a render at time 4 gives gain 3 only if keys were copied and
    // not just the 0.5 value.
    original->find_param("Gain")->keys = {{4.0, {3.0}}};
    original->find_param("Note")->text = "pasted";
    auto target = l.h.make_instance();
    auto clone = l.h.clone_instance(*original);
    // A paste copies onto an instance that already exists, while a clone makes a new one.
    host::paste_instance(*original, *target);
    for (effect* copy : {clone.get(), target.get()}) {
        EXPECT_NE(copy->handle(), original->handle());
        EXPECT_EQ(copy->props.pointer(kOfxPropInstanceData), &record);
        // Each property set's owner points back at its own instance, not at the source it was
        // copied from.
        EXPECT_EQ(copy->props.owner, copy);
        EXPECT_EQ(copy->find_param("Gain")->value, std::vector<double>{0.5});
        EXPECT_EQ(copy->find_param("Gain")->keys.size(), 1u);
        EXPECT_EQ(copy->find_param("Note")->text, "pasted");
        EXPECT_NE(copy->find_clip("Source"), original->find_clip("Source"));
        EXPECT_FLOAT_EQ(rendered_gain(l, *copy, 4.0), 3.f);
    }
    EXPECT_EQ(original->props.owner, original.get());
}

TEST(OfxTestHost, RefusesWhatIsNoBundle)
{
    host h;
    std::string error;
    // A path that does not exist fails before any loading is tried, with "no plug-in bundle" in
    // the error.
    EXPECT_FALSE(h.open("/nonexistent/Thing.ofx.bundle", error));
    EXPECT_NE(error.find("no plug-in bundle"), std::string::npos);
    // The process id keeps concurrent runs of this test out of each other's directories.
    const auto dir = std::filesystem::temp_directory_path() / ("ofxhost-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Empty.ofx.bundle");
    // A directory named like a bundle but holding no binary fails at loading instead.
    EXPECT_FALSE(h.open((dir / "Empty.ofx.bundle").string(), error));
    EXPECT_NE(error.find("cannot load"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(OfxTestHost, ImageFilesRoundTrip)
{
    const auto dir = std::filesystem::temp_directory_path() / ("ofxhost-io-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const rgba_image img = test_frame(9, 4);
    struct file_case {
        const char* name;
        int bits;
        float tolerance;
    };
    // Tolerances are half a quantisation step, 0.5/255 for 8 bits and 0.5/65535 for 16 bits; PFM
    // stores floats and must match exactly, while the extra 1e-7 absorbs float rounding.
    for (const file_case& f : {file_case{"a8.png", 8, 0.5f / 255}, file_case{"a16.png", 16, 0.5f / 65535},
                               file_case{"a.pfm", 0, 0.f}}) {
        SCOPED_TRACE(f.name);
        const std::string path = (dir / f.name).string();
        std::string error;
        // A bits value of 0 selects PFM instead of PNG.
        ASSERT_TRUE(f.bits ? write_png(path, img, f.bits, error) : write_pfm(path, img, error)) << error;
        rgba_image back;
        ASSERT_TRUE(read_image(path, back, error)) << error;
        ASSERT_EQ(back.width, img.width);
        ASSERT_EQ(back.height, img.height);
        for (size_t i = 0; i < img.pixels.size(); ++i) {
            const float want = f.bits == 0 && i % 4 == 3 ? 1.f : img.pixels[i];  // PFM keeps no alpha
            ASSERT_NEAR(back.pixels[i], want, f.tolerance + 1e-7f) << i;
        }
    }
    std::string error;
    const std::string junk = (dir / "junk.png").string();
    // A file that only carries a .png name, with no PNG data, must be rejected with a non-empty
    // error.
    FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("not a png", f);
    std::fclose(f);
    rgba_image back;
    EXPECT_FALSE(read_image(junk, back, error));
    EXPECT_FALSE(error.empty());
    // Files cut short fail inside the decoder, after the buffers are made:
    // the failure comes back as an error and leaves nothing behind.
    const rgba_image big = test_frame(64, 48);
    for (const file_case& file : {file_case{"cut8.png", 8, 0}, file_case{"cut16.png", 16, 0},
                                  file_case{"cut.pfm", 0, 0}}) {
        SCOPED_TRACE(file.name);
        const std::string path = (dir / file.name).string();
        ASSERT_TRUE(file.bits ? write_png(path, big, file.bits, error) : write_pfm(path, big, error)) << error;
        // Halving the file size cuts off the tail of the pixel data while leaving the header
        // intact.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        error.clear();
        EXPECT_FALSE(read_image(path, back, error));
        // The error message must name the file that failed.
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
