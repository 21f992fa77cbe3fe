// Host parameters of every kind, in-process with a component that has one of
// each and answers a user's change by changing others.

#include "aex_host/sim_host.h"
#include "aex_globals.h"
#include "kinds_component.h"
#include "shared/chost_v1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The entry point is linked into the test program, so the host calls it in-process instead of
// loading a bundle.
extern "C" PF_Err EntryPointFunc(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*);

using namespace aexsim;

namespace {

class ParameterKinds : public ::testing::TestWithParam<application> {
protected:
    // Each test starts with global set-up, parameter set-up and one instance that has sequence
    // data; TearDown's global set-down ends it.
    void SetUp() override
    {
        host = std::make_unique<sim_host>(EntryPointFunc, GetParam());
        ASSERT_EQ(host->global_setup().err, PF_Err_NONE);
        ASSERT_EQ(host->params_setup().err, PF_Err_NONE);
        inst = host->create_instance();
        ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
    }
    void TearDown() override { host->global_setdown(); }

    // Host index 0 is the input layer, so component parameter k is at host index k + 1; .at() adds
    // a bounds check.
    PF_ParamDef& param(int component_index) { return inst->params.at(static_cast<std::size_t>(component_index) + 1); }
    static int at(int component_index) { return component_index + 1; }
    // Collects the stream writes the host recorded for one component parameter, in the order they
    // were made.
    std::vector<stream_write> writes_to(int component_index)
    {
        std::vector<stream_write> found;
        for (const stream_write& w : inst->stream_writes)
            if (w.index == at(component_index))
                found.push_back(w);
        return found;
    }
    // The component's value, read back through its state.
    qv1::param_value component_value(int index)
    {
        host->sequence_flatten(inst);
        std::vector<std::uint8_t> flat = host->handle_bytes(inst->sequence_data);
        qv1::param_value v;
        std::memcpy(&v, flat.data() + 16 + 8 + 48 * index, sizeof v);
        return v;
    }

    std::unique_ptr<sim_host> host;
    instance* inst = nullptr;
};

} // namespace

TEST_P(ParameterKinds, EachKindIsPublishedAsItsHostControl)
{
    const auto& list = host->published();
    // One control per component parameter plus the input layer; Premiere Pro publishes one more.
    ASSERT_EQ(list.size(), kinds::count + 1u + (GetParam() == application::premiere_pro ? 1u : 0u));

    const PF_ParamDef& popup = list[at(kinds::level)];
    EXPECT_EQ(popup.param_type, PF_Param_POPUP);
    EXPECT_EQ(popup.u.pd.num_choices, 15);
    EXPECT_EQ(popup.u.pd.dephault, 4);
    EXPECT_EQ(popup.u.pd.value, 4);
    // The popup's choices are 1-based in the host: default 4 is the fifth entry, "4".
    EXPECT_EQ(host->choices(at(kinds::level)), "0|1|2|3|4|5|6|7|8|9|10|11|12|13|14");

    const PF_ParamDef& slider = list[at(kinds::steps)];
    EXPECT_EQ(slider.param_type, PF_Param_SLIDER);
    EXPECT_EQ(slider.u.sd.value, 5);
    EXPECT_EQ(slider.u.sd.dephault, 5);
    EXPECT_EQ(slider.u.sd.valid_min, 0);
    EXPECT_EQ(slider.u.sd.slider_max, 15);
    EXPECT_STREQ(slider.u.sd.value_str, "");
    EXPECT_STREQ(slider.u.sd.value_desc, "");

    const PF_ParamDef& colour = list[at(kinds::tint)];
    EXPECT_EQ(colour.param_type, PF_Param_COLOR);
    const PF_Pixel expected{255, 127, 63, 0};
    EXPECT_EQ(0, std::memcmp(&colour.u.cd.value, &expected, 4));
    EXPECT_EQ(0, std::memcmp(&colour.u.cd.dephault, &expected, 4));

    const PF_ParamDef& box = list[at(kinds::enabled)];
    EXPECT_EQ(box.param_type, PF_Param_CHECKBOX);
    EXPECT_EQ(box.u.bd.value, 1);
    EXPECT_EQ(host->checkbox_label(at(kinds::enabled)), "On");

    // The host keeps only the first 31 characters of a longer name.
    EXPECT_EQ(std::string(list[at(kinds::long_name)].name), std::string(kinds::long_parameter_name, 31));
    EXPECT_EQ(list[at(kinds::long_name)].u.fs_d.precision, 2);
    // The secret parameter is hidden from the effect controls window.
    EXPECT_EQ(list[at(kinds::secret)].ui_flags, PF_PUI_NO_ECW_UI);
    EXPECT_EQ(list[at(kinds::secret)].u.fs_d.precision, 1);
    EXPECT_EQ(list[at(kinds::follower)].ui_flags, 0);
    EXPECT_EQ(host->sprintf_overflows(), 0);
}

TEST_P(ParameterKinds, HostValuesReachTheComponent)
{
    // Each value is set right before its change is reported, as a user does.
    param(kinds::level).u.pd.value = 1;  // the first choice is the minimum
    ASSERT_EQ(host->user_changed_param(inst, at(kinds::level)).err, PF_Err_NONE);
    param(kinds::steps).u.sd.value = 12;
    ASSERT_EQ(host->user_changed_param(inst, at(kinds::steps)).err, PF_Err_NONE);
    // PF_Pixel is in alpha, red, green, blue order, so this sets alpha 255, red 51, green 0 and
    // blue 102.
    param(kinds::tint).u.cd.value = PF_Pixel{255, 51, 0, 102};
    ASSERT_EQ(host->user_changed_param(inst, at(kinds::tint)).err, PF_Err_NONE);
    param(kinds::enabled).u.bd.value = 0;
    ASSERT_EQ(host->user_changed_param(inst, at(kinds::enabled)).err, PF_Err_NONE);
    param(kinds::long_name).u.fs_d.value = 0.75;
    ASSERT_EQ(host->user_changed_param(inst, at(kinds::long_name)).err, PF_Err_NONE);
    param(kinds::secret).u.fs_d.value = 999.5;
    ASSERT_EQ(host->user_changed_param(inst, at(kinds::secret)).err, PF_Err_NONE);
    // Host popup value 1 reaches the component as level 0.
    EXPECT_EQ(component_value(kinds::level).value.i, 0);
    EXPECT_EQ(component_value(kinds::steps).value.i, 12);
    EXPECT_FALSE(component_value(kinds::enabled).value.b);
    EXPECT_EQ(component_value(kinds::secret).value.f, 999.5f);
    qv1::param_argb c = component_value(kinds::tint).value.argb;
    EXPECT_EQ(c.alpha, 1.0f);
    EXPECT_EQ(c.red, 51 / 255.0f);
    EXPECT_EQ(c.green, 0.0f);
    EXPECT_EQ(c.blue, 102 / 255.0f);
    // A name cut by the host never finds its parameter again.
    EXPECT_EQ(component_value(kinds::long_name).value.f, 0.5f);
}

TEST_P(ParameterKinds, ChangesMadeInsideThePluginAreWrittenBack)
{
    // No change inside the plug-in: no parameter is written (Premiere Pro's
    // state hash follows the new value, nothing else).
    param(kinds::secret).u.fs_d.value = 3.0;
    ASSERT_EQ(host->user_changed_param(inst, at(kinds::secret)).err, PF_Err_NONE);
    for (int k = 0; k < kinds::count; ++k)
        EXPECT_TRUE(writes_to(k).empty()) << k;

    // Level 7 (choice 8): Follower 7.25, Enabled off, Tint (1, 0.5, 0.5, 1), Steps 7.
    param(kinds::level).u.pd.value = 8;
    ASSERT_EQ(host->user_changed_param(inst, at(kinds::level)).err, PF_Err_NONE);
    EXPECT_EQ(param(kinds::follower).u.fs_d.value, 7.25);
    ASSERT_EQ(writes_to(kinds::follower).size(), 1u);
    EXPECT_EQ(writes_to(kinds::follower)[0].value.one_d, 7.25);
    EXPECT_EQ(param(kinds::enabled).u.bd.value, 0);
    ASSERT_EQ(writes_to(kinds::enabled).size(), 1u);
    EXPECT_EQ(writes_to(kinds::enabled)[0].value.one_d, 0.0);
    EXPECT_EQ(param(kinds::steps).u.sd.value, 7);
    EXPECT_EQ(writes_to(kinds::steps)[0].value.one_d, 7.0);
    const PF_Pixel tint{255, 127, 127, 255};
    EXPECT_EQ(0, std::memcmp(&param(kinds::tint).u.cd.value, &tint, 4));
    ASSERT_EQ(writes_to(kinds::tint).size(), 1u);
    AEGP_ColorVal written = writes_to(kinds::tint)[0].value.color;
    EXPECT_EQ(written.alpha, 1.0);
    // The component computes red in float, 7/14, and the written double keeps that value.
    EXPECT_EQ(written.red, static_cast<double>(7.0f / 14.0f));
    EXPECT_EQ(written.green, 0.5);
    EXPECT_EQ(written.blue, 1.0);
    // The writes go in index order; the levels popup itself is not written.
    EXPECT_TRUE(writes_to(kinds::level).empty());

    // Level 4 sets the box: its stream value is a whole number from 1 to 256.
    param(kinds::level).u.pd.value = 5;
    ASSERT_EQ(host->user_changed_param(inst, at(kinds::level)).err, PF_Err_NONE);
    EXPECT_EQ(param(kinds::enabled).u.bd.value, 1);
    ASSERT_EQ(writes_to(kinds::enabled).size(), 2u);
    double set = writes_to(kinds::enabled)[1].value.one_d;
    EXPECT_GE(set, 1.0);
    EXPECT_LE(set, 256.0);
    // The stream value must be a whole number, not a fraction.
    EXPECT_EQ(set, static_cast<double>(static_cast<int>(set)));
    // Write-back releases every effect reference, stream and suite it acquired.
    EXPECT_EQ(host->live_effect_refs(), 0u);
    EXPECT_EQ(host->live_streams(), 0u);
    EXPECT_EQ(host->unreleased_suites(), 0);
}

TEST_P(ParameterKinds, DisabledParametersAreHidden)
{
    ASSERT_EQ(host->update_params_ui(inst).err, PF_Err_NONE);
    for (int k = 0; k < kinds::count; ++k) {
        // Only the dormant parameter is hidden. Premiere Pro marks it in the parameter's ui_flags;
        // After Effects marks it in the instance's dynamic stream flags.
        bool hidden = k == kinds::dormant;
        if (GetParam() == application::premiere_pro)
            EXPECT_EQ((param(k).ui_flags & PF_PUI_INVISIBLE) != 0, hidden) << k;
        else
            EXPECT_EQ((inst->dynamic_flags[at(k)] & AEGP_DynStreamFlag_HIDDEN) != 0, hidden) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, ParameterKinds,
                         ::testing::Values(application::after_effects, application::premiere_pro),
                         [](const ::testing::TestParamInfo<application>& info) {
                             return info.param == application::premiere_pro ? "Premiere" : "AfterEffects";
                         });

// The component is registered under its own token with a plain chost_v1, not the adapter's host
// object.
TEST(ForeignHostObject, FrameSetupAndWriteBackNeedTheAdaptersHostObject)
{
    sim_host host(EntryPointFunc, application::after_effects);
    ASSERT_EQ(host.global_setup().err, PF_Err_NONE);
    ASSERT_EQ(host.params_setup().err, PF_Err_NONE);
    // A component registered with the framework's default host object.
    auto component = std::make_shared<kinds::component>();
    component->initialize(std::make_shared<qv1::chost_v1>(component));
    const std::uint64_t token = 0xf0f0;
    qv1::gComponents.insert(token, component);
    instance* inst = host.create_instance();
    // A 16-byte blob with the magic value at byte 0 and the component's token at byte 8, so
    // restore and lookups find this component.
    std::vector<std::uint8_t> flat(16);
    const std::uint32_t magic = 0x61657831;
    std::memcpy(flat.data(), &magic, 4);
    std::memcpy(flat.data() + 8, &token, 8);
    inst->sequence_data = host.new_handle_with(flat);
    inst->input = frame::make(3, 2, 8);

    inst->params[kinds::steps + 1].u.sd.value = 9;
    // Frame set-up refuses with PF_Err_INTERNAL_STRUCT_DAMAGED, so the host's steps value of 9
    // never reaches the component.
    EXPECT_EQ(host.frame_setup(inst).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(component->steps_p->get_value(), 5);  // untouched
    frame out = frame::make(3, 2, 8);
    EXPECT_EQ(host.render(inst, out).err, PF_Err_NONE);  // render only needs a host object
    EXPECT_EQ(host.frame_setdown(inst).err, PF_Err_NONE);

    // A user change still reaches the component; nothing is written back.
    inst->params[kinds::level + 1].u.pd.value = 3;
    EXPECT_EQ(host.user_changed_param(inst, kinds::level + 1).err, PF_Err_NONE);
    // Host popup value 3 becomes component level 2; with the foreign host object nothing is
    // written back and no dynamic flags are set.
    EXPECT_EQ(component->level_p->get_value(), 2);
    EXPECT_TRUE(inst->stream_writes.empty());
    command_result ui = host.update_params_ui(inst);
    EXPECT_EQ(ui.err, PF_Err_NONE);
    EXPECT_TRUE(inst->dynamic_flags.empty());
    EXPECT_EQ(host.global_setdown().err, PF_Err_NONE);
    EXPECT_EQ(host.unreleased_suites(), 0);
}

TEST_P(ParameterKinds, TheHostMayCallBackWhileValuesAreWritten)
{
    // A host that renders at once when a stream changes calls the effect
    // again on the same thread: the render lock must not be held meanwhile.
    int calls = 0;
    // Runs on the writing thread for each stream write, and calls the effect again from inside the
    // write.
    host->set_stream_observer([&](instance& written, const stream_write&) {
        ++calls;
        // try_lock succeeds only if the render mutex is free while values are written; the unlock
        // releases what this check took.
        EXPECT_TRUE(qv1::gRenderMutex.try_lock());
        qv1::gRenderMutex.unlock();
        frame out = frame::make(2, 2, 8);
        written.input = frame::make(2, 2, 8);
        EXPECT_EQ(host->frame_setup(&written).err, PF_Err_NONE);
    });
    param(kinds::level).u.pd.value = 8;
    ASSERT_EQ(host->user_changed_param(inst, at(kinds::level)).err, PF_Err_NONE);
    EXPECT_GE(calls, 1);
    host->set_stream_observer(nullptr);
}

namespace {

// Records the order in which components are terminated (event 1).
struct terminate_recorder : qv1::chost_v1 {
    // Wraps the default host object; order is owned by the test and must outlive the component.
    terminate_recorder(std::weak_ptr<qv1::icomponent_v1> c, std::vector<int>* order, int name)
        : qv1::chost_v1(std::move(c)), order(order), name(name)
    {
    }
    void notify(qv1::event e) override
    {
        // Records this component's name on terminate, then hands the event on, so the default
        // behaviour still runs.
        if (e.type == qv1::event_terminate)
            order->push_back(name);
        qv1::chost_v1::notify(std::move(e));
    }
    std::vector<int>* order;
    int name;
};

} // namespace

TEST(Registry, ShortLivedComponentsStayOutAndSetdownEndsTheRestInTokenOrder)
{
    sim_host host(EntryPointFunc, application::after_effects);
    // About, global set-up and parameter set-up each create short-lived components; the unchanged
    // count shows none are left registered.
    std::size_t before = qv1::gComponents.size();
    ASSERT_EQ(host.about().err, PF_Err_NONE);
    ASSERT_EQ(host.global_setup().err, PF_Err_NONE);
    ASSERT_EQ(host.params_setup().err, PF_Err_NONE);
    EXPECT_EQ(qv1::gComponents.size(), before);

    std::vector<int> order;
    // Tokens are inserted out of order, so the termination order shows that set-down sorts by
    // token, not by insertion.
    for (int token : {30, 10, 20}) {
        auto c = std::make_shared<kinds::component>();
        c->initialize(std::make_shared<terminate_recorder>(c, &order, token));
        qv1::gComponents.insert(static_cast<std::uint64_t>(token), c);
    }
    instance* inst = host.create_instance();
    ASSERT_EQ(host.sequence_setup(inst).err, PF_Err_NONE);
    // The three inserted components plus the one created by sequence set-up.
    EXPECT_EQ(qv1::gComponents.size(), before + 4);
    ASSERT_EQ(host.sequence_setdown(inst).err, PF_Err_NONE);
    EXPECT_EQ(qv1::gComponents.size(), before + 4);  // set-down keeps the component

    ASSERT_EQ(host.global_setdown().err, PF_Err_NONE);
    EXPECT_EQ(qv1::gComponents.size(), 0u);
    // Only the three recorders log their names; global set-down must end them in ascending token
    // order.
    EXPECT_EQ(order, (std::vector<int>{10, 20, 30}));
}
