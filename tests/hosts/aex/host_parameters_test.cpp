// The effect's nine parameters as After Effects and Premiere Pro see them,
// user changes, the Premiere state hash and hiding: through the built plug-in.

#include "aex_test_support.h"

#include <cmath>
#include <string>

using namespace aexsim;
using namespace aextest;

namespace {

// One expected parameter as the host should receive it; lo and hi are checked as both the valid
// and the slider range, and hidden selects PF_PUI_NO_ECW_UI where a shown parameter has no UI
// flags.
struct published_case {
    const char* name;
    PF_ParamType type;
    float lo, hi, dephault;
    A_short precision;
    bool hidden;
};

// Listed in publishing order: entry i is expected at host index i + 1 with id i, so the two
// checkboxes sit at host indices 8 and 9.
const published_case effect_parameters[] = {
    {"Hi-Color", PF_Param_FLOAT_SLIDER, 0, 80, 0.5f, 2, false},
    {"Lo-Color", PF_Param_FLOAT_SLIDER, 0, 80, 0.5f, 2, false},
    {"Black Point", PF_Param_FLOAT_SLIDER, 0, 10, 0.1f, 2, false},
    {"White Point", PF_Param_FLOAT_SLIDER, 0, 10, 0.1f, 2, false},
    {"Gamma", PF_Param_FLOAT_SLIDER, 0.1f, 10, 1, 2, false},
    {"Filmic", PF_Param_FLOAT_SLIDER, 0, 100, 80, 1, false},
    {"Saturation", PF_Param_FLOAT_SLIDER, 0, 200, 100, 1, false},
    {"Global Bypass", PF_Param_CHECKBOX, 0, 0, 0, 0, true},
    {"Histogram Ready", PF_Param_CHECKBOX, 0, 0, 0, 0, true},
};

class HostParameters : public plugin_test {
protected:
    // Sequence setup is what gives the instance a component; without it, instance commands find
    // nothing to act on (see the last test).
    instance* new_instance()
    {
        instance* inst = host->create_instance();
        inst->input = test_frame(12, 6, 8, 3);
        EXPECT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
        return inst;
    }
    // What the component holds now, read back through a flatten.
    reference_effect component_of(instance* inst)
    {
        // A separate effect loaded from the saved state, so reading from it leaves the live
        // component and its streams untouched.
        reference_effect r;
        EXPECT_TRUE(r.apply(state_of(host->save(inst))));
        return r;
    }
};

void expect_published(const std::vector<PF_ParamDef>& list)
{
    // Index 0 of the published list is the input layer, so case i is compared with entry i + 1;
    // at() throws if the host received fewer entries than the table has.
    for (std::size_t i = 0; i < std::size(effect_parameters); ++i) {
        const published_case& c = effect_parameters[i];
        const PF_ParamDef& def = list.at(i + 1);
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(def.name, c.name);
        EXPECT_EQ(def.param_type, c.type);
        EXPECT_EQ(def.uu.id, static_cast<A_long>(i));
        // Every entry is supervised, the flag under which a user's change comes back to the
        // plug-in as a changed-parameter command.
        EXPECT_EQ(def.flags, PF_ParamFlag_SUPERVISE);
        EXPECT_EQ(def.ui_flags, c.hidden ? PF_PUI_NO_ECW_UI : 0);
        if (c.type == PF_Param_FLOAT_SLIDER) {
            // The current value starts at the default, with the float default widened to the
            // double that fs_d.value holds.
            EXPECT_EQ(def.u.fs_d.value, static_cast<double>(c.dephault));
            EXPECT_EQ(def.u.fs_d.dephault, c.dephault);
            EXPECT_EQ(def.u.fs_d.valid_min, c.lo);
            EXPECT_EQ(def.u.fs_d.slider_min, c.lo);
            EXPECT_EQ(def.u.fs_d.valid_max, c.hi);
            EXPECT_EQ(def.u.fs_d.slider_max, c.hi);
            EXPECT_EQ(def.u.fs_d.precision, c.precision);
            EXPECT_EQ(def.u.fs_d.display_flags, 0);
            EXPECT_EQ(def.u.fs_d.curve_tolerance, 0.05f);
            EXPECT_FALSE(def.u.fs_d.useExponent);
        } else {
            EXPECT_EQ(def.u.bd.value, 0);
            EXPECT_EQ(def.u.bd.dephault, 0);
        }
    }
}

} // namespace

TEST_F(HostParameters, AfterEffectsGetsNineParametersAndTheOptionsButton)
{
    start(application::after_effects);
    // Ten entries: the input layer at 0 and the nine parameters at 1 to 9.
    ASSERT_EQ(host->published().size(), 10u);
    expect_published(host->published());
    EXPECT_EQ(host->checkbox_label(8), "On");
    EXPECT_EQ(host->checkbox_label(9), "On");
    EXPECT_EQ(host->declared_param_count(), 10);
    EXPECT_EQ(host->custom_ui_events(), PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT);
    EXPECT_EQ(host->options_button_name(), "Open GUI");
    // Setup leaves no suite acquired and no formatted string cut short.
    EXPECT_EQ(host->sprintf_overflows(), 0);
    EXPECT_EQ(host->unreleased_suites(), 0);
}

TEST_F(HostParameters, PremiereGetsTheHiddenStateHashInstead)
{
    start(application::premiere_pro);
    // Eleven entries: the same ten as in After Effects, plus the hash at index 10, whose id 9
    // follows the last parameter's id 8.
    ASSERT_EQ(host->published().size(), 11u);
    expect_published(host->published());
    const PF_ParamDef& hash = host->published()[10];
    EXPECT_STREQ(hash.name, "ComponentStateHash");
    EXPECT_EQ(hash.param_type, PF_Param_SLIDER);
    EXPECT_EQ(hash.uu.id, 9);
    EXPECT_EQ(hash.ui_flags, PF_PUI_NO_ECW_UI);
    EXPECT_EQ(hash.flags, PF_ParamFlag_SUPERVISE);
    EXPECT_EQ(hash.u.sd.valid_min, 0);
    EXPECT_EQ(hash.u.sd.slider_min, 0);
    // The range 0..32767 holds any byte sum taken modulo 32768, which is how the next test derives
    // the hash.
    EXPECT_EQ(hash.u.sd.valid_max, 32767);
    EXPECT_EQ(hash.u.sd.slider_max, 32767);
    EXPECT_EQ(hash.u.sd.value, 0);
    EXPECT_EQ(hash.u.sd.dephault, 0);
    EXPECT_EQ(host->declared_param_count(), 11);
    EXPECT_FALSE(host->custom_ui_registered());
    EXPECT_EQ(host->options_button_name(), "");
}

TEST_F(HostParameters, AHostErrorEndsParameterSetup)
{
    start(application::after_effects);
    // Setup stops at the failing add and returns its error; the entries added before it stay, and
    // no custom UI is registered.
    host->fail_add_param_at(3, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host->params_setup().err, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host->published().size(), 3u);
    EXPECT_FALSE(host->custom_ui_registered());
}

TEST_F(HostParameters, AUserChangeReachesTheComponentAndWritesNothingBack)
{
    start(application::after_effects);
    instance* inst = new_instance();
    struct change {
        const char* name;
        double value;
        float stored;
    } changes[] = {{"Gamma", 2.5, 2.5f}, {"Saturation", 150.0, 150.0f}, {"Gamma", 0.3, 0.3f}};
    for (const change& c : changes) {
        inst->params[host_index(c.name)].u.fs_d.value = c.value;
        ASSERT_EQ(host->user_changed_param(inst, host_index(c.name)).err, PF_Err_NONE);
        auto p = component_of(inst).component->get_parameter(std::string(c.name));
        EXPECT_EQ(p->get_param_value().value.f, c.stored) << c.name;
    }
    inst->params[host_index("Global Bypass")].u.bd.value = 1;
    ASSERT_EQ(host->user_changed_param(inst, host_index("Global Bypass")).err, PF_Err_NONE);
    // The checkbox reaches the component as its bypass state rather than as a parameter value.
    EXPECT_TRUE(component_of(inst).component->get_bypass());
    // The component changed nothing in reply: no stream is written.
    EXPECT_TRUE(inst->stream_writes.empty());
    // Each command gives back every effect reference and stream it took.
    EXPECT_EQ(host->live_effect_refs(), 0u);
    EXPECT_EQ(host->live_streams(), 0u);
    // The input layer's index names no component parameter.
    EXPECT_EQ(host->user_changed_param(inst, 0).err, PF_Err_NONE);
    // An index past the end of the list also ends without an error.
    EXPECT_EQ(host->user_changed_param(inst, 99).err, PF_Err_NONE);
}

TEST_F(HostParameters, PremiereKeepsTheStateHashInStep)
{
    start(application::premiere_pro);
    instance* inst = new_instance();
    inst->params[host_index("Filmic")].u.fs_d.value = 35.0;
    ASSERT_EQ(host->user_changed_param(inst, host_index("Filmic")).err, PF_Err_NONE);
    std::vector<std::uint8_t> state = state_of(host->save(inst));
    // The expected hash is the byte sum of the saved state modulo 32768: bytes adding up to 40000
    // give 7232, which fits the hidden slider's 0..32767.
    long sum = 0;
    for (std::uint8_t b : state)
        sum += b;
    A_long hash = static_cast<A_long>(sum % 32768);
    // The hash lands both in the parameter the plug-in reads and, once, as a stream write to index
    // 10.
    EXPECT_EQ(inst->params[10].u.sd.value, hash);
    ASSERT_EQ(inst->stream_writes.size(), 1u);
    EXPECT_EQ(inst->stream_writes[0].index, 10);
    EXPECT_EQ(inst->stream_writes[0].value.one_d, static_cast<double>(hash));

    // The same value again leaves the state, and so the hash, as it was.
    ASSERT_EQ(host->user_changed_param(inst, host_index("Filmic")).err, PF_Err_NONE);
    // Still one write: the same value leaves the state, and so the hash, unchanged, and no write
    // is made for it.
    EXPECT_EQ(inst->stream_writes.size(), 1u);
    EXPECT_EQ(host->live_effect_refs(), 0u);
    EXPECT_EQ(host->live_streams(), 0u);
}

TEST_F(HostParameters, EnabledParametersAreShownInBothHosts)
{
    start(application::after_effects);
    instance* inst = new_instance();
    // In After Effects the panel is updated through dynamic stream flags, one entry per parameter,
    // and the command asks the host to redraw.
    command_result r = host->update_params_ui(inst);
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_TRUE(r.out.out_flags & PF_OutFlag_REFRESH_UI);
    ASSERT_EQ(inst->dynamic_flags.size(), 9u);
    for (const auto& [index, flags] : inst->dynamic_flags)
        EXPECT_EQ(flags & AEGP_DynStreamFlag_HIDDEN, 0) << index;
    EXPECT_EQ(host->live_effect_refs(), 0u);
    EXPECT_EQ(host->live_streams(), 0u);
    // Setdown and reset end the After Effects host before a Premiere Pro host is started on the
    // same fixture.
    ASSERT_EQ(host->global_setdown().err, PF_Err_NONE);
    host.reset();

    start(application::premiere_pro);
    inst = new_instance();
    // Premiere shows and hides through each parameter's own ui_flags, so index 3 starts invisible
    // here and the update must clear that flag.
    inst->params[3].ui_flags |= PF_PUI_INVISIBLE;  // shown again
    ASSERT_EQ(host->update_params_ui(inst).err, PF_Err_NONE);
    // Premiere gets one UI update for each index 1 to 9 and no dynamic stream flags at all.
    EXPECT_EQ(inst->ui_updates, (std::vector<PF_ParamIndex>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(inst->params[i].ui_flags & PF_PUI_INVISIBLE, 0) << i;
    EXPECT_TRUE(inst->dynamic_flags.empty());
}

TEST_F(HostParameters, InstanceCommandsWithoutAnInstanceDoNothing)
{
    start(application::after_effects);
    // With no component behind the instance, the changed-parameter command does nothing, while the
    // UI update still succeeds and asks for a redraw.
    instance* inst = host->create_instance();  // never set up
    EXPECT_EQ(host->user_changed_param(inst, 1).err, PF_Err_NONE);
    command_result r = host->update_params_ui(inst);
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_TRUE(r.out.out_flags & PF_OutFlag_REFRESH_UI);
    EXPECT_TRUE(inst->dynamic_flags.empty());
}
