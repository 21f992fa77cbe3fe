// The After Effects host object and the modal-editor context, in-process:
// language, dirty set, enabled bits, colour conversions through the host's
// view and the frames the context takes from the host.

#include "aex_globals.h"
#include "aex_host/sim_host.h"
#include "aex_host_interface.h"
#include "kinds_component.h"
#include "shared/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

// Declared here so the editor-context tests can give the plug-in's entry point, linked into this
// test binary, straight to sim_host and run it in-process.
extern "C" PF_Err EntryPointFunc(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*);

using namespace aexsim;

namespace {

// The component and its host object, created in this order because the host needs the component.
// The constructor then initialises the component with that host, and the destructor terminates it,
// so each test gets a fresh pair that is torn down at scope end.
struct session {
    std::shared_ptr<kinds::component> component = std::make_shared<kinds::component>();
    std::shared_ptr<qv1::aex_host_interface> host = std::make_shared<qv1::aex_host_interface>(component);
    session() { component->initialize(host); }
    ~session() { component->terminate(); }
    // Sends event_parameter_changed for the parameter at `index` through the host object, carrying
    // the parameter's uid, as the component reports its own changes; this is what feeds the dirty
    // set.
    void changed(int index)
    {
        qv1::event e;
        e.type = qv1::event_parameter_changed;
        e.id = component->get_parameter(index)->get_uid();
        host->notify(e);
    }
};

// TearDown drops LC_ALL so that a locale set by the language test does not leak into later tests
// in the same process.
class HostObject : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("LC_ALL"); }
};

// Runs once per application. SetUp sets up the simulated host globally and gives one instance a
// 6×4 16-bit input whose pixels encode their position: alpha 32768, red x·1000, green y·999, blue
// 7. TearDown sets the host down and then requires that no worlds, effect references, checkouts or
// suites are left open.
class EditorContext : public ::testing::TestWithParam<application> {
protected:
    void SetUp() override
    {
        host = std::make_unique<sim_host>(EntryPointFunc, GetParam());
        ASSERT_EQ(host->global_setup().err, PF_Err_NONE);
        inst = host->create_instance();
        inst->input = frame::make(6, 4, 16);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                inst->input.px16(x, y) = PF_Pixel16{32768, static_cast<A_u_short>(x * 1000), static_cast<A_u_short>(y * 999), 7};
        in_data = host->make_in_data(inst);
    }
    void TearDown() override
    {
        host->global_setdown();
        EXPECT_EQ(host->live_worlds(), 0u);
        EXPECT_EQ(host->live_effect_refs(), 0u);
        EXPECT_EQ(host->live_checkouts(), 0u);
        EXPECT_EQ(host->unreleased_suites(), 0);
    }
    std::unique_ptr<sim_host> host;
    instance* inst = nullptr;
    PF_InData in_data{};
};

// A colour as the view shows a probe at grid levels r, g, b: each level l stands for 15·l/255 in
// working space (level 17 gives 255/255, level 4 gives 60/255), which is then passed through the
// host's view transform. Alpha is 0.5 so the tests can check that it passes through unchanged.
qv1::param_argb probe_in_view(int r, int g, int b)
{
    auto level = [](int l) { return sim_host::view_transform(static_cast<float>(15 * l) / 255.0f); };
    return qv1::param_argb{0.5f, level(r), level(g), level(b)};
}

} // namespace

TEST_F(HostObject, AnswersAsTheAdobeHost)
{
    session s;
    EXPECT_EQ(s.host->get_vendor(), "Adobe");
    EXPECT_EQ(s.host->get_type(), qv1::aex_host_interface::host_type);
    qv1::version_info v = s.host->get_version();
    EXPECT_EQ(v.build, 0);
    EXPECT_FALSE(s.host->get_name().empty());
    // Without a recorded window nothing is written.
    void* window = &s;
    // The pointer is preset to a known address so the test can see that a refused call leaves it
    // untouched.
    EXPECT_FALSE(s.host->get_host_window(&window));
    EXPECT_EQ(window, &s);
    EXPECT_FALSE(s.host->get_host_window(nullptr));
}

// Only German locales, with or without an encoding, give language 1; English, French, "C" and an
// empty LC_ALL all give 0.
TEST_F(HostObject, LanguageFollowsTheLocale)
{
    struct {
        const char* lc_all;
        qv1::language_id expected;
    } cases[] = {{"de_DE.UTF-8", 1}, {"de_AT", 1}, {"en_GB.UTF-8", 0}, {"fr_FR.UTF-8", 0}, {"C", 0}, {"", 0}};
    session s;
    for (const auto& c : cases) {
        setenv("LC_ALL", c.lc_all, 1);
        EXPECT_EQ(s.host->get_language(), c.expected) << c.lc_all;
    }
}

TEST_F(HostObject, DirtyParametersComeOutSmallestFirstAndOnce)
{
    session s;
    // Parameter 5 is marked twice and parameter 2 once, so the pops show that the set is ordered
    // and collapses duplicates.
    for (int i : {5, 2, 5})
        s.changed(i);
    EXPECT_EQ(s.host->pop_dirty_param(), 2);
    EXPECT_EQ(s.host->pop_dirty_param(), 5);
    EXPECT_EQ(s.host->pop_dirty_param(), -1);
    // Events of other kinds, or for no parameter, queue nothing.
    qv1::event e;
    e.type = qv1::event_parameter_changed_by_host;
    e.id = s.component->get_parameter(1)->get_uid();
    s.host->notify(e);
    e.type = qv1::event_parameter_changed;
    e.id = qv1::make_uid("nothing");
    s.host->notify(e);
    EXPECT_EQ(s.host->pop_dirty_param(), -1);
    EXPECT_TRUE(s.host->component_is_dirty());  // the default bookkeeping still ran
}

// Four threads each mark 2000 parameters, cycling over every index, so each index is marked many
// times concurrently. Afterwards every index must pop exactly once in ascending order: nothing is
// lost and nothing is doubled.
TEST_F(HostObject, DirtySetIsFilledFromSeveralThreads)
{
    session s;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int n = 0; n < 2000; ++n)
                s.changed(n % kinds::count);
        });
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < kinds::count; ++i)
        EXPECT_EQ(s.host->pop_dirty_param(), i);
    EXPECT_EQ(s.host->pop_dirty_param(), -1);
}

// The host's enabled bits mirror each parameter's enabled flag, with only `dormant` disabled at
// start. Indices below zero or at `count` and beyond report false instead of reaching past the
// parameters.
TEST_F(HostObject, EnabledBitsFollowTheParameters)
{
    session s;
    for (int i = 0; i < kinds::count; ++i)
        EXPECT_EQ(s.host->is_enabled(i), i != kinds::dormant) << i;
    s.component->get_parameter(kinds::steps)->set_enabled(false);
    s.component->get_parameter(kinds::dormant)->set_enabled(true);
    EXPECT_FALSE(s.host->is_enabled(kinds::steps));
    EXPECT_TRUE(s.host->is_enabled(kinds::dormant));
    EXPECT_FALSE(s.host->is_enabled(-1));
    EXPECT_FALSE(s.host->is_enabled(kinds::count));
}

// With no scoped_globals alive, the host object has no view to convert through: both conversions
// refuse, and the colour is left as it was.
TEST_F(HostObject, ColourOperationsNeedAnEditorContext)
{
    session s;
    qv1::param_argb c{1, 0.5f, 0.5f, 0.5f};
    EXPECT_FALSE(s.host->has_working_color_profile());
    EXPECT_FALSE(s.host->convert_to_working_color_profile(c));
    EXPECT_EQ(c.red, 0.5f);
    qv1::image picture;
    picture.allocate(2, 2, qv1::image_format_argb_float);
    EXPECT_FALSE(s.host->convert_to_monitor_color_profile(picture));
}

// While scoped_globals lives it checks out the input and output layers at the instance's size and
// depth. Row 2, column 3 reads back red 3000 and green 1998, which shows the input is the frame
// SetUp wrote. Only After Effects offers a profile, and once the scope closes the host object has
// one no longer.
TEST_P(EditorContext, TakesTheFramesAndGivesThemBack)
{
    session s;
    {
        qv1::scoped_globals globals(&in_data, s.host.get());
        PF_LayerDef* input = globals.getInputLayer();
        PF_LayerDef* output = globals.getOutputLayer();
        ASSERT_NE(input->data, nullptr);
        EXPECT_EQ(input->width, 6);
        EXPECT_EQ(input->height, 4);
        EXPECT_TRUE(input->world_flags & PF_WorldFlag_DEEP);
        auto* row = reinterpret_cast<PF_Pixel16*>(reinterpret_cast<char*>(input->data) + 2 * input->rowbytes);
        EXPECT_EQ(row[3].red, 3000);
        EXPECT_EQ(row[3].green, 2 * 999);
        ASSERT_NE(output->data, nullptr);
        EXPECT_EQ(output->width, 6);
        EXPECT_EQ(output->height, 4);
        EXPECT_TRUE(output->world_flags & PF_WorldFlag_DEEP);
        EXPECT_EQ(globals.getHasProfile(), GetParam() == application::after_effects);
    }
    EXPECT_FALSE(s.host->has_working_color_profile());
}

// Each pass first restores every suite and then withholds a single suite at several versions, so
// the construction fails on that suite alone. In After Effects the failure must surface as a
// thrown PF_Err_BAD_CALLBACK_PARAM; Premiere Pro may or may not throw. Either way no effect
// reference or checkout may be left behind.
TEST_P(EditorContext, AMissingSuiteLeavesNothingBehind)
{
    session s;
    for (const char* suite : {kAEGPItemSuite, kPFColorSettingsSuite, kAEGPRenderSuite, kAEGPWorldSuite}) {
        host->restore_suites();
        for (A_long v : {3, 5, 8, 13})
            host->withhold_suite(suite, v);
        int thrown = 0;
        try {
            qv1::scoped_globals globals(&in_data, s.host.get());
        } catch (int err) {
            thrown = err;
        }
        if (GetParam() == application::after_effects) {
            EXPECT_EQ(thrown, PF_Err_BAD_CALLBACK_PARAM) << suite;
        }
        EXPECT_FALSE(s.host->has_working_color_profile());
        EXPECT_EQ(host->live_effect_refs(), 0u) << suite;
        EXPECT_EQ(host->live_checkouts(), 0u) << suite;
        EXPECT_EQ(host->live_worlds(), GetParam() == application::after_effects ? 2u : 0u) << suite;
    }
    host->restore_suites();
}

// Names the instantiations after the application so that a failure shows which host it came from.
INSTANTIATE_TEST_SUITE_P(Hosts, EditorContext, ::testing::Values(application::after_effects, application::premiere_pro),
                         [](const ::testing::TestParamInfo<application>& info) {
                             return info.param == application::premiere_pro ? "Premiere" : "AfterEffects";
                         });

// Reuses EditorContext's setup but is instantiated for After Effects only, the one application
// whose context has a working profile.
class ColourConversion : public EditorContext {};

// Converting a view colour back to working space snaps it to a probe of the grid: exact probes
// return their levels, and (4,4,4) nudged by 0.001 in red still returns 60/255. A colour far
// outside, at −5, lands on the level-0 probe.
TEST_P(ColourConversion, ProbesConvertBackToTheirLevels)
{
    session s;
    qv1::scoped_globals globals(&in_data, s.host.get());
    ASSERT_TRUE(s.host->has_working_color_profile());
    struct {
        int r, g, b;
    } probes[] = {{0, 0, 0}, {17, 17, 17}, {3, 9, 12}, {17, 0, 5}, {1, 16, 2}};
    for (const auto& p : probes) {
        qv1::param_argb c = probe_in_view(p.r, p.g, p.b);
        ASSERT_TRUE(s.host->convert_to_working_color_profile(c));
        EXPECT_EQ(c.alpha, 0.5f);
        EXPECT_EQ(c.red, static_cast<float>(15 * p.r) / 255.0f);
        EXPECT_EQ(c.green, static_cast<float>(15 * p.g) / 255.0f);
        EXPECT_EQ(c.blue, static_cast<float>(15 * p.b) / 255.0f);
    }
    // Near a probe, that probe; a tie goes to the first in grid order.
    qv1::param_argb near = probe_in_view(4, 4, 4);
    near.red += 0.001f;
    ASSERT_TRUE(s.host->convert_to_working_color_profile(near));
    EXPECT_EQ(near.red, 60.0f / 255.0f);
    qv1::param_argb outside{1, -5.0f, -5.0f, -5.0f};
    ASSERT_TRUE(s.host->convert_to_working_color_profile(outside));
    EXPECT_EQ(outside.red, 0.0f);
    EXPECT_EQ(outside.blue, 0.0f);
}

// Fills float, 8-bit and 16-bit pictures, stored top-down or bottom-up, with v = (3x + y)/16, and
// expects each channel to become its square root in place while alpha keeps its value. For
// example, at x 4, y 2, v is 0.875; in 8 bits that is 223, which comes back as
// round(sqrt(223/255)·255) = 238.
TEST_P(ColourConversion, PicturesAreConvertedToTheViewInPlace)
{
    session s;
    qv1::scoped_globals globals(&in_data, s.host.get());
    struct {
        std::int32_t format;
        int bottom_up;
    } cases[] = {{qv1::image_format_argb_float, 0}, {qv1::image_format_argb_float, 1},
                 {qv1::image_format_argb8, 0}, {qv1::image_format_argb16_deep, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        qv1::image picture;
        picture.allocate(5, 3, c.format);
        picture.bottom_up = c.bottom_up;
        for (std::size_t y = 0; y < 3; ++y)
            for (std::size_t x = 0; x < 5; ++x) {
                float v = static_cast<float>(x * 3 + y) / 16.0f;
                if (c.format == qv1::image_format_argb_float)
                    reinterpret_cast<PF_PixelFloat*>(picture.row(y))[x] = {0.25f, v, v / 2, 0};
                else if (c.format == qv1::image_format_argb8)
                    reinterpret_cast<PF_Pixel8*>(picture.row(y))[x] = {9, static_cast<A_u_char>(v * 255), 0, 255};
                else
                    reinterpret_cast<PF_Pixel16*>(picture.row(y))[x] = {9, static_cast<A_u_short>(v * 32768), 0, 32768};
            }
        ASSERT_TRUE(s.host->convert_to_monitor_color_profile(picture));
        for (std::size_t y = 0; y < 3; ++y)
            for (std::size_t x = 0; x < 5; ++x) {
                float v = static_cast<float>(x * 3 + y) / 16.0f;
                if (c.format == qv1::image_format_argb_float) {
                    auto p = reinterpret_cast<PF_PixelFloat*>(picture.row(y))[x];
                    EXPECT_EQ(p.alpha, 0.25f);
                    EXPECT_EQ(p.red, std::sqrt(v));
                    EXPECT_EQ(p.green, std::sqrt(v / 2));
                } else if (c.format == qv1::image_format_argb8) {
                    auto p = reinterpret_cast<PF_Pixel8*>(picture.row(y))[x];
                    A_u_char in = static_cast<A_u_char>(v * 255);
                    EXPECT_EQ(p.alpha, 9);
                    EXPECT_EQ(p.red, std::lround(std::sqrt(in / 255.0f) * 255.0f));
                    EXPECT_EQ(p.blue, 255);
                } else {
                    auto p = reinterpret_cast<PF_Pixel16*>(picture.row(y))[x];
                    A_u_short in = static_cast<A_u_short>(v * 32768);
                    EXPECT_EQ(p.red, std::lround(std::sqrt(in / 32768.0f) * 32768.0f));
                }
            }
    }
    // The probe worlds and the context's two frames: each conversion's own world is gone again.
    EXPECT_EQ(host->live_worlds(), 4u);
}

// The host's active view is switched before the session starts, so the context that scoped_globals
// builds has no view: the profile query is false and both conversions refuse.
TEST_P(ColourConversion, NoViewNoProfile)
{
    host->set_active_view(true, false, true);
    session s;
    qv1::scoped_globals globals(&in_data, s.host.get());
    EXPECT_FALSE(s.host->has_working_color_profile());
    qv1::param_argb c{1, 0.5f, 0.5f, 0.5f};
    EXPECT_FALSE(s.host->convert_to_working_color_profile(c));
    qv1::image picture;
    picture.allocate(2, 2, qv1::image_format_argb_float);
    EXPECT_FALSE(s.host->convert_to_monitor_color_profile(picture));
}

INSTANTIATE_TEST_SUITE_P(AfterEffects, ColourConversion, ::testing::Values(application::after_effects));

// Four readers keep looking up token 1 while the writer inserts tokens 7919·k for k from 2 to
// 19999. A lookup must never miss the first entry while the registry grows, so the final size is 1
// + 19998 = 19999, and take_first yields token 1 with the kept component.
TEST(ComponentRegistry, ReadersFindWhatIsThereWhileEntriesAreAdded)
{
    std::atomic<bool> stop{false};
    std::atomic<long> misses{0};
    auto kept = std::make_shared<kinds::component>();
    qv1::gComponents.insert(1, kept);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop)
                if (qv1::gComponents.find(1) != kept)
                    ++misses;
        });
    for (std::uint64_t token = 2; token < 20000; ++token)
        qv1::gComponents.insert(token * 7919, nullptr);
    stop = true;
    for (auto& th : readers)
        th.join();
    EXPECT_EQ(misses.load(), 0);
    EXPECT_EQ(qv1::gComponents.size(), 20000u - 1u);
    std::uint64_t token;
    std::shared_ptr<qv1::icomponent_v1> first;
    ASSERT_TRUE(qv1::gComponents.take_first(token, first));
    EXPECT_EQ(token, 1u);
    EXPECT_EQ(first, kept);
}
