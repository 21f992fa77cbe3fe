/*
 * Exercises the tonvane effect through a recording host and a recording editor built by the
 * installed editor factory. Covered are the parameter set, the identity table before analysis,
 * histogram analysis on a render set-up pass while an editor is open, table rebuilds from sliders,
 * bypass and the ready flag, rendering through process_pixel and the row renderer, undo of an
 * analysis, and the saved state's byte layout. Each fixture test starts from a freshly initialised
 * effect and drives it by sending events through the host.
 */
#include "tonvane/tonvane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "literal_reference.h"
#include "platform/dispatch.h"
#include "shared/chost_v1.h"
#include "test_frames.h"
#include "tonvane/histogram_analysis.h"

namespace {

using qv1::argb_float;
using qv1::event;
using qv1::histogram_input;
using qv1::tonvane;

// A host that records the events it receives before the default handling.
class recording_host : public qv1::chost_v1 {
public:
    using qv1::chost_v1::chost_v1;
    // After recording type and id the event goes on to the base handling, so recording changes
    // nothing about what follows.
    void notify(event e) override
    {
        events.push_back({e.type, e.id});
        qv1::chost_v1::notify(e);
    }
    // Counts recorded events matching both type and id.
    int count(qv1::event_type type, qv1::uid id) const
    {
        int n = 0;
        for (const auto& [t, i] : events)
            n += t == type && i == id ? 1 : 0;
        return n;
    }
    std::vector<std::pair<qv1::event_type, qv1::uid>> events;
};

// An editor view that records what the engine hands it.
class recording_editor : public qv1::iview_v1, public qv1::tonvane_editor {
public:
    bool query_interface(const std::string& name, qv1::iobject** out) override
    {
        return answer_query(name, qv1::make_uid("recording_editor"), this, out);
    }
    qv1::rect get_rect() const override { return {100, 100}; }
    bool open(std::shared_ptr<qv1::window>) override { return open_flag = true; }
    void close() override { open_flag = false; }
    bool is_open() override { return open_flag; }
    bool is_editing() override { return false; }
    bool idle() override { return true; }
    void init_view() override {}
    void set_control_from_parameter(std::shared_ptr<qv1::iparameter_v1>, bool) override {}
    void update_controls(bool) override {}
    void register_parameter_change_listener(qv1::iparameter_change_listener_v1*) override {}
    void unregister_parameter_change_listener(qv1::iparameter_change_listener_v1*) override {}

    void set_preview_image(qv1::image& picture) override { previews.push_back(&picture); }
    void set_input_histogram(const histogram_input& h) override { inputs.push_back(h); }
    void set_output_histogram(const qv1::histogram_output& h) override { outputs.push_back(h); }
    // Records every request but reports success only for eShowHistogramCheck.
    bool schedule_ui_event(eScheduleEvent kind) override
    {
        requests.push_back(kind);
        return kind == eShowHistogramCheck;
    }

    // Starts open; tests close it with close() and reopen it by setting this flag directly.
    bool open_flag = true;
    std::vector<qv1::image*> previews;
    std::vector<histogram_input> inputs;
    std::vector<qv1::histogram_output> outputs;
    std::vector<eScheduleEvent> requests;
};

// Keeps the editor the factory last built so tests can inspect it; TearDown resets it.
std::shared_ptr<recording_editor> last_editor;

std::shared_ptr<qv1::iview_v1> make_recording_editor(std::weak_ptr<qv1::icomponent_v1>)
{
    last_editor = std::make_shared<recording_editor>();
    return last_editor;
}

struct effect_fixture : testing::Test {
    void SetUp() override
    {
        // The factory is installed before anything can call create_view; initialize receives a
        // host built around this same effect.
        qv1::set_tonvane_editor_factory(make_recording_editor);
        effect = std::make_shared<tonvane>();
        host = std::make_shared<recording_host>(effect);
        effect->initialize(host);
    }
    void TearDown() override
    {
        qv1::set_tonvane_editor_factory(nullptr);
        last_editor.reset();
    }

    // The editor opens with a fresh undo ring, as the view base does.
    std::shared_ptr<recording_editor> open_editor()
    {
        // create_view builds the editor through the factory; the two state calls that follow leave
        // get_undo_current at 0 for the undo test below.
        effect->create_view();
        effect->save_cancel_state();
        effect->flush_state_stack();
        return last_editor;
    }
    void render_setup(std::shared_ptr<qv1::image> input)
    {
        event e;
        e.type = qv1::event_render_setup;
        e.input_image = input;
        host->notify(e);
    }
    void set(const char* name, float value)
    {
        // dynamic_pointer_cast yields null for a parameter of the other kind; ASSERT_TRUE then
        // ends only this helper, not the calling test.
        auto p = std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(effect->get_parameter(std::string(name)));
        ASSERT_TRUE(p);
        p->set_value(value, true);
    }
    void set(const char* name, bool value)
    {
        auto p = std::dynamic_pointer_cast<qv1::cparameter_boolean_v1>(effect->get_parameter(std::string(name)));
        ASSERT_TRUE(p);
        p->set_value(value, true);
    }
    // Histogram Ready is a boolean parameter, read through the value union's b member.
    bool ready() { return effect->get_parameter(std::string("Histogram Ready"))->get_param_value().value.b; }
    std::vector<argb_float> table()
    {
        // A default record is enough, since get_lut resizes it (see GetLutReplacesTheRecord).
        qv1::lut_argb_variable lut;
        EXPECT_TRUE(effect->get_lut(&lut));
        return lut.points;
    }
    static std::vector<argb_float> identity()
    {
        std::vector<argb_float> t(qv1::lut_entries);
        qv1::fill_identity_lut(t.data());
        return t;
    }
    // The table the stored analysis gives with the current sliders.
    std::vector<argb_float> expected_table(const qv1::lut_settings& s)
    {
        // Tests expect the effect's table to equal, bit for bit, what calculate_result_lut builds
        // from the effect's stored analysis and these settings.
        histogram_input h = effect->get_input_histogram();
        std::vector<argb_float> t(qv1::lut_entries);
        qv1::calculate_result_lut(h, s, t.data());
        return t;
    }
    static bool same(const std::vector<argb_float>& a, const std::vector<argb_float>& b)
    {
        // A bitwise comparison: NaN entries with equal bits match, and −0 differs from +0.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(argb_float)) == 0;
    }

    std::shared_ptr<tonvane> effect;
    std::shared_ptr<recording_host> host;
    // frame_a has seed 1 and 4-column black bars, frame_b seed 40 and none, so their analyses
    // differ, as the undo test asserts.
    std::shared_ptr<qv1::image> frame_a = test_frames::natural(160, 90, qv1::image_format_argb_float, 1, 4);
    std::shared_ptr<qv1::image> frame_b = test_frames::natural(160, 90, qv1::image_format_argb_float, 40, 0);
};

// The slider defaults as the table builder receives them: Hi-Color and Lo-Color 0.5 become 0.005,
// Filmic 80 becomes 0.8 and Saturation 100 becomes 1, each divided by 100; Black Point, White
// Point and Gamma pass unchanged.
constexpr qv1::lut_settings default_settings{0.005f, 0.005f, 0.1f, 0.1f, 1.0f, 0.8f, 1.0f};

TEST_F(effect_fixture, NineParametersInOrder)
{
    struct expected_parameter {
        const char* name;
        qv1::param_type type;
        float min, max, def;
        unsigned flags;
    };
    // Type 0 is a continuous parameter with minimum, maximum and default; type 2 is a boolean
    // expected to start false. Flags are compared as raw numbers.
    const expected_parameter expected[] = {
        {"Hi-Color", 0, 0, 80, 0.5f, 0},    {"Lo-Color", 0, 0, 80, 0.5f, 0},   {"Black Point", 0, 0, 10, 0.1f, 0},
        {"White Point", 0, 0, 10, 0.1f, 0}, {"Gamma", 0, 0.1f, 10, 1, 0},      {"Filmic", 0, 0, 100, 80, 0},
        {"Saturation", 0, 0, 200, 100, 0},  {"Global Bypass", 2, 0, 0, 0, 3}, {"Histogram Ready", 2, 0, 0, 0, 1},
    };
    ASSERT_EQ(9, effect->get_parameter_count());
    for (int i = 0; i < 9; ++i) {
        auto p = effect->get_parameter(i);
        const expected_parameter& x = expected[i];
        EXPECT_EQ(x.name, p->get_name());
        EXPECT_EQ(qv1::make_uid(x.name), p->get_uid());
        EXPECT_EQ(x.flags, p->get_flags()) << x.name;
        const qv1::param_value v = p->get_param_value();
        ASSERT_EQ(x.type, v.type);
        if (x.type == 0) {
            EXPECT_EQ(x.min, v.min.f);
            EXPECT_EQ(x.max, v.max.f);
            EXPECT_EQ(x.def, v.value.f);
            EXPECT_EQ(x.def, v.default_value.f);
        } else {
            EXPECT_FALSE(v.value.b);
        }
    }
    EXPECT_TRUE(effect->has_bypass());
    // set_bypass switches the Global Bypass parameter itself.
    effect->set_bypass(true);
    EXPECT_TRUE(effect->get_parameter(std::string("Global Bypass"))->get_param_value().value.b);
}

TEST_F(effect_fixture, InitializeAgainKeepsNineParametersOnTheNewHost)
{
    auto second = std::make_shared<recording_host>(effect);
    // Initialising again on a second host keeps nine parameters and a 5379-byte state, and
    // parameter events then reach only the new host.
    effect->initialize(second);
    ASSERT_EQ(9, effect->get_parameter_count());
    EXPECT_EQ(5379u, effect->get_state().size());
    set("Gamma", 2.0f);
    EXPECT_EQ(1, second->count(qv1::event_parameter_changed_by_host, qv1::make_uid("Gamma")));
    EXPECT_EQ(0, host->count(qv1::event_parameter_changed_by_host, qv1::make_uid("Gamma")));
}

TEST_F(effect_fixture, RendersIdentityUntilAnalysed)
{
    // Without an analysis the table is the identity, and process_pixel returns each random input
    // within 1e-6, with alpha exact.
    EXPECT_TRUE(same(identity(), table()));
    render_setup(frame_a);  // no editor: nothing is analysed
    EXPECT_FALSE(effect->get_input_histogram().valid);
    EXPECT_TRUE(same(identity(), table()));
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    qv1::icomponent_v1& component = *effect;
    for (int n = 0; n < 2000; ++n) {
        const argb_float in{u(rng), u(rng), u(rng), u(rng)};
        argb_float out{};
        component.process_pixel(n, n, in, out);
        EXPECT_EQ(in.alpha, out.alpha);
        EXPECT_NEAR(in.red, out.red, 1e-6f);
        EXPECT_NEAR(in.green, out.green, 1e-6f);
        EXPECT_NEAR(in.blue, out.blue, 1e-6f);
    }
}

TEST_F(effect_fixture, AnalysisOnPreviewPassWithEditorOpen)
{
    auto editor = open_editor();
    // Clearing the log leaves only events caused by the set-up pass, so one Histogram Ready change
    // is counted.
    host->events.clear();
    render_setup(frame_a);
    // The stored bins must equal a direct analysis of the same frame, byte for byte.
    const histogram_input expected = qv1::calculate_histogram_for_input_image(frame_a);
    EXPECT_TRUE(effect->get_input_histogram().valid);
    EXPECT_EQ(0, std::memcmp(expected.bins, effect->get_input_histogram().bins, sizeof expected.bins));
    EXPECT_TRUE(ready());
    EXPECT_EQ(1, host->count(qv1::event_parameter_changed, qv1::make_uid("Histogram Ready")));
    ASSERT_EQ(1u, editor->requests.size());
    EXPECT_EQ(qv1::tonvane_editor::eShowHistogramCheck, editor->requests[0]);
    // The first analysis leaves the table at what default_settings give, which is not the
    // identity.
    EXPECT_TRUE(same(expected_table(default_settings), table()));
    EXPECT_FALSE(same(identity(), table()));

    // A valid analysis in use is not replaced by the next pass.
    render_setup(frame_b);
    EXPECT_EQ(0, std::memcmp(expected.bins, effect->get_input_histogram().bins, sizeof expected.bins));
    // The second pass makes no further histogram-check request either.
    EXPECT_EQ(1u, editor->requests.size());
}

TEST_F(effect_fixture, FrameRenderedInParallelMatchesTheLiteralLookUp)
{
    auto editor = open_editor();
    render_setup(frame_a);
    const std::vector<argb_float> lut = table();
    auto frame = test_frames::noise(300, 120, qv1::image_format_argb_float, 9);
    std::vector<argb_float> rendered(300 * 120);
    qv1::icomponent_v1* component = effect.get();
    // dispatch_apply runs the 120 rows concurrently; each call writes only its own row of
    // rendered. The comparison afterwards is bitwise because the noise frame holds NaNs.
    dispatch_apply(120, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t y) {
        const auto* in = reinterpret_cast<const argb_float*>(frame->row(y));
        for (std::size_t x = 0; x < 300; ++x)
            component->process_pixel(static_cast<int>(x), static_cast<int>(y), in[x], rendered[y * 300 + x]);
    });
    for (std::size_t y = 0; y < 120; ++y) {
        const auto* in = reinterpret_cast<const argb_float*>(frame->row(y));
        for (std::size_t x = 0; x < 300; ++x) {
            argb_float expected{};
            literal::process_pixel(lut, in[x], expected);
            ASSERT_EQ(0, std::memcmp(&expected, &rendered[y * 300 + x], sizeof expected)) << x << " " << y;
        }
    }
}

// The row interface gives what process_pixel gives, bit for bit, and reads the
// table process_pixel reads, at an address that survives table rebuilds.
TEST_F(effect_fixture, RowsThroughTheRendererInterfaceMatchProcessPixel)
{
    qv1::iobject* out = nullptr;
    ASSERT_TRUE(effect->query_interface("lut_renderer", &out));
    auto* renderer = dynamic_cast<qv1::lut_renderer*>(out);
    ASSERT_NE(nullptr, renderer);
    // The padded table's address is taken before any analysis and must survive the rebuild at the
    // set-up below.
    const argb_float* padded = renderer->get_padded_lut();
    auto editor = open_editor();
    render_setup(frame_a);
    EXPECT_EQ(padded, renderer->get_padded_lut());
    const std::vector<argb_float> lut = table();
    std::vector<argb_float> expected_padded(qv1::lut_padded_entries);
    // pad_lut expands the table into the lut_padded_entries layout the renderer reads.
    qv1::pad_lut(lut.data(), expected_padded.data());
    EXPECT_EQ(0, std::memcmp(expected_padded.data(), padded, expected_padded.size() * sizeof(argb_float)));

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto frame = test_frames::noise(301, 40, qv1::image_format_argb_float, 10);
    auto* first = reinterpret_cast<argb_float*>(frame->row(0));
    // The first row gets NaNs, infinities, the subnormals ±1e-40, negative zero and a value just
    // above 1, so every such case passes through both paths.
    const argb_float specials[] = {{nan, nan, nan, nan}, {1, inf, -inf, 0.5f}, {-inf, 1e-40f, -1e-40f, 2},
                                   {0.5f, -0.0f, 1.0000001f, 30.0f / 31.0f}};
    std::copy(std::begin(specials), std::end(specials), first);
    for (std::size_t y = 0; y < 40; ++y) {
        const auto* in = reinterpret_cast<const argb_float*>(frame->row(y));
        std::vector<argb_float> row(301);
        // A whole row of 301 pixels at once, an odd count.
        renderer->process_row(in, row.data(), row.size());
        for (std::size_t x = 0; x < 301; ++x) {
            argb_float expected{};
            effect->process_pixel(static_cast<int>(x), static_cast<int>(y), in[x], expected);
            ASSERT_EQ(0, std::memcmp(&expected, &row[x], sizeof expected)) << x << " " << y;
        }
    }
}

TEST_F(effect_fixture, TableFollowsSlidersBypassAndReadyWithEditorClosed)
{
    auto editor = open_editor();
    render_setup(frame_a);
    // Once analysed, the editor can close: a set-up without an image still rebuilds the table from
    // the stored analysis and the current sliders.
    editor->close();

    set("Saturation", 150.0f);
    set("Gamma", 1.7f);
    render_setup(nullptr);
    qv1::lut_settings s = default_settings;
    // Saturation 150 reaches the builder as 1.5, Gamma 1.7 unchanged.
    s.sat = 150.0f / 100.0f;
    s.gamma = 1.7f;
    EXPECT_TRUE(same(expected_table(s), table()));

    set("Global Bypass", true);
    render_setup(nullptr);
    // With bypass on the table is the identity.
    EXPECT_TRUE(same(identity(), table()));
    set("Global Bypass", false);

    set("Histogram Ready", false);  // valid analysis, but not in use
    render_setup(nullptr);
    EXPECT_TRUE(same(identity(), table()));
}

TEST_F(effect_fixture, ReadyWithoutValidAnalysisLeavesTheTable)
{
    auto editor = open_editor();
    render_setup(frame_a);
    const std::vector<argb_float> built = table();
    editor->close();
    // A restored state may say "ready" while the analysis is invalid.
    std::vector<std::uint8_t> blob = effect->get_state();
    // The effect part starts at 440, after the 8-byte header and nine 48-byte records; past its
    // 7-byte header lies the stored histogram_input, whose valid byte is cleared here.
    blob[440 + 7 + offsetof(histogram_input, valid)] = 0;
    ASSERT_TRUE(effect->set_state(blob, true));
    ASSERT_TRUE(ready());
    ASSERT_FALSE(effect->get_input_histogram().valid);
    render_setup(nullptr);
    // Ready true without a valid analysis keeps the previously built table instead of resetting it
    // to the identity.
    EXPECT_TRUE(same(built, table()));
}

TEST_F(effect_fixture, PreviewPassWithoutImage)
{
    auto editor = open_editor();
    render_setup(frame_a);
    ASSERT_TRUE(ready());
    render_setup(nullptr);  // analysis still valid and in use: nothing happens
    EXPECT_TRUE(effect->get_input_histogram().valid);

    // After invalidation, a set-up without an image has nothing to analyse, and Ready keeps the
    // value the host gave it.
    effect->invalidate_input_histogram();
    set("Histogram Ready", true);  // the host set it back
    render_setup(nullptr);
    EXPECT_FALSE(effect->get_input_histogram().valid);
    EXPECT_TRUE(ready());  // keeps its value

    set("Histogram Ready", false);
    // Ready false with no valid analysis yields the identity, and no second histogram-check
    // request was made.
    render_setup(nullptr);
    EXPECT_FALSE(ready());
    EXPECT_TRUE(same(identity(), table()));
    EXPECT_EQ(1u, editor->requests.size());
}

TEST_F(effect_fixture, RenderEventFeedsTheOpenEditor)
{
    event e;
    e.type = qv1::event_render;
    host->notify(e);  // no editor: nothing to do

    auto editor = open_editor();
    render_setup(frame_a);
    host->notify(e);  // no output image
    // The render pass gives the open editor the input histogram and an output histogram that stays
    // invalid without an output image; no preview is sent then.
    ASSERT_EQ(1u, editor->inputs.size());
    EXPECT_EQ(0, std::memcmp(&editor->inputs[0], &effect->get_input_histogram(), sizeof(histogram_input)));
    ASSERT_EQ(1u, editor->outputs.size());
    EXPECT_FALSE(editor->outputs[0].valid);
    EXPECT_TRUE(editor->previews.empty());

    e.output_image = frame_b;
    host->notify(e);
    ASSERT_EQ(1u, editor->previews.size());
    // The editor receives the host's output image object itself, and its output histogram equals a
    // direct analysis of frame_b.
    EXPECT_EQ(frame_b.get(), editor->previews[0]);
    ASSERT_EQ(2u, editor->outputs.size());
    EXPECT_TRUE(editor->outputs[1].valid);
    const auto expected = qv1::calculate_histogram_for_output_image(frame_b);
    EXPECT_EQ(0, std::memcmp(expected.bins, editor->outputs[1].bins, sizeof expected.bins));

    editor->close();
    host->notify(e);
    // With the editor closed the render event passes nothing; the two inputs came from the two
    // earlier passes.
    EXPECT_EQ(2u, editor->inputs.size());
}

TEST_F(effect_fixture, InvalidateAndNextAnalysisFormOneUndoStep)
{
    auto editor = open_editor();
    render_setup(frame_a);
    const histogram_input first = effect->get_input_histogram();
    ASSERT_TRUE(first.valid);

    effect->invalidate_input_histogram();  // "Analyze"
    // invalidate_input_histogram takes one undo step, and the analysis made at the next set-up
    // joins that step, so one undo restores the first analysis with Ready true.
    EXPECT_EQ(1, effect->get_undo_current());
    EXPECT_FALSE(effect->get_input_histogram().valid);
    EXPECT_FALSE(ready());
    render_setup(frame_b);
    const histogram_input second = effect->get_input_histogram();
    ASSERT_TRUE(second.valid);
    ASSERT_NE(0, std::memcmp(first.bins, second.bins, sizeof first.bins));

    effect->undo();
    EXPECT_EQ(0, effect->get_undo_current());
    EXPECT_EQ(0, std::memcmp(&first, &effect->get_input_histogram(), sizeof first));
    EXPECT_TRUE(ready());
    effect->redo();
    // The snapshot was taken before the table build rewrote the derived fields.
    EXPECT_EQ(0, std::memcmp(second.bins, effect->get_input_histogram().bins, sizeof second.bins));
    EXPECT_TRUE(effect->get_input_histogram().valid);
    EXPECT_TRUE(ready());
}

TEST_F(effect_fixture, StateBlobByteForByte)
{
    auto editor = open_editor();
    render_setup(frame_a);
    // Layout: "s1vc", an int32 record count at 4, 48-byte records from 8 with each uid at byte 44
    // of its record (52 = 8 + 44), then at 440 = 8 + 48 × 9 the effect part: presence byte 1, tag
    // bytes "tsih", version bytes 2 and 0, and the raw histogram_input from 447.
    ASSERT_EQ(5379u, effect->get_state_size());
    const std::vector<std::uint8_t> blob = effect->get_state();
    ASSERT_EQ(5379u, blob.size());
    EXPECT_EQ(0, std::memcmp(blob.data(), "s1vc", 4));
    std::int32_t count;
    std::memcpy(&count, blob.data() + 4, 4);
    EXPECT_EQ(9, count);
    for (int i = 0; i < 9; ++i) {
        qv1::uid id;
        std::memcpy(&id, blob.data() + 52 + 48 * i, 4);
        EXPECT_EQ(effect->get_parameter(i)->get_uid(), id);
    }
    const std::uint8_t part[7] = {1, 't', 's', 'i', 'h', 2, 0};
    EXPECT_EQ(0, std::memcmp(blob.data() + 440, part, 7));
    EXPECT_EQ(0, std::memcmp(blob.data() + 447, &effect->get_input_histogram(), sizeof(histogram_input)));

    // Restored into a fresh component: the same analysis, valid flag included.
    auto other = std::make_shared<tonvane>();
    other->initialize(std::make_shared<qv1::chost_v1>(other));
    std::vector<std::uint8_t> copy = blob;
    // set_state takes a non-const vector, hence the copy; saving the restored component gives back
    // the same bytes.
    ASSERT_TRUE(other->set_state(copy, true));
    EXPECT_EQ(0, std::memcmp(&effect->get_input_histogram(), &other->get_input_histogram(), sizeof(histogram_input)));
    EXPECT_EQ(blob, other->get_state());
}

TEST_F(effect_fixture, EffectPartIgnoredWhenAbsentOrForeign)
{
    auto editor = open_editor();
    render_setup(frame_a);
    const std::vector<std::uint8_t> analysed = effect->get_state();
    effect->invalidate_input_histogram();
    set("Gamma", 3.0f);
    const histogram_input kept = effect->get_input_histogram();

    struct blob_case {
        const char* name;
        std::size_t size;       // 0: whole blob
        std::size_t at;         // byte to change
        std::uint8_t value;
    };
    // Each case breaks only the effect part: removed, one byte short, presence 0, another tag
    // byte, or version 1. The framework part still applies, so Gamma returns to the stored 1, and
    // the analysis stays the invalidated one.
    const blob_case cases[] = {
        {"framework part only", 440, 0, 0}, {"one byte short", 5378, 0, 0}, {"presence 0", 0, 440, 0},
        {"other tag", 0, 441, 'x'},         {"version 1", 0, 445, 1},
    };
    for (const blob_case& c : cases) {
        std::vector<std::uint8_t> blob = analysed;
        // A size of 0 keeps the blob's length and changes one byte instead.
        if (c.size)
            blob.resize(c.size);
        else
            blob[c.at] = c.value;
        set("Gamma", 3.0f);
        // Gamma is set to 3 just before each restore, so reading 1 afterwards shows the framework
        // part was applied.
        ASSERT_TRUE(effect->set_state(blob, false)) << c.name;
        EXPECT_EQ(1.0f, effect->get_parameter(std::string("Gamma"))->get_param_value().value.f) << c.name;
        EXPECT_EQ(0, std::memcmp(&kept, &effect->get_input_histogram(), sizeof kept)) << c.name;
    }

    // A refused framework part leaves the analysis alone too.
    std::vector<std::uint8_t> bad = analysed;
    // A changed first magic byte makes set_state refuse the whole blob.
    bad[0] = 'x';
    EXPECT_FALSE(effect->set_state(bad, false));
    EXPECT_EQ(0, std::memcmp(&kept, &effect->get_input_histogram(), sizeof kept));

    // A blob that counts fewer records still has the effect part at 8 + 48 × 9.
    std::vector<std::uint8_t> fewer = analysed;
    const std::int32_t eight = 8;
    // The count says 8, yet the effect part is still read at the fixed offset 440 and the stored
    // analysis comes back.
    std::memcpy(fewer.data() + 4, &eight, 4);
    ASSERT_TRUE(effect->set_state(fewer, false));
    EXPECT_EQ(0, std::memcmp(analysed.data() + 447, &effect->get_input_histogram(), sizeof(histogram_input)));
}

TEST_F(effect_fixture, ValidAnalysisNotInUseIsReplacedWithEditorOpen)
{
    auto editor = open_editor();
    render_setup(frame_a);
    std::vector<std::uint8_t> blob = effect->get_state();
    // Stored "Histogram Ready" false with a valid analysis.
    blob[8 + 48 * 8 + 4] = 0;
    ASSERT_TRUE(effect->set_state(blob, false));
    ASSERT_FALSE(ready());
    ASSERT_TRUE(effect->get_input_histogram().valid);
    editor->close();
    // A closed editor and a valid analysis not in use give the identity table.
    render_setup(nullptr);
    EXPECT_TRUE(same(identity(), table()));
    editor->open_flag = true;
    // Open again, a set-up with a frame replaces the unused analysis with frame_b's and sets
    // Ready.
    render_setup(frame_b);
    const histogram_input expected = qv1::calculate_histogram_for_input_image(frame_b);
    EXPECT_EQ(0, std::memcmp(expected.bins, effect->get_input_histogram().bins, sizeof expected.bins));
    EXPECT_TRUE(ready());
}

TEST_F(effect_fixture, QueryInterface)
{
    // out starts as a non-null value so the failing query below is seen to reset it to nullptr.
    qv1::iobject* out = reinterpret_cast<qv1::iobject*>(0x1);
    EXPECT_TRUE(effect->query_interface("lut_exporter", &out));
    auto* exporter = dynamic_cast<qv1::lut_exporter*>(out);
    ASSERT_NE(nullptr, exporter);
    qv1::lut_argb_variable lut;
    EXPECT_TRUE(exporter->get_lut(&lut));
    // An edge length of 32 means 32³ = 32768 points.
    EXPECT_EQ(32u, lut.edge_length);

    EXPECT_TRUE(effect->query_interface("ccomponent_v1", &out));
    EXPECT_EQ(static_cast<qv1::icomponent_v1*>(effect.get()), dynamic_cast<qv1::icomponent_v1*>(out));
    // The exporter interface leads back to the same component object.
    EXPECT_TRUE(exporter->query_interface("ccomponent_v1", &out));
    EXPECT_EQ(static_cast<qv1::icomponent_v1*>(effect.get()), dynamic_cast<qv1::icomponent_v1*>(out));

    // Names are matched exactly: "icomponent_v1", an empty name and a null out pointer all fail.
    EXPECT_FALSE(effect->query_interface("icomponent_v1", &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_FALSE(effect->query_interface("", &out));
    EXPECT_FALSE(effect->query_interface("lut_exporter", nullptr));
}

TEST_F(effect_fixture, GetLutReplacesTheRecord)
{
    auto editor = open_editor();
    render_setup(frame_a);
    qv1::lut_argb_variable lut;
    lut.name = "old";
    // A default record holds 17³ = 4913 points; get_lut resizes it to 32768, clears the name, and
    // the alpha of point 100 reads 255.
    ASSERT_EQ(17u * 17u * 17u, lut.points.size());
    EXPECT_TRUE(effect->get_lut(&lut));
    EXPECT_EQ(32u, lut.edge_length);
    EXPECT_EQ(32768u, lut.points.size());
    EXPECT_TRUE(lut.name.empty());
    EXPECT_EQ(255.0f, lut.points[100].alpha);
    EXPECT_FALSE(effect->get_lut(nullptr));
}

TEST_F(effect_fixture, EditorsAndFactory)
{
    auto first = effect->create_view();
    auto second = effect->create_view();
    ASSERT_TRUE(first && second);
    // Each create_view builds a new editor, and get_view returns the newest one.
    EXPECT_NE(first, second);
    EXPECT_EQ(second, effect->get_view());

    qv1::set_tonvane_editor_factory(nullptr);  // no editor layer linked
    // With no factory, create_view returns null and the previous view stays current.
    EXPECT_EQ(nullptr, effect->create_view());
    EXPECT_EQ(second, effect->get_view());
}

TEST(TonvaneFactory, ComponentNotOwnedBySharedPointer)
{
    // A component from create_ccomponent held by unique_ptr makes create_view and init_component
    // throw std::bad_weak_ptr.
    std::unique_ptr<qv1::icomponent_v1> raw(create_ccomponent());
    ASSERT_NE(nullptr, dynamic_cast<tonvane*>(raw.get()));
    EXPECT_THROW(raw->create_view(), std::bad_weak_ptr);
    EXPECT_THROW(raw->init_component(), std::bad_weak_ptr);
    // Without initialize there are no parameters, yet a set-up event still leaves an identity
    // table, so process_pixel returns its input exactly.
    EXPECT_EQ(0, raw->get_parameter_count());
    // Without parameters a frame set-up still leaves a usable identity table.
    raw->notify(event{qv1::event_render_setup, qv1::invalid_id, {}, {}});
    argb_float out{};
    raw->process_pixel(0, 0, {0.5f, 1, 0, 0}, out);
    EXPECT_EQ((argb_float{0.5f, 1, 0, 0}), out);
}

} // namespace
