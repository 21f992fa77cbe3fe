/*
 * Tests the component base and the test component built on it: identity, initialize, parameter
 * lookup, bypass, reset, cancel, terminate and the forwarding of unknown parameters.
 * make_initialized pairs a test component with a recording host and runs initialize. Each test
 * therefore starts with five parameters and the host's event list, and tests clear that list
 * before the step they check.
 */
#include <string>

#include <gtest/gtest.h>

#include "test_component.h"

using namespace qv1;
using qv1_test::make_initialized;

TEST(Component, IdentityOfTheBase)
{
    ccomponent_v1 c;
    EXPECT_EQ(c.get_name(), "Tonvane");
    EXPECT_EQ(c.get_vendor(), "Quorvel");
    EXPECT_EQ(c.get_com_identifier(), "com.quorvel.Tonvane");  // tests link no plug-in identifier
    version_info v = c.get_version();
    EXPECT_EQ(v.major, 1);
    EXPECT_EQ(v.minor, 2);
    EXPECT_EQ(v.patch, 0);
    EXPECT_EQ(v.build, 0);
    EXPECT_EQ(c.create_view(), nullptr);
    EXPECT_EQ(c.get_host(), nullptr);
    std::string reason = "x";
    std::vector<std::uint8_t> state{1, 2};
    // The base never rejects a state and clears the reason string, which is seeded with "x" so the
    // clearing can be seen.
    EXPECT_FALSE(c.is_state_rejected(state, true, reason));
    EXPECT_TRUE(reason.empty());
}

TEST(Component, InitializeCreatesParametersThenSendsEventZero)
{
    auto f = make_initialized();
    EXPECT_EQ(f.component->init_count, 1);
    EXPECT_EQ(f.component->get_parameter_count(), 5);
    ASSERT_EQ(f.host->events.size(), 1u);
    // Initialize sends a single event_initialize carrying invalid_id, since it concerns no single
    // parameter.
    EXPECT_EQ(f.host->events[0].type, event_initialize);
    EXPECT_EQ(f.host->events[0].id, invalid_id);

    // A second initialize with another host runs the set-up again.
    auto second = std::make_shared<qv1_test::recording_host>(f.component);
    f.component->initialize(second);
    EXPECT_EQ(f.component->init_count, 2);
    EXPECT_EQ(second->count(event_initialize), 1);
    EXPECT_EQ(f.component->get_host(), second);

    // A null host is ignored, and the previous one stays attached.
    f.component->initialize(nullptr);
    EXPECT_EQ(f.component->get_host(), second);
}

TEST(Component, ParameterLookup)
{
    auto f = make_initialized();
    auto& c = *f.component;
    // Index lookups outside 0 to count − 1 return null.
    EXPECT_EQ(c.get_parameter(-1), nullptr);
    EXPECT_EQ(c.get_parameter(c.get_parameter_count()), nullptr);
    EXPECT_EQ(c.get_parameter(std::string("Steps")), c.get_parameter(make_uid("Steps")));
    EXPECT_EQ(c.get_parameter(std::string("Steps")), c.get_parameter(1));
    // Name lookup is exact and case-sensitive, and it finds the same object as the uid and index
    // lookups.
    EXPECT_EQ(c.get_parameter(std::string("steps")), nullptr);

    // Two parameters with one name: the lower index wins.
    c.add_parameter(std::make_shared<cparameter_boolean_v1>(f.component, "Gain", true));
    // add_parameter accepts a second "Gain", and name lookup still returns the one at index 0.
    EXPECT_EQ(c.get_parameter(std::string("Gain")), c.get_parameter(0));
}

TEST(Component, Bypass)
{
    auto f = make_initialized();
    f.component->create_view();
    EXPECT_TRUE(f.component->has_bypass());
    EXPECT_FALSE(f.component->get_bypass());
    f.host->events.clear();
    f.component->set_bypass(true);
    EXPECT_TRUE(f.component->get_bypass());
    ASSERT_EQ(f.host->events.size(), 1u);
    EXPECT_EQ(f.host->events[0].type, event_parameter_changed);
    EXPECT_EQ(f.host->events[0].id, make_uid("Bypass"));
    // One view update follows the bypass change.
    EXPECT_EQ(f.component->test_view()->updates.size(), 1u);

    // make_initialized(false) builds the component without a bypass parameter; set_bypass then
    // changes nothing and sends no event.
    auto plain = make_initialized(false);
    plain.host->events.clear();
    EXPECT_FALSE(plain.component->has_bypass());
    plain.component->set_bypass(true);
    EXPECT_FALSE(plain.component->get_bypass());
    EXPECT_TRUE(plain.host->events.empty());
}

TEST(Component, ResetAppliesTheStateTakenAtInitialize)
{
    auto f = make_initialized();
    qv1_test::set_gain(*f.component, 0.25f);
    // reset_to_default applies the state captured during initialize, when gain held its default of
    // 1.
    f.component->reset_to_default();
    EXPECT_EQ(qv1_test::gain(*f.component), 1.0f);
}

TEST(Component, CancelSendsEventNineBeforeRestoring)
{
    auto f = make_initialized();
    f.component->save_cancel_state();
    qv1_test::set_gain(*f.component, 0.25f);
    f.host->events.clear();
    f.component->received.clear();
    f.component->cancel_effect();
    EXPECT_EQ(qv1_test::gain(*f.component), 1.0f);
    ASSERT_FALSE(f.host->events.empty());
    // The cancel event is sent first and, through the host, reaches the component before the saved
    // values are restored.
    EXPECT_EQ(f.host->events[0].type, event_cancel);
    ASSERT_FALSE(f.component->received.empty());
    EXPECT_EQ(f.component->received[0].type, event_cancel);
}

TEST(Component, CancelWithoutHostStillRestores)
{
    auto f = make_initialized();
    f.component->save_cancel_state();
    qv1_test::set_gain(*f.component, 0.25f);
    auto gain = f.component->get_parameter(0);
    // terminate drops the host and all parameters; re-adding gain shows that cancel_effect still
    // restores from the saved cancel state with no host to notify.
    f.component->terminate();
    f.component->add_parameter(gain);
    f.component->cancel_effect();
    EXPECT_EQ(gain->get_param_value().value.f, 1.0f);
}

TEST(Component, TerminateDropsViewParametersAndHostOnce)
{
    auto f = make_initialized();
    f.component->create_view();
    f.component->terminate();
    EXPECT_EQ(f.host->count(event_terminate), 1);
    EXPECT_EQ(f.component->get_view(), nullptr);
    EXPECT_EQ(f.component->get_parameter_count(), 0);
    EXPECT_EQ(f.component->get_host(), nullptr);
    // A second terminate has no host left to notify, so event_terminate is counted once.
    f.component->terminate();
    EXPECT_EQ(f.host->count(event_terminate), 1);
}

TEST(Component, UnknownParameterGoesToTheHost)
{
    auto f = make_initialized();
    // An unknown uid is not dropped: it reaches the host as event_unknown_parameter with that uid.
    f.component->handle_unknown_parameter(make_uid("Gone"), make_empty_param_value(), true);
    ASSERT_EQ(f.host->events.back().type, event_unknown_parameter);
    EXPECT_EQ(f.host->events.back().id, make_uid("Gone"));
}
