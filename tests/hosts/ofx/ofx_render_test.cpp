// Rendering through the adapter: image layouts and depths, windows and bounds,
// the state parameter, write-backs, failures, and instances on threads.

#include "ofxhost/suite_fault.h"
#include "plugin_session.h"
#include "render_layouts.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <thread>

namespace {

using namespace ofxtest;

// Renders through the adapter and checks pixels, statuses, log lines and parameter writes, mostly
// with the standin bundle whose Gain scales colour and whose Hi-Color switches failures. Helpers
// compute what a pixel must become: expected_pixel and quantised give the rule per channel,
// tolerance the allowed error per depth, and rendered_gain and render_pixel read an effect's gain
// back from a one-pixel render. Groups cover image layouts and depths, float and integer
// conversion, the base64 state in "binaryStateParam" and the editor's write-back, refused and
// failing renders, and instances that are copied, destroyed or rendered on several threads. Each
// session owns a loaded host; instances come from session::create.
const std::string standin_bundle = STANDIN_BUNDLE;
const std::string tonvane_bundle = TONVANE_BUNDLE;

// Replaces each "{i}" with std::to_string of the i-th argument, first occurrence only;
// fmt_line("Editor frame {0} 1 2 4 4 {1}", 6, 48) gives "Editor frame 6 1 2 4 4 48". Every
// placeholder must be present, or find gives npos and replace throws. Double arguments would print
// with six decimals.
template <class... Args>
std::string fmt_line(const char* format, Args... args)
{
    std::string text = format;
    const std::string values[] = {std::to_string(args)...};
    for (size_t i = 0; i < sizeof...(Args); ++i) {
        const std::string key = "{" + std::to_string(i) + "}";
        text.replace(text.find(key), key.size(), values[i]);
    }
    return text;
}

// Distinct channel values written into output images beforehand, so any pixel the render should
// not touch can be told apart.
const float sentinel[4] = {0.125f, 0.25f, 0.375f, 0.5f};

// What the stand-in makes of a host pixel at gain g, read back at the output depth.
void expected_pixel(const float in[4], float gain, const std::string& out_depth, float out[4])
{
    for (int c = 0; c < 4; ++c) {
        // NaN passes untouched; every other input is clamped to [0, 1] before the gain.
        float v = std::isnan(in[c]) ? in[c] : std::clamp(in[c], 0.f, 1.f);
        // Only colour is scaled; alpha keeps its clamped value.
        if (c < 3)
            v *= gain;
        // Float output keeps values above 1; integer output is clamped again: 0.8 at gain 2 reads
        // 1.6 as float but 1.0 as byte.
        out[c] = out_depth == kOfxBitDepthFloat ? v : std::clamp(v, 0.f, 1.f);
    }
}

// About half an integer level, with a little margin for rounding: 0.51 / 255 for bytes, 0.51 /
// 65535 for shorts.
float tolerance(const std::string& depth)
{
    if (depth == kOfxBitDepthByte)
        return 0.51f / 255;
    if (depth == kOfxBitDepthShort)
        return 0.51f / 65535;
    return 1e-6f;
}

class OfxRenderLayouts : public ::testing::TestWithParam<layout_case> {};

// Every output pixel inside the window and both bounds is the effect of its
// source pixel; every other pixel keeps what was there.
TEST_P(OfxRenderLayouts, RendersEachPixelOnceWhereSourceAndOutputExist)
{
    const layout_case& c = GetParam();
    session s(standin_bundle);
    auto inst = s.create({{"Gain", {2.0}}});
    const image_layout layout = layout_of(c);
    host_image src = layout_source(c);
    host_image dst(c.output, layout);
    // Filled first so pixels outside the window or the source keep the sentinel and can be
    // checked.
    dst.fill(sentinel);
    attach(*inst, src, dst);
    ASSERT_EQ(s.h.render(*inst, 0, c.window), kOfxStatOK);
    // The render leaves no fetched image held.
    EXPECT_EQ(inst->images_out.load(), 0);
    for (int y = c.output.y1; y < c.output.y2; ++y)
        for (int x = c.output.x1; x < c.output.x2; ++x) {
            const bool inside = is_rendered(c, src, x, y);
            float want[4], got[4], in[4];
            if (inside) {
                src.get(x, y, in);
                expected_pixel(in, 2.f, c.depth, want);
            } else {
                // The sentinel is read back through a 1x1 image of the same layout, so it is
                // quantised exactly as dst stored it; 0.125 in a byte image comes back as a level,
                // not as 0.125.
                host_image ref(OfxRectI{0, 0, 1, 1}, layout);
                ref.fill(sentinel);
                ref.get(0, 0, want);
            }
            dst.get(x, y, got);
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_NEAR(got[ch], want[ch], tolerance(c.depth)) << x << "," << y << " channel " << ch;
        }
}

INSTANTIATE_TEST_SUITE_P(, OfxRenderLayouts, ::testing::ValuesIn(render_layout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OfxRender, FloatPixelsAreClampedBeforeTheEffectAndNaNPassesAsNaN)
{
    session s(standin_bundle);
    auto inst = s.create();
    rgba_image frame;
    frame.width = 2;
    frame.height = 1;
    // Red -0.2 clamps to 0, blue 1.7 to 1, alpha 2 to 1; the NaN in the second pixel must come out
    // as NaN.
    frame.pixels = {-0.2f, 0.5f, 1.7f, 1.f, NAN, 0.25f, 0.f, 2.f};
    host_image src = host_image::from_rgba(frame, {});
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    ASSERT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
    float p[4];
    dst.get(0, 0, p);
    EXPECT_EQ(p[0], 0.f);
    EXPECT_EQ(p[1], 0.5f);
    EXPECT_EQ(p[2], 1.f);
    EXPECT_EQ(p[3], 1.f);
    dst.get(1, 0, p);
    EXPECT_TRUE(std::isnan(p[0]));
    EXPECT_EQ(p[3], 1.f);
}

// The adapter's integer conversions on every level and on values in, at and
// beyond the edges, against the rule written out per channel.
unsigned quantised(float v, unsigned full)
{
    if (!(v > 0.f))
        return 0;
    if (v >= 1.f)
        return full;
    return static_cast<unsigned>(v * static_cast<float>(full) + 0.49999997f);
}

unsigned channel_at(host_image& image, int x, int y, int c)
{
    // For byte images channel c is byte c; otherwise the 16-bit value is copied out with memcpy,
    // which avoids an unaligned or type-punned read.
    const unsigned char* p = image.pixel(x, y);
    if (image.depth() == kOfxBitDepthByte)
        return p[c];
    std::uint16_t v;
    std::memcpy(&v, p + 2 * c, 2);
    return v;
}

TEST(OfxRender, IntegerChannelsConvertExactlyBothWays)
{
    session s(standin_bundle);
    // Values at, just inside and beyond the edges of [0, 1], NaN, -0 and half of one byte or short
    // level.
    const float specials[] = {NAN, -0.f, 0.5f / 255.f, 1.f, 0.99999994f, 2.f, -1.f, 1e-30f, 0.5f / 65535.f};
    rgba_image frame;
    frame.width = 256;
    frame.height = 256;
    frame.pixels.resize(256 * 256 * 4);
    // 65536 pixels: red walks every 16-bit level, green jumps by 7 levels and is scaled by 1.2 so
    // part of it exceeds 1, blue cycles through the specials, alpha runs down.
    for (int i = 0; i < 65536; ++i) {
        float* p = &frame.pixels[static_cast<size_t>(i) * 4];
        p[0] = static_cast<float>(i) / 65535.f;
        p[1] = static_cast<float>(i * 7 % 65536) / 65535.f * 1.2f;
        p[2] = specials[i % std::size(specials)];
        p[3] = static_cast<float>(65535 - i) / 65535.f;
    }
    // A new instance per gain; 1.5 pushes colour above 1 so clamping at the output is exercised,
    // 0.37 produces fractional levels.
    for (double gain : {1.0, 1.5, 0.37}) {
        auto inst = s.create({{"Gain", {gain}}});
        for (const char* depth : {kOfxBitDepthByte, kOfxBitDepthShort}) {
            SCOPED_TRACE(std::string(depth) + " gain " + std::to_string(gain));
            host_image src = host_image::from_rgba(frame, {});
            host_image dst(src.bounds(), {depth});
            attach(*inst, src, dst);
            ASSERT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
            const unsigned full = std::string(depth) == kOfxBitDepthByte ? 255 : 65535;
            for (int i = 0; i < 65536; ++i) {
                float in[4];
                src.get(i % 256, i / 256, in);
                for (int c = 0; c < 4; ++c) {
                    // The same clamp, then gain on colour only, that the adapter applies before
                    // quantising.
                    const float v = std::isnan(in[c]) ? in[c] : std::clamp(in[c], 0.f, 1.f);
                    const float out = c < 3 ? v * static_cast<float>(gain) : v;
                    // Exact comparison: every channel of every pixel must match the reference rule
                    // level for level.
                    ASSERT_EQ(channel_at(dst, i % 256, i / 256, c), quantised(out, full))
                        << "pixel " << i << " channel " << c << " value " << in[c];
                }
            }
        }
    }

    // Every 8- and 16-bit level arrives as level / full, in its channel.
    auto inst = s.create({{"Gain", {1.0}}});
    for (const char* depth : {kOfxBitDepthByte, kOfxBitDepthShort}) {
        SCOPED_TRACE(depth);
        // The reverse direction: integer source levels written directly into the image's bytes,
        // read into float output.
        host_image src({0, 0, 256, 256}, {depth});
        host_image dst(src.bounds(), {});
        const bool bytes = std::string(depth) == kOfxBitDepthByte;
        for (int i = 0; i < 65536; ++i) {
            const unsigned levels[4] = {static_cast<unsigned>(i), static_cast<unsigned>(65535 - i),
                                        static_cast<unsigned>(i * 7 % 65536), static_cast<unsigned>(i >> 3)};
            unsigned char* p = src.pixel(i % 256, i / 256);
            for (int c = 0; c < 4; ++c) {
                if (bytes) {
                    // Byte images keep only the low 8 bits of each level, so all 256 byte values
                    // are still covered.
                    p[c] = static_cast<unsigned char>(levels[c] & 0xff);
                } else {
                    const auto v = static_cast<std::uint16_t>(levels[c]);
                    std::memcpy(p + 2 * c, &v, 2);
                }
            }
        }
        attach(*inst, src, dst);
        ASSERT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
        const float scale = bytes ? 1.f / 255.f : 1.f / 65535.f;
        for (int i = 0; i < 65536; ++i) {
            float out[4];
            dst.get(i % 256, i / 256, out);
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(out[c], static_cast<float>(channel_at(src, i % 256, i / 256, c)) * scale)
                    << "pixel " << i << " channel " << c;
        }
    }
}

TEST(OfxRender, IntegerOutputIsRoundedAndClampedNotWrapped)
{
    session s(standin_bundle);
    auto inst = s.create({{"Gain", {1.5}}});
    rgba_image frame;
    frame.width = 3;
    frame.height = 1;
    // At gain 1.5: pixel 0 goes to 1.5 and 1.2, pixel 1's red to exactly 0.5 and alpha 0, pixel
    // 2's alpha stays 0.5.
    frame.pixels = {1.f, 0.8f, 0.f, 1.f, 0.5f / 1.5f, 0.f, 0.f, 0.f, 0.2f, 0.2f, 0.2f, 0.5f};
    for (const char* depth : {kOfxBitDepthByte, kOfxBitDepthShort}) {
        SCOPED_TRACE(depth);
        // The source is float, so only the output conversion is under test.
        host_image src = host_image::from_rgba(frame, {kOfxBitDepthFloat});
        host_image dst(src.bounds(), {depth});
        attach(*inst, src, dst);
        ASSERT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
        const unsigned full = std::string(depth) == kOfxBitDepthByte ? 255 : 65535;
        const auto channel = [&](int x, int c) -> unsigned {
            const unsigned char* p = dst.pixel(x, 0);
            if (full == 255)
                return p[c];
            unsigned short v;
            std::memcpy(&v, p + 2 * c, 2);
            return v;
        };
        // An out-of-range value saturates at full instead of wrapping around to a low level.
        EXPECT_EQ(channel(0, 0), full);  // 1.5 does not wrap to black
        EXPECT_EQ(channel(0, 1), full);  // 1.2
        EXPECT_EQ(channel(0, 3), full);
        // 0.5 of 255 is 127.5 and of 65535 is 32767.5; both must round up, to 128 and 32768, which
        // is (full + 1) / 2.
        EXPECT_EQ(channel(1, 0), (full + 1) / 2);  // 0.5 rounds up
        EXPECT_EQ(channel(1, 3), 0u);
        EXPECT_EQ(channel(2, 3), (full + 1) / 2);
    }
}

// ---- state parameter ------------------------------------------------------------

// Renders one pixel of 0.5 grey and answers the stand-in's gain.
float rendered_gain(session& s, effect& inst)
{
    rgba_image frame;
    frame.width = 1;
    frame.height = 1;
    frame.pixels = {0.25f, 0.25f, 0.25f, 1.f};
    host_image src = host_image::from_rgba(frame, {});
    host_image dst(src.bounds(), {});
    attach(inst, src, dst);
    EXPECT_EQ(s.h.render(inst, 0, src.bounds()), kOfxStatOK);
    float p[4];
    dst.get(0, 0, p);
    return p[0] / 0.25f;
}

// An instance of a project saved before the host knew "Gain".
std::unique_ptr<effect> create_without_gain(session& s, const std::string* state)
{
    auto inst = s.h.make_instance();
    auto& params = inst->params;
    params.erase(std::remove_if(params.begin(), params.end(), [](const auto& p) { return p->name == "Gain"; }),
                 params.end());
    if (state)
        inst->find_param("binaryStateParam")->text = *state;
    EXPECT_EQ(s.h.create_instance(*inst), kOfxStatOK);
    return inst;
}

// The state an "Open GUI" round trip writes to "binaryStateParam".
std::string state_written_after_open_gui(session& s, effect& inst)
{
    EXPECT_EQ(s.h.instance_changed(inst, "Open GUI"), kOfxStatOK);
    inst.clear_writes();
    rendered_gain(s, inst);
    for (const param_write& w : inst.writes())
        if (w.name == "binaryStateParam")
            return w.text;
    return {};
}

TEST(OfxState, OpenGuiWritesTheStateBackAndAnInstanceRestoresIt)
{
    session s(standin_bundle);
    auto first = s.create({{"Gain", {3.0}}, {"Steps", {7}}});
    clear_log();
    const std::string state = state_written_after_open_gui(s, *first);
    // One editor frame for the 1x1 render, with fields in the same order as the pattern
    // EditorChangesGoBackToTheHost builds.
    EXPECT_EQ(log_count("Editor frame 6 0 0 1 1 16"), 1u);
    ASSERT_FALSE(state.empty());
    // The state uses only the standard base64 alphabet with padding, and its length is a multiple
    // of four.
    EXPECT_EQ(state.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(state.size() % 4, 0u);
    // The written text also ends up as the instance's stored value.
    EXPECT_EQ(first->find_param("binaryStateParam")->text, state);
    // Without a new request the next render writes nothing.
    first->clear_writes();
    rendered_gain(s, *first);
    // The editor round trip runs once per request; a render after it writes nothing.
    EXPECT_TRUE(first->writes().empty());

    // The host's values win over the stored ones...
    auto second = s.create({}, &state);
    // The host supplies Gain (its default 1), which overrides the stored 2.5.
    EXPECT_FLOAT_EQ(rendered_gain(s, *second), 1.f);
    // ...and where the host has no value, the stored one stays.
    auto third = create_without_gain(s, &state);
    // No host Gain, so the value restored from the state is used.
    EXPECT_FLOAT_EQ(rendered_gain(s, *third), 2.5f);  // as the editor left it
}

TEST(OfxState, TextsThatAreNotCleanBase64AreIgnored)
{
    session source(standin_bundle);
    auto first = source.create({{"Gain", {4.0}}});
    const std::string state = state_written_after_open_gui(source, *first);
    ASSERT_FALSE(state.empty());
    // Same session; the instances below are created next to the one that wrote the state.
    session& s = source;
    {
        // Control case: the unbroken text restores 2.5, so the broken texts below fail because of
        // the damage alone.
        auto good = create_without_gain(s, &state);
        ASSERT_FLOAT_EQ(rendered_gain(s, *good), 2.5f);
    }
    // The stored blob cut one or two bytes short, encoded cleanly again.
    const auto cut = [&](size_t bytes) {
        std::vector<unsigned char> blob(state.size());
        size_t length = 0;
        EXPECT_EQ(sodium_base642bin(blob.data(), blob.size(), state.c_str(), state.size(), nullptr, &length,
                                    nullptr, sodium_base64_VARIANT_ORIGINAL),
                  0);
        std::string text(sodium_base64_encoded_len(length - bytes, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(text.data(), text.size(), blob.data(), length - bytes, sodium_base64_VARIANT_ORIGINAL);
        text.pop_back();  // the terminating zero
        return text;
    };
    const std::string broken[] = {
        cut(1),                                                   // the last byte missing
        cut(2),                                                   // two bytes missing
        "QUJ",                                                    // shorter than a quantum
        state.substr(0, 40) + "\n" + state.substr(40),             // a line break
        state.substr(0, 40) + "*" + state.substr(41),              // outside the alphabet
        state.substr(0, 40) + "-" + state.substr(41),              // the URL-safe alphabet
        "",                                                       // no stored state
        std::string("AAAA"),                                      // decodes to a blob that is refused
    };
    for (const std::string& text : broken) {
        SCOPED_TRACE(text.substr(0, 48));
        auto inst = create_without_gain(s, &text);
        // Each text is ignored: the gain stays at 1, not the stored 2.5.
        EXPECT_FLOAT_EQ(rendered_gain(s, *inst), 1.f);
        EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
    }
}

TEST(OfxState, ChangesMadeInsideThePluginAreWrittenBackAsPlainValues)
{
    session s(standin_bundle);
    // Taking the host's "Tint" makes the plug-in change "Steps" itself.
    auto inst = s.create({{"Tint", {0.9, 0.5, 0.5, 1.0}}});
    auto writes = inst->writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].name, "Steps");
    // A NaN time marks a plain value, not a key.
    EXPECT_TRUE(std::isnan(writes[0].time));
    EXPECT_EQ(writes[0].values, std::vector<double>{5.0});
    EXPECT_EQ(inst->find_param("Steps")->value, std::vector<double>{5.0});
    // A host parameter with keys still gets a plain value outside the editor's write-back.
    inst->find_param("Steps")->keys = {{0.0, {5.0}}, {10.0, {5.0}}};
    inst->clear_writes();
    rendered_gain(s, *inst);
    writes = inst->writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(std::isnan(writes[0].time));
    EXPECT_EQ(log_count("Setting keypoint, because parameter has keypoints activated!"), 0u);
}

struct editor_case {
    const char* name;
    const char* depth;
    bool top_down;
    int format;  // of the frame the editor gets; 0: no editor
    // Lets gtest print a case by its name.
    friend void PrintTo(const editor_case& c, std::ostream* os) { *os << c.name; }
};

class OfxEditorRequest : public ::testing::TestWithParam<editor_case> {};

// After "Open GUI" the next render hands the editor its source frame, then
// writes what the editor changed back (as keys where the host has keys) with
// the state, and renders with the editor's values.
TEST_P(OfxEditorRequest, EditorChangesGoBackToTheHost)
{
    const editor_case& c = GetParam();
    session s(standin_bundle);
    auto inst = s.create();
    // Gain has keys on the host, so the editor's Gain must come back as a key; Steps has none and
    // must come back plain.
    inst->find_param("Gain")->keys = {{0.0, {1.0}}, {10.0, {1.0}}};
    rgba_image frame;
    frame.width = 3;
    frame.height = 2;
    frame.pixels.assign(3 * 2 * 4, 0.2f);
    // Two distinct reds mark the corners, so the editor's read-out shows whether the row order was
    // kept for both layouts.
    frame.at(0, 1)[0] = 0.4f;  // bottom left (file rows run top first)
    frame.at(2, 0)[0] = 0.6f;  // top right
    const image_layout layout{c.depth, 8, c.top_down};
    // The image is placed at (1, 2), so its bounds are (1, 2)-(4, 4) and the log shows that
    // offset.
    host_image src = host_image::from_rgba(frame, layout, 1, 2);
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    ASSERT_EQ(s.h.instance_changed(*inst, "Open GUI"), kOfxStatOK);
    inst->clear_writes();
    clear_log();
    const OfxStatus status = s.h.render(*inst, 4.0, src.bounds());
    if (c.format) {
        EXPECT_EQ(status, kOfxStatOK);
        // 16-bit frames reach the editor as packed float.
        const std::ptrdiff_t row_bytes = c.depth == std::string(kOfxBitDepthShort) ? 3 * 16 : src.row_bytes();
        EXPECT_EQ(log_count(fmt_line("Editor frame {0} 1 2 4 4 {1}", c.format, row_bytes)), 1u);
        EXPECT_EQ(log_count("Editor pixels 0.400 0.600"), 1u);
    } else {
        // Half-float images fail the render, and the return skips the write checks.
        EXPECT_EQ(status, kOfxStatFailed);  // nothing renders half floats
        EXPECT_EQ(log_count("Unsupported source image type!"), 1u);
        return;
    }
    EXPECT_EQ(log_count("Setting keypoint, because parameter has keypoints activated!"), 1u);
    std::map<std::string, param_write> written;
    for (const param_write& w : inst->writes())
        written[w.name] = w;
    // Exactly three writes: Gain, Steps and the state.
    ASSERT_EQ(written.size(), 3u);
    // The key is set at the render's time 4.0.
    EXPECT_EQ(written["Gain"].time, 4.0);  // a key at the render's time
    EXPECT_EQ(written["Gain"].values, std::vector<double>{2.5});
    EXPECT_TRUE(std::isnan(written["Steps"].time));
    EXPECT_EQ(written["Steps"].values, std::vector<double>{8});
    EXPECT_FALSE(written["binaryStateParam"].text.empty());
    float p[4];
    // Inside the bounds; the render uses the editor's gain 2.5, so red 0.2 becomes 0.5.
    dst.get(2, 2, p);
    EXPECT_NEAR(p[0], 0.2f * 2.5f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(, OfxEditorRequest,
                         ::testing::Values(editor_case{"float", kOfxBitDepthFloat, false, 6},
                                           editor_case{"short_top_down", kOfxBitDepthShort, true, 6},
                                           editor_case{"byte", kOfxBitDepthByte, false, 4},
                                           editor_case{"half", kOfxBitDepthHalf, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- failures -------------------------------------------------------------------

TEST(OfxFailures, ThrownValuesBecomeStatusesAndReleaseTheImages)
{
    struct failure_case {
        double mode;
        OfxStatus status;
        const char* line;
    };
    // Hi-Color set to 7 or 8 makes the standin fail in two ways; each ends as kOfxStatFailed with
    // its own log line, and all images are released.
    for (const failure_case& c : {failure_case{7, kOfxStatFailed, "OFX Plugin error code: 7"},
                                  failure_case{8, kOfxStatFailed, "Exception: stand-in failure"}}) {
        SCOPED_TRACE(c.line);
        session s(standin_bundle);
        auto inst = s.create({{"Hi-Color", {c.mode}}});
        host_image src = host_image::from_rgba(test_frame(4, 4), {});
        host_image dst(src.bounds(), {});
        attach(*inst, src, dst);
        clear_log();
        EXPECT_EQ(s.h.render(*inst, 0, src.bounds()), c.status);
        EXPECT_EQ(log_count(c.line), 1u);
        EXPECT_EQ(inst->images_out.load(), 0);
        EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
    }
}

TEST(OfxFailures, MissingImagesAndEmptyWindowsAnswerByTheHostsAbort)
{
    session s(standin_bundle);
    auto inst = s.create();
    host_image src = host_image::from_rgba(test_frame(4, 4), {});
    host_image dst(src.bounds(), {});
    inst->find_clip("Output")->image = &dst;
    struct case_ {
        bool source;
        OfxRectI window;
        int abort;
        OfxStatus status;
    };
    // Output attached, with no source or with a window that is empty across or down; abort answer
    // 0 fails the render, 1 lets it succeed, and no render setup event is sent either way.
    for (const case_& c : {case_{false, {0, 0, 4, 4}, 0, kOfxStatFailed}, case_{false, {0, 0, 4, 4}, 1, kOfxStatOK},
                           case_{true, {2, 0, 2, 4}, 0, kOfxStatFailed}, case_{true, {0, 3, 4, 1}, 1, kOfxStatOK}}) {
        inst->find_clip("Source")->image = c.source ? &src : nullptr;
        inst->abort_answer = c.abort;
        clear_log();
        EXPECT_EQ(s.h.render(*inst, 0, c.window), c.status);
        EXPECT_EQ(log_count("Notify event_render_setup"), 0u);
        EXPECT_EQ(inst->images_out.load(), 0);
    }
}

TEST(OfxFailures, ImagesThePluginCannotReadAreRefused)
{
    session s(standin_bundle);
    auto inst = s.create();
    host_image src = host_image::from_rgba(test_frame(4, 4), {});
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    struct case_ {
        int row_bytes;
        const char* components;
        const char* line;
    };
    // Fewer row bytes than a row needs would have us read other rows' memory.
    for (const case_& c : {case_{32, kOfxImageComponentRGBA, "Bad image row bytes: 32"},
                           case_{-60, kOfxImageComponentRGBA, "Bad image row bytes: -60"},
                           case_{0, kOfxImageComponentRGB, "Unsupported image components: OfxImageComponentRGB"}}) {
        SCOPED_TRACE(c.line);
        dst.fill(sentinel);
        clip& source = *inst->find_clip("Source");
        source.row_bytes_override = c.row_bytes;
        source.components = c.components;
        clear_log();
        EXPECT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatFailed);
        EXPECT_EQ(log_count(c.line), 1u);
        EXPECT_EQ(log_count("Notify event_render_setup"), 0u);
        float p[4];
        dst.get(2, 2, p);
        // The output keeps the sentinel: nothing was written.
        EXPECT_EQ(p[0], sentinel[0]);
        EXPECT_EQ(inst->images_out.load(), 0);
    }
    // No row bytes at all: rows are taken as packed.
    clip& source = *inst->find_clip("Source");
    source.row_bytes_override = 0;
    source.components = kOfxImageComponentRGBA;
    // Without row bytes the rows are taken as packed, and the render matches the source.
    source.omit_row_bytes = true;
    clear_log();
    EXPECT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
    EXPECT_EQ(log_count("OFX Render 4 4 262153 "), 1u);
    EXPECT_EQ(dst.to_rgba().pixels, src.to_rgba().pixels);
}

// An image whose pixel data pointer is null cannot be read or written: no
// events, no success, as for any image the plug-in cannot use.
TEST(OfxFailures, ImagesWithoutPixelDataAreRefused)
{
    session s(standin_bundle);
    auto inst = s.create();
    host_image src = host_image::from_rgba(test_frame(4, 4), {});
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    for (const char* clip_name : {"Source", "Output"}) {
        SCOPED_TRACE(clip_name);
        dst.fill(sentinel);
        inst->find_clip(clip_name)->null_data = true;
        clear_log();
        EXPECT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatFailed);
        EXPECT_EQ(log_count("Image without pixel data."), 1u);
        EXPECT_EQ(log_count("Notify event_render_setup"), 0u);
        EXPECT_EQ(log_count("Notify event_render"), 0u);
        EXPECT_EQ(log_count("Notify event_render_setdown"), 0u);
        EXPECT_EQ(inst->images_out.load(), 0);
        float p[4];
        dst.get(1, 1, p);
        EXPECT_EQ(p[0], sentinel[0]);
        // Reset so the next clip is tested alone.
        inst->find_clip(clip_name)->null_data = false;
    }
    // A host that is stopping the render gets its abort answered as always.
    inst->find_clip("Source")->null_data = true;
    inst->abort_answer = 1;
    EXPECT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
}

// Windows and bounds at the int limits: sizes are taken in 64 bits; what no
// int can address is refused, the rest renders where the images are.
TEST(OfxFailures, WindowsAtTheIntLimitsAreRefusedOrCutToTheImages)
{
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    struct case_ {
        const char* name;
        OfxRectI window;
        OfxRectI output_bounds;
        OfxStatus status;
        const char* line;
    };
    // {lo, lo, hi, hi} is 2^32 - 1 wide, more than an int can address, so it is refused.
    // 1000000000 - (-1000000000) = 2000000000 fits, so that window renders, cut to the 4x4 images.
    // The inverted window fails without a specific line.
    const case_ cases[] = {
        {"whole int range", {lo, lo, hi, hi}, {0, 0, 4, 4}, kOfxStatFailed, "Bad render window: "},
        {"int range across", {lo, 0, hi, 4}, {0, 0, 4, 4}, kOfxStatFailed, "Bad render window: "},
        {"int range down", {0, lo, 4, hi}, {0, 0, 4, 4}, kOfxStatFailed, "Bad render window: "},
        {"inverted at the limits", {hi, hi, lo, lo}, {0, 0, 4, 4}, kOfxStatFailed, nullptr},
        {"huge but within an int", {-1000000000, -1000000000, 1000000000, 1000000000}, {0, 0, 4, 4}, kOfxStatOK,
         "OFX Render 2000000000 2000000000 "},
        {"bounds at the limits", {0, 0, 4, 4}, {lo, lo, hi, hi}, kOfxStatFailed, "Bad image bounds: "},
    };
    session s(standin_bundle);
    auto inst = s.create({{"Gain", {2.0}}});
    host_image src = host_image::from_rgba(test_frame(4, 4), {});
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        dst.fill(sentinel);
        // Bounds the host declares for its output; the pixels stay where they are.
        clip& output = *inst->find_clip("Output");
        output.bounds_override = c.output_bounds;
        clear_log();
        EXPECT_EQ(s.h.render(*inst, 0, c.window), c.status);
        if (c.line) {
            const auto lines = log_lines();
            // rfind at position 0 tests whether a line starts with the prefix, so the variable
            // tail of the line is ignored.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.rfind(c.line, 0) == 0; }),
                      1);
        }
        EXPECT_EQ(inst->images_out.load(), 0);
        float p[4];
        dst.get(1, 1, p);
        if (c.status == kOfxStatOK) {
            float in[4];
            src.get(1, 1, in);
            EXPECT_FLOAT_EQ(p[0], in[0] * 2.f);
        } else {
            EXPECT_EQ(p[0], sentinel[0]);
        }
        // Reset so the next case sees the real output bounds.
        output.bounds_override.reset();
    }
}

// A name the host cannot give fails the action: its own status (here
// kOfxStatErrUnknown for a property it lacks) is no answer of InstanceChanged.
TEST(OfxFailures, InstanceChangedFailsWhenTheNameCannotBeRead)
{
    session s(standin_bundle);
    auto inst = s.create();
    property_set args;
    args.set_string(kOfxPropName, "Open GUI");
    property_set empty;
    clear_log();
    // An empty property set leaves no name to read; the action answers kOfxStatFailed, not the
    // host's own status.
    EXPECT_EQ(s.h.call(kOfxActionInstanceChanged, inst->handle(), &empty, nullptr), kOfxStatFailed);
    EXPECT_EQ(s.h.call(kOfxActionInstanceChanged, inst->handle(), &args, nullptr), kOfxStatOK);
    EXPECT_EQ(log_count("Open GUI requested!"), 1u);
    EXPECT_EQ(s.h.instance_changed(*inst, "Gain"), kOfxStatOK);
    EXPECT_EQ(s.h.instance_changed(*inst, "Hi-Color"), kOfxStatOK);
    // Gain and Hi-Color changes do not count as a GUI request.
    EXPECT_EQ(log_count("Open GUI requested!"), 1u);
}

TEST(OfxFailures, AnIntThrownByTheHostFailsTheRender)
{
    host_options o;
    o.throw_from_param_get_handle = 7;
    session s(tonvane_bundle, o);
    clear_log();
    // Instance creation logs each failed step and goes on.
    auto inst = s.create();
    EXPECT_EQ(log_count("Exception in SetStateVectorInComponent"), 1u);
    EXPECT_EQ(log_count("Exception in SetAllParamsToComponent"), 1u);
    host_image src = host_image::from_rgba(test_frame(2, 2), {});
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    clear_log();
    // Logged as it was thrown, answered as Render may answer.
    EXPECT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatFailed);
    EXPECT_EQ(log_count("OFX Plugin error code: 7"), 1u);
    EXPECT_EQ(inst->images_out.load(), 0);
    EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
}

// ---- instances -------------------------------------------------------------------

TEST(OfxInstances, TokensDifferAndDestroyedInstancesAreNeverTouched)
{
    session s(standin_bundle);
    clear_log();
    auto a = s.create();
    auto b = s.create();
    std::set<std::string> tokens;
    const std::regex token_line("New component token is ([0-9]+)");
    for (const std::string& line : log_lines()) {
        std::smatch m;
        if (std::regex_match(line, m, token_line))
            tokens.insert(m[1]);
    }
    // Two instances, two distinct tokens, neither of them 0.
    EXPECT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens.count("0"), 0u);

    void* record = a->props.pointer(kOfxPropInstanceData);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record, b->props.pointer(kOfxPropInstanceData));
    EXPECT_EQ(s.h.destroy_instance(*a), kOfxStatOK);
    // Destroying clears the property, and a second destroy still answers OK.
    EXPECT_EQ(a->props.pointer(kOfxPropInstanceData), nullptr);
    EXPECT_EQ(s.h.destroy_instance(*a), kOfxStatOK);
    // A host that hands the old address back anyway: refused without reading it.
    a->props.set_pointer(kOfxPropInstanceData, record);
    host_image src = host_image::from_rgba(test_frame(2, 2), {});
    host_image dst(src.bounds(), {});
    attach(*a, src, dst);
    clear_log();
    EXPECT_EQ(s.h.render(*a, 0, src.bounds()), kOfxStatFailed);
    // With the old address put back, the render fails and the log shows token 0.
    EXPECT_EQ(log_count("Component not found! Token was 0"), 1u);
    EXPECT_EQ(s.h.destroy_instance(*a), kOfxStatOK);
    // The other instance is untouched.
    EXPECT_FLOAT_EQ(rendered_gain(s, *b), 1.f);
}

// Renders a 1-pixel frame: the status, and the output pixel's red.
std::pair<OfxStatus, float> render_pixel(session& s, effect& inst)
{
    host_image src = host_image::from_rgba(test_frame(1, 1), {});
    host_image dst(src.bounds(), {});
    dst.fill(sentinel);
    attach(inst, src, dst);
    const OfxStatus status = s.h.render(inst, 0, src.bounds());
    float in[4], out[4];
    src.get(0, 0, in);
    dst.get(0, 0, out);
    return {status, out[0] / in[0]};
}

// Copies that hosts make carry the original's "OfxPropInstanceData": their
// destruction ends only what was created for their own handle, and leaves
// the original rendering and its address where it is.
TEST(OfxInstances, DestroyingACopyEndsNothingOfTheOriginal)
{
    struct copy_case {
        const char* name;
        std::unique_ptr<effect> (*make)(session& s, effect& original);
    };
    // Each case yields a copy carrying the original's instance data address: a clone never
    // created, a duplicate overwritten by a paste, a duplicate whose create failed, and a stale
    // copy whose address was set to the original's.
    const copy_case cases[] = {
        {"clone never created (a second viewer, a render thread)",
         [](session& s, effect& original) { return s.h.clone_instance(original); }},
        {"duplicate with the original's settings pasted after its create",
         [](session& s, effect& original) {
             auto duplicate = s.create({{"Gain", {0.5}}});
             host::paste_instance(original, *duplicate);
             return duplicate;
         }},
        {"duplicate whose create failed",
         [](session& s, effect& original) {
             auto duplicate = s.h.clone_instance(original);
             // Setting the instance data pointer fails with kOfxStatErrUnknown while this object
             // lives, so the create fails.
             scoped_suite_fault fault({"propSetPointer", kOfxPropInstanceData, kOfxStatErrUnknown});
             EXPECT_EQ(s.h.create_instance(*duplicate), kOfxStatFailed);
             return duplicate;
         }},
        {"stale copy of a destroyed instance whose address a new node got",
         [](session& s, effect& original) {
             auto gone = s.create();
             auto stale = s.h.clone_instance(*gone);
             EXPECT_EQ(s.h.destroy_instance(*gone), kOfxStatOK);
             // The allocator hands the old address to the next record: here, the original's.
             stale->props.set_pointer(kOfxPropInstanceData, original.props.pointer(kOfxPropInstanceData));
             return stale;
         }},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.name);
        session s(standin_bundle);
        auto original = s.create({{"Gain", {2.0}}});
        void* record = original->props.pointer(kOfxPropInstanceData);
        ASSERT_NE(record, nullptr);
        auto copy = c.make(s, *original);
        ASSERT_EQ(copy->props.pointer(kOfxPropInstanceData), record);
        EXPECT_EQ(s.h.destroy_instance(*copy), kOfxStatOK);
        // After the copy is destroyed, the original still renders at gain 2 with its address
        // unchanged.
        EXPECT_EQ(render_pixel(s, *original), std::make_pair(kOfxStatOK, 2.f));
        EXPECT_EQ(original->props.pointer(kOfxPropInstanceData), record);
        // The copy's property is the original's address: left alone; the copy has no instance.
        EXPECT_EQ(copy->props.pointer(kOfxPropInstanceData), record);
        EXPECT_EQ(render_pixel(s, *copy).first, kOfxStatFailed);
        EXPECT_EQ(s.h.destroy_instance(*copy), kOfxStatOK);
        EXPECT_EQ(s.h.destroy_instance(*original), kOfxStatOK);
        EXPECT_EQ(original->props.pointer(kOfxPropInstanceData), nullptr);
        // Once the original is destroyed its property is cleared and it no longer renders.
        EXPECT_EQ(render_pixel(s, *original).first, kOfxStatFailed);
    }
}

// A host copies, creates and destroys instances on its main thread while a
// render thread renders the original: no copy's end reaches the render.
TEST(OfxInstances, CopiesComeAndGoWhileTheOriginalRendersOnAnotherThread)
{
    session s(standin_bundle);
    auto original = s.create({{"Gain", {2.0}}});
    const rgba_image frame = test_frame(48, 27);
    host_image src = host_image::from_rgba(frame, {});
    host_image dst(src.bounds(), {});
    attach(*original, src, dst);
    render_thread renderer(s.h, *original, src.bounds());
    // At least 60 copy rounds, and more until the render thread has finished 20 frames, so copies
    // come and go while renders run.
    for (int i = 0; i < 60 || renderer.frames() < 20; ++i) {
        auto clone = s.h.clone_instance(*original);
        auto duplicate = s.create({{"Gain", {0.5}}});
        host::paste_instance(*original, *duplicate);
        EXPECT_EQ(s.h.destroy_instance(*clone), kOfxStatOK);
        EXPECT_EQ(s.h.destroy_instance(*duplicate), kOfxStatOK);
    }
    // The render thread is stopped and must report 0.
    EXPECT_EQ(renderer.stop(), 0);
    const rgba_image out = dst.to_rgba();
    for (size_t i = 0; i < out.pixels.size(); ++i)
        ASSERT_NEAR(out.pixels[i], i % 4 == 3 ? frame.pixels[i] : frame.pixels[i] * 2.f, 1e-6f) << i;
    EXPECT_EQ(s.h.destroy_instance(*original), kOfxStatOK);
}

TEST(OfxInstances, TwoInstancesRenderAtOnceFromTwoThreads)
{
    session s(standin_bundle);
    const rgba_image frame = test_frame(640, 360);
    struct job {
        std::unique_ptr<effect> inst;
        host_image src, dst;
        float gain;
        OfxStatus status = kOfxStatOK;
    };
    job jobs[2];
    const float gains[2] = {0.5f, 2.f};
    for (int i = 0; i < 2; ++i) {
        jobs[i].gain = gains[i];
        jobs[i].inst = s.create({{"Gain", {gains[i]}}});
        // The second job uses top-down rows, so both layouts render at once.
        jobs[i].src = host_image::from_rgba(frame, {kOfxBitDepthFloat, 16, i == 1});
        jobs[i].dst = host_image(jobs[i].src.bounds(), {kOfxBitDepthFloat, 16, i == 1});
        jobs[i].inst->find_clip("Source")->image = &jobs[i].src;
        jobs[i].inst->find_clip("Output")->image = &jobs[i].dst;
    }
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto& j : jobs)
        threads.emplace_back([&] {
            // Both threads wait on the flag and start together; each stops at its first failed
            // frame.
            while (!go)
                std::this_thread::yield();
            for (int frame_no = 0; frame_no < 5 && j.status == kOfxStatOK; ++frame_no)
                j.status = s.h.render(*j.inst, frame_no, j.src.bounds());
        });
    go = true;
    for (auto& t : threads)
        t.join();
    for (auto& j : jobs) {
        ASSERT_EQ(j.status, kOfxStatOK);
        const rgba_image out = j.dst.to_rgba();
        for (size_t i = 0; i < out.pixels.size(); ++i) {
            const float want = i % 4 == 3 ? frame.pixels[i] : frame.pixels[i] * j.gain;
            ASSERT_NEAR(out.pixels[i], want, 1e-6f) << i;
        }
    }
}

TEST(OfxInstances, AHostMakingAnInstanceForEveryFrameRendersTheSame)
{
    render_request request;
    request.bundle = tonvane_bundle;
    request.input = test_frame(96, 54);
    request.params = {{"Gamma", "1.2"}};
    rgba_image once, banded;
    std::string error;
    ASSERT_TRUE(render_through_plugin(request, once, error)) << error;
    // Six bands rendered at once by six instances must give exactly the pixels of a single render.
    request.threads = 6;  // six bands, six instances, at once
    ASSERT_TRUE(render_through_plugin(request, banded, error)) << error;
    EXPECT_EQ(once.pixels, banded.pixels);
}

} // namespace
