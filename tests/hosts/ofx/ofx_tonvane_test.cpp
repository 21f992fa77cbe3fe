// The real effect behind the adapter: a stored analysis restored from
// "binaryStateParam" corrects the frame exactly as the engine does by itself,
// with the host's parameter values taking precedence over the stored ones.

#include "ofxhost/suite_fault.h"
#include "pixel_rules.h"
#include "plugin_session.h"
#include "render_layouts.h"
#include "sample_state.h"

#include "shared/chost_v1.h"
#include "tonvane/tonvane.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <limits>
#include <utility>

namespace {

using namespace ofxtest;

const std::string tonvane_bundle = TONVANE_BUNDLE;

// The engine on its own: the stored state, then the given slider values, and
// the table built as a frame set-up builds it.
std::shared_ptr<qv1::tonvane> engine_effect(std::vector<std::uint8_t> state, float gamma, bool ready)
{
    auto effect = std::make_shared<qv1::tonvane>();
    effect->initialize(std::make_shared<qv1::chost_v1>(effect));
    EXPECT_TRUE(effect->set_state(state, true));
    std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(effect->get_parameter(std::string("Gamma")))
        ->set_value(gamma, true);
    std::dynamic_pointer_cast<qv1::cparameter_boolean_v1>(effect->get_parameter(std::string("Histogram Ready")))
        ->set_value(ready, true);
    effect->notify(qv1::event{qv1::event_render_setup, qv1::invalid_id});
    return effect;
}

rgba_image engine_render(const rgba_image& frame, std::vector<std::uint8_t> state, float gamma, bool ready)
{
    const std::shared_ptr<qv1::tonvane> effect = engine_effect(std::move(state), gamma, ready);
    rgba_image out = frame;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const float* p = frame.at(x, y);
            qv1::argb_float o;
            effect->process_pixel(x, y, {p[3], p[0], p[1], p[2]}, o);
            float* q = out.at(x, y);
            q[0] = o.red;
            q[1] = o.green;
            q[2] = o.blue;
            q[3] = o.alpha;
        }
    return out;
}

struct restore_case {
    const char* name;
    double host_gamma;
    double host_ready;
    bool corrected;
    friend void PrintTo(const restore_case& c, std::ostream* os) { *os << c.name; }
};

class OfxTonvaneRestore : public ::testing::TestWithParam<restore_case> {};

TEST_P(OfxTonvaneRestore, StoredAnalysisRendersTheCorrectedFrame)
{
    const restore_case& c = GetParam();
    const rgba_image frame = ofxsample::sample_frame(160, 90);
    const std::vector<std::uint8_t> blob = ofxsample::analysed_state(frame);
    const std::string state = ofxsample::base64(blob);
    EXPECT_EQ(state.size(), 4 * ((blob.size() + 2) / 3));

    session s(tonvane_bundle);
    auto inst = s.create({{"Gamma", {c.host_gamma}}, {"Histogram Ready", {c.host_ready}}}, &state);
    host_image src = host_image::from_rgba(frame, {kOfxBitDepthFloat, 32, true});
    host_image dst(src.bounds(), {kOfxBitDepthFloat, 32, true});
    attach(*inst, src, dst);
    ASSERT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
    const rgba_image out = dst.to_rgba();

    const rgba_image want = engine_render(frame, blob, static_cast<float>(c.host_gamma), c.host_ready != 0);
    ASSERT_EQ(out.pixels.size(), want.pixels.size());
    double change = 0;
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        ASSERT_EQ(out.pixels[i], want.pixels[i]) << i;
        change += std::abs(out.pixels[i] - frame.pixels[i]);
    }
    const double mean_change = change / out.pixels.size();
    if (c.corrected)
        EXPECT_GT(mean_change, 0.02);
    else
        EXPECT_LT(mean_change, 1e-5);
    EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
}

INSTANTIATE_TEST_SUITE_P(, OfxTonvaneRestore,
                         ::testing::Values(restore_case{"stored_analysis", 1.0, 1, true},
                                           restore_case{"host_gamma_wins", 1.6, 1, true},
                                           // The host's "Histogram Ready" off wins too: frames pass unchanged.
                                           restore_case{"host_not_ready", 1.0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that reloads its project sets the stored state and "Histogram
// Ready" on the live instance and sends "OfxActionCreateInstance" again,
// without a destroy: the instance is made anew from what the host holds now.
TEST(OfxTonvane, ACreateAgainOnTheHandleTakesTheReloadedAnalysis)
{
    const rgba_image frame = ofxsample::sample_frame(80, 45);
    const std::vector<std::uint8_t> blob = ofxsample::analysed_state(frame);
    const std::string state = ofxsample::base64(blob);
    const rgba_image corrected = engine_render(frame, blob, 1.f, true);
    session s(tonvane_bundle);
    auto inst = s.create();
    host_image src = host_image::from_rgba(frame, {});
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    ASSERT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
    EXPECT_NE(dst.to_rgba().pixels, corrected.pixels);  // no analysis yet

    ASSERT_EQ(s.recreate(*inst, {{"Histogram Ready", {1}}}, &state), kOfxStatOK);
    EXPECT_NE(inst->props.pointer(kOfxPropInstanceData), nullptr);
    ASSERT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
    EXPECT_EQ(dst.to_rgba().pixels, corrected.pixels);
    EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
    EXPECT_EQ(inst->props.pointer(kOfxPropInstanceData), nullptr);
    EXPECT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatFailed);
}

// A create again that the host fails (it cannot give the properties, or
// will not keep the new record) changes nothing: the earlier instance goes on
// rendering with its analysis, and its destroy ends it.
TEST(OfxTonvane, ACreateAgainThatFailsLeavesTheEarlierInstance)
{
    struct failed_create {
        const char* name;
        ofxhost::suite_fault fault;
        bool record_kept;  // "OfxPropInstanceData" still holds the earlier record
    };
    const failed_create cases[] = {
        {"property set out of memory", {"getPropertySet", "", kOfxStatErrMemory}, true},
        {"record cannot be stored", {"propSetPointer", kOfxPropInstanceData, kOfxStatErrUnknown}, true},
        {"record stored but refused", {"propSetPointer", kOfxPropInstanceData, kOfxStatErrValue, false, true}, false},
    };
    const rgba_image frame = ofxsample::sample_frame(80, 45);
    const std::vector<std::uint8_t> blob = ofxsample::analysed_state(frame);
    const std::string state = ofxsample::base64(blob);
    const std::string no_state;
    const rgba_image corrected = engine_render(frame, blob, 1.f, true);
    for (const failed_create& c : cases) {
        SCOPED_TRACE(c.name);
        session s(tonvane_bundle);
        auto inst = s.create({{"Histogram Ready", {1}}}, &state);
        void* record = inst->props.pointer(kOfxPropInstanceData);
        host_image src = host_image::from_rgba(frame, {});
        host_image dst(src.bounds(), {});
        attach(*inst, src, dst);
        {
            ofxhost::scoped_suite_fault fault(c.fault);
            // The stored analysis gone: an instance made now would not correct the frame.
            EXPECT_NE(s.recreate(*inst, {}, &no_state), kOfxStatOK);
        }
        ASSERT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
        EXPECT_EQ(dst.to_rgba().pixels, corrected.pixels);
        if (c.record_kept) {
            EXPECT_EQ(inst->props.pointer(kOfxPropInstanceData), record);
        }
        EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
        EXPECT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatFailed);
    }
}

// Every pair of source and output depths through the plug-in: each pixel is
// the engine's process_pixel between the conversions written out, bit for
// bit, with every level in every channel and float NaN, infinities and
// denormals; rows padded and running downwards.
TEST(OfxTonvane, EveryDepthPairRendersAsTheEngineBetweenTheConversions)
{
    const std::vector<std::uint8_t> blob = ofxsample::analysed_state(ofxsample::sample_frame(160, 90));
    const std::string state = ofxsample::base64(blob);
    const std::shared_ptr<qv1::tonvane> effect = engine_effect(blob, 1.3f, true);
    session s(tonvane_bundle);
    auto inst = s.create({{"Gamma", {1.3}}, {"Histogram Ready", {1}}}, &state);
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {NAN, inf, -inf, -0.0f, 1.0000001f, std::numeric_limits<float>::denorm_min(), -0.5f, 7.0f};
    const std::pair<const char*, int> depths[] = {{kOfxBitDepthByte, 8}, {kOfxBitDepthShort, 16}, {kOfxBitDepthFloat, 32}};
    const OfxRectI bounds{-3, 5, 253, 261};  // 256 × 256 pixels
    for (const auto& [in_name, in_depth] : depths)
        for (const auto& [out_name, out_depth] : depths) {
            SCOPED_TRACE(std::string(in_name) + " to " + out_name);
            host_image src(bounds, {in_name, 12, true});
            host_image dst(bounds, {out_name, 4, false});
            for (int i = 0; i < 65536; ++i) {
                unsigned char* p = src.pixel(bounds.x1 + i % 256, bounds.y1 + i / 256);
                const unsigned levels[4] = {static_cast<unsigned>(i), static_cast<unsigned>(i * 7 % 65536),
                                            static_cast<unsigned>(65535 - i), static_cast<unsigned>(i ^ 0x5a5a)};
                for (int c = 0; c < 4; ++c) {
                    if (in_depth == 8) {
                        p[c] = static_cast<unsigned char>(c == 1 ? levels[0] >> 8 : levels[c]);
                    } else if (in_depth == 16) {
                        const auto v = static_cast<std::uint16_t>(levels[c]);
                        std::memcpy(p + 2 * c, &v, 2);
                    } else {
                        const float v = i % 5 == c ? specials[(i / 5) % std::size(specials)] : levels[c] / 65535.f;
                        std::memcpy(p + 4 * c, &v, 4);
                    }
                }
            }
            attach(*inst, src, dst);
            ASSERT_EQ(s.h.render(*inst, 0, bounds), kOfxStatOK);
            std::vector<unsigned char> expected(static_cast<std::size_t>(pixel_rules::pixel_bytes(out_depth)));
            for (int i = 0; i < 65536; ++i) {
                const int x = bounds.x1 + i % 256, y = bounds.y1 + i / 256;
                qv1::argb_float result{};
                effect->process_pixel(x, y, pixel_rules::colour_of(src.pixel(x, y), in_depth), result);
                pixel_rules::store_colour(result, out_depth, expected.data());
                ASSERT_EQ(0, std::memcmp(expected.data(), dst.pixel(x, y), expected.size())) << "pixel " << i;
            }
        }
    EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
}

// The layouts, windows and bounds of the stand-in's table through the plug-in
// itself, whose rows take the fused path: each output pixel inside the window
// and both bounds is, bit for bit, the engine's process_pixel between the
// conversions written out; every other pixel keeps what was there.
class OfxTonvaneLayouts : public ::testing::TestWithParam<layout_case> {};

TEST_P(OfxTonvaneLayouts, RendersEachPixelOnceWhereSourceAndOutputExist)
{
    const layout_case& c = GetParam();
    const std::vector<std::uint8_t> blob = ofxsample::analysed_state(ofxsample::sample_frame(160, 90));
    const std::string state = ofxsample::base64(blob);
    const std::shared_ptr<qv1::tonvane> effect = engine_effect(blob, 1.3f, true);
    session s(tonvane_bundle);
    auto inst = s.create({{"Gamma", {1.3}}, {"Histogram Ready", {1}}}, &state);
    const int depth = c.depth == std::string(kOfxBitDepthByte) ? 8 : c.depth == std::string(kOfxBitDepthShort) ? 16 : 32;
    const image_layout layout = layout_of(c);
    host_image src = layout_source(c);
    const float sentinel[4] = {0.125f, 0.25f, 0.375f, 0.5f};
    host_image dst(c.output, layout);
    dst.fill(sentinel);
    host_image untouched(OfxRectI{0, 0, 1, 1}, layout);
    untouched.fill(sentinel);
    attach(*inst, src, dst);
    ASSERT_EQ(s.h.render(*inst, 0, c.window), kOfxStatOK);
    std::vector<unsigned char> expected(static_cast<std::size_t>(pixel_rules::pixel_bytes(depth)));
    int corrected = 0;  // pixels the effect changed: the table is no pass-through
    for (int y = c.output.y1; y < c.output.y2; ++y)
        for (int x = c.output.x1; x < c.output.x2; ++x) {
            const bool inside = is_rendered(c, src, x, y);
            if (inside) {
                corrected += std::memcmp(src.pixel(x, y), dst.pixel(x, y), expected.size()) != 0;
                qv1::argb_float result{};
                effect->process_pixel(x, y, pixel_rules::colour_of(src.pixel(x, y), depth), result);
                pixel_rules::store_colour(result, depth, expected.data());
            } else {
                std::memcpy(expected.data(), untouched.pixel(0, 0), expected.size());
            }
            ASSERT_EQ(0, std::memcmp(expected.data(), dst.pixel(x, y), expected.size()))
                << x << "," << y << (inside ? " rendered" : " kept");
        }
    EXPECT_GT(corrected, 0);
    EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
}

INSTANTIATE_TEST_SUITE_P(, OfxTonvaneLayouts, ::testing::ValuesIn(render_layout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each host parameter has the name, type, default and range of its effect
// parameter, and the two hidden ones are secret: eleven in all.
TEST(OfxTonvane, HostParametersMirrorTheEffectsParameters)
{
    auto effect = std::make_shared<qv1::tonvane>();
    effect->initialize(std::make_shared<qv1::chost_v1>(effect));
    session s(tonvane_bundle);
    const auto& params = s.h.descriptor().params;
    ASSERT_EQ(params.size(), 11u);
    ASSERT_EQ(effect->get_parameter_count(), 9);
    for (int i = 0; i < 9; ++i) {
        auto parameter = effect->get_parameter(i);
        const qv1::param_value v = parameter->get_param_value();
        const param& p = *params[static_cast<size_t>(i) + 2];
        SCOPED_TRACE(parameter->get_name());
        EXPECT_EQ(p.name, parameter->get_name());
        EXPECT_EQ(p.props.get_int(kOfxParamPropSecret), (parameter->get_flags() & 1) ? 1 : 0);
        if (v.type == qv1::param_type_continuous) {
            EXPECT_EQ(p.type, kOfxParamTypeDouble);
            EXPECT_EQ(p.props.get_real(kOfxParamPropDefault), double(v.default_value.f));
            EXPECT_EQ(p.props.get_real(kOfxParamPropMin), double(v.min.f));
            EXPECT_EQ(p.props.get_real(kOfxParamPropMax), double(v.max.f));
            EXPECT_EQ(p.props.get_real(kOfxParamPropDisplayMin), double(v.min.f));
            EXPECT_EQ(p.props.get_real(kOfxParamPropDisplayMax), double(v.max.f));
            EXPECT_EQ(p.props.get_int(kOfxParamPropSecret), 0);
        } else {
            EXPECT_EQ(v.type, qv1::param_type_boolean);
            EXPECT_EQ(p.type, kOfxParamTypeBoolean);
            EXPECT_EQ(p.props.get_int(kOfxParamPropDefault, -1), v.default_value.b ? 1 : 0);
            EXPECT_EQ(p.props.get_int(kOfxParamPropSecret), 1);
        }
    }
}

TEST(OfxTonvane, TheBundleCarriesTheEditorsArtwork)
{
    for (const char* name : {"panel_first.png", "slider_handle.png", "histogram_check.png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(tonvane_bundle + "/Contents/Resources/" + name)) << name;
}

TEST(OfxTonvane, AnEditorRoundTripKeepsTheAnalysisInTheHostsState)
{
    // No window can take the editor here (a shared display may have another
    // suite's window focused): the request comes back at once and the state
    // is written as it was. The editor itself: ofx_editor_test.
    ::unsetenv("DISPLAY");
    const rgba_image frame = ofxsample::sample_frame(64, 36);
    const std::string state = ofxsample::base64(ofxsample::analysed_state(frame));
    session s(tonvane_bundle);
    auto inst = s.create({{"Histogram Ready", {1}}}, &state);
    host_image src = host_image::from_rgba(frame, {});
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    ASSERT_EQ(s.h.instance_changed(*inst, "Open GUI"), kOfxStatOK);
    ASSERT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
    // 5379 bytes of state: 7172 characters.
    EXPECT_EQ(inst->find_param("binaryStateParam")->text.size(), 7172u);
    EXPECT_EQ(inst->find_param("binaryStateParam")->text, state);
}

} // namespace
