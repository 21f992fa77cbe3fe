/*
 * Tests the four parameter kinds through the component's first four parameters. It covers clamping
 * and validation of sets, events to the host, view updates, the enabled and reset flags,
 * normalized access, and conversion between values and text. The fixture opens a view and clears
 * the host's events and the component's received list, so assertions count only what each test
 * caused. Parameters built with an empty component check the paths where no component, host or
 * view is reachable.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "test_component.h"

using namespace qv1;
using qv1_test::make_initialized;

namespace {

class Parameter : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = make_initialized();
        f.component->create_view();
        f.host->events.clear();
        f.component->received.clear();
    }

    std::shared_ptr<cparameter_continuous_v1> gain()
    {
        // static_pointer_cast does not check the kind; these accessors rely on the fixed order
        // Gain, Steps, Invert, Tint.
        return std::static_pointer_cast<cparameter_continuous_v1>(f.component->get_parameter(0));
    }
    std::shared_ptr<cparameter_integral_v1> steps()
    {
        return std::static_pointer_cast<cparameter_integral_v1>(f.component->get_parameter(1));
    }
    std::shared_ptr<cparameter_boolean_v1> invert()
    {
        return std::static_pointer_cast<cparameter_boolean_v1>(f.component->get_parameter(2));
    }
    std::shared_ptr<cparameter_color_v1> tint()
    {
        return std::static_pointer_cast<cparameter_color_v1>(f.component->get_parameter(3));
    }
    qv1_test::recording_view& view() { return *f.component->test_view(); }

    qv1_test::fixture_objects f;
};

} // namespace

TEST_F(Parameter, ConstructionClampsTheValueButKeepsTheDefault)
{
    // Bounds 0 to 1 with a default of 2: the stored default stays 2 while the starting value is
    // clamped to 1.
    cparameter_continuous_v1 p({}, "Wide", 0.0f, 1.0f, 2.0f);
    EXPECT_EQ(p.get_param_value().default_value.f, 2.0f);
    EXPECT_EQ(p.get_value(), 1.0f);
    // A default of -3 under a minimum of 5 starts the value at 5, and a fresh parameter is not
    // dirty; its uid depends on its name alone.
    cparameter_integral_v1 q({}, "Count", 5, 9, -3);
    EXPECT_EQ(q.get_value(), 5);
    EXPECT_FALSE(q.is_dirty());
    EXPECT_EQ(q.get_uid(), make_uid("Count"));
}

TEST_F(Parameter, SetClampsNotifiesAndUpdatesTheViewOnlyOnChange)
{
    // 5 is clamped to the maximum of 2, and the change sends one event and one view update marked
    // as not from the host.
    gain()->set_value(5.0f, false);
    EXPECT_EQ(gain()->get_value(), 2.0f);
    ASSERT_EQ(f.host->events.size(), 1u);
    EXPECT_EQ(f.host->events[0].type, event_parameter_changed);
    EXPECT_EQ(f.host->events[0].id, make_uid("Gain"));
    ASSERT_EQ(view().updates.size(), 1u);
    EXPECT_FALSE(view().updates[0].from_host);

    // An unchanged value still sends an event, of the by-host kind because of true, but causes no
    // view update and leaves the parameter clean.
    gain()->set_value(2.0f, true);  // the same value again
    EXPECT_EQ(f.host->events.size(), 2u);
    EXPECT_EQ(f.host->events[1].type, event_parameter_changed_by_host);
    EXPECT_EQ(view().updates.size(), 1u);
    EXPECT_FALSE(gain()->is_dirty());
    // Every event reaches the component through the default host.
    EXPECT_EQ(f.component->received.size(), 2u);
}

TEST_F(Parameter, RecordsOfAnotherKindAreIgnored)
{
    param_value record = gain()->get_param_value();
    // A record whose type differs from the parameter's own kind is dropped without any event.
    record.type = param_type_integral;
    record.value.i = 1;
    gain()->set_param_value(record, false);
    EXPECT_EQ(gain()->get_value(), 1.0f);
    EXPECT_TRUE(f.host->events.empty());
}

TEST_F(Parameter, InvalidValuesAreRefusedSilently)
{
    param_value record = gain()->get_param_value();
    record.value.f = std::numeric_limits<float>::quiet_NaN();
    gain()->set_param_value(record, false);
    record = gain()->get_param_value();
    // With min 3 above max 2 no value can pass, so this record is refused too.
    record.min.f = 3.0f;  // inverted bounds refuse every value
    gain()->set_param_value(record, false);
    // Green at 1.5 lies outside 0 to 1, so the whole colour is refused and red keeps its 1.
    tint()->set_value({1.0f, 1.5f, 0.0f, 0.0f}, false);
    EXPECT_EQ(gain()->get_value(), 1.0f);
    EXPECT_EQ(tint()->get_value().red, 1.0f);
    EXPECT_TRUE(f.host->events.empty());
    EXPECT_TRUE(view().updates.empty());
}

TEST_F(Parameter, DisabledParameterIgnoresSetsAndReportsTheFlagOnce)
{
    gain()->set_enabled(false);
    // Disabling twice sends event_parameter_enabled_changed only for the actual change.
    gain()->set_enabled(false);
    EXPECT_EQ(f.host->count(event_parameter_enabled_changed), 1);
    gain()->set_value(0.5f, false);
    EXPECT_EQ(gain()->get_value(), 1.0f);
    // On a disabled parameter, reset sets the reset flag but sends no further event; the single
    // event is the enabled change.
    gain()->reset_to_default();
    EXPECT_TRUE(gain()->get_is_reset());
    EXPECT_EQ(f.host->events.size(), 1u);
}

TEST_F(Parameter, ResetFlagFollowsTheLastAcceptedSet)
{
    EXPECT_TRUE(gain()->get_is_reset());
    gain()->set_value(0.5f, false);
    EXPECT_FALSE(gain()->get_is_reset());
    // Reaching the default by a set counts as default but not as reset; only reset_to_default
    // raises the reset flag.
    gain()->set_value(1.0f, false);  // back at the default, but not by reset
    EXPECT_FALSE(gain()->get_is_reset());
    EXPECT_TRUE(gain()->get_is_default());
    gain()->set_value(0.5f, false);
    gain()->reset_to_default();
    EXPECT_TRUE(gain()->get_is_reset());
    EXPECT_EQ(gain()->get_value(), 1.0f);
    // The previous value keeps what the reset replaced.
    EXPECT_EQ(gain()->get_previous_param_value().value.f, 0.5f);
}

TEST_F(Parameter, NormalizedAccess)
{
    // Steps spans 0 to 10 and the normalized input is truncated: 0.99 × 10 = 9.9 gives 9, which
    // reads back as 9 / 10 = 0.9.
    steps()->set_value_normalized(0.99f, false);
    EXPECT_EQ(steps()->get_value(), 9);
    EXPECT_FLOAT_EQ(steps()->get_value_normalized(), 0.9f);
    // NaN is refused, while an enormous input clamps to the maximum.
    steps()->set_value_normalized(std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ(steps()->get_value(), 9);
    steps()->set_value_normalized(1e20f, false);
    EXPECT_EQ(steps()->get_value(), 10);

    // Gain spans 0 to 2, so 0.25 maps to 0.5.
    gain()->set_value_normalized(0.25f, false);
    EXPECT_EQ(gain()->get_value(), 0.5f);
    EXPECT_EQ(gain()->get_value_normalized(), 0.25f);

    // A boolean is true only for normalized values above 0.5, and true reads back as 1.
    invert()->set_value_normalized(0.5f, false);
    EXPECT_FALSE(invert()->get_value());
    invert()->set_value_normalized(0.51f, false);
    EXPECT_TRUE(invert()->get_value());
    EXPECT_EQ(invert()->get_value_normalized(), 1.0f);
}

TEST_F(Parameter, ValueToText)
{
    std::string text = "unchanged";
    struct {
        std::shared_ptr<iparameter_v1> parameter;
        int precision;
        const char* expected;
    } cases[] = {
        {gain(), 3, "1"},
        {steps(), 0, "3"},
        {invert(), 0, "false"},
    };
    for (const auto& c : cases) {
        // Gain 1 at precision 3 prints as "1", not "1.000"; the integral and boolean values print
        // as their plain number and word.
        EXPECT_TRUE(c.parameter->get_string_from_value(c.parameter->get_param_value(), text, c.precision));
        EXPECT_EQ(text, c.expected);
    }
    param_value record = gain()->get_param_value();
    record.value.f = 1.0f / 3.0f;
    EXPECT_TRUE(gain()->get_string_from_value(record, text, 4));
    EXPECT_EQ(text, "0.3333");

    record = tint()->get_param_value();
    record.value.argb = {1.0f, 0.05f, 0.0f, 1.0f};
    EXPECT_TRUE(tint()->get_string_from_value(record, text, 0));
    // Colours print as # followed by alpha, red, green and blue in two hex digits each; 0.05 × 255
    // = 12.75 is truncated to 12, hex 0c.
    EXPECT_EQ(text, "#ff0c00ff");

    text = "unchanged";
    record = gain()->get_param_value();
    record.value.f = 7.0f;  // outside its bounds
    // A value outside the bounds, or a record of another kind, fails and leaves text untouched.
    EXPECT_FALSE(gain()->get_string_from_value(record, text, 3));
    EXPECT_FALSE(gain()->get_string_from_value(steps()->get_param_value(), text, 3));
    EXPECT_EQ(text, "unchanged");
}

TEST_F(Parameter, TextToValue)
{
    param_value record = tint()->get_param_value();
    // Parsing reverses this: each pair of hex digits is divided by 255, so 0c gives 12/255.
    EXPECT_TRUE(tint()->get_value_from_string("#ff0c00ff", record));
    EXPECT_EQ(record.value.argb.alpha, 1.0f);
    EXPECT_EQ(record.value.argb.red, 12.0f / 255.0f);
    EXPECT_EQ(record.value.argb.green, 0.0f);
    EXPECT_EQ(record.value.argb.blue, 1.0f);

    // Surrounding spaces, upper-case digits, and a dash or space between pairs are accepted; "#"
    // alone fails.
    EXPECT_TRUE(tint()->get_value_from_string("  #FF-80 00 ff ", record));
    EXPECT_EQ(record.value.argb.red, 128.0f / 255.0f);
    EXPECT_EQ(record.value.argb.blue, 1.0f);
    EXPECT_FALSE(tint()->get_value_from_string("#", record));

    record = gain()->get_param_value();
    EXPECT_TRUE(gain()->get_value_from_string("9.5", record));
    // Parsed numbers outside the bounds are clamped instead of refused, as -4 for steps shows
    // below.
    EXPECT_EQ(record.value.f, 2.0f);  // clamped
    EXPECT_FALSE(gain()->get_value_from_string("abc", record));

    record = steps()->get_param_value();
    EXPECT_TRUE(steps()->get_value_from_string("-4", record));
    EXPECT_EQ(record.value.i, 0);

    record = invert()->get_param_value();
    EXPECT_TRUE(invert()->get_value_from_string("true", record));
    EXPECT_EQ(record.value.bytes[0], 1);
    // Booleans accept "true", stored as byte 1; other words such as "yes" fail.
    EXPECT_FALSE(invert()->get_value_from_string("yes", record));

    record = steps()->get_param_value();
    record.value.i = 11;  // the record's own value is out of bounds
    // The record passed in is checked too: with its own value outside the bounds the parse fails
    // and the record is left unchanged.
    EXPECT_FALSE(steps()->get_value_from_string("4", record));
    EXPECT_EQ(record.value.i, 11);
}

TEST_F(Parameter, WithoutComponentOrHostNothingIsSent)
{
    // Without a component the value still changes; only the events are skipped.
    cparameter_continuous_v1 orphan({}, "Alone", 0.0f, 1.0f, 0.0f);
    orphan.set_value(0.5f, false);
    orphan.set_enabled(false);
    EXPECT_EQ(orphan.get_value(), 0.5f);
    // A parameter made before its component has a host never raises events.
    auto component = std::make_shared<qv1_test::test_component>();
    // This parameter does not pick up the host attached afterwards, so its set records nothing.
    auto early = std::make_shared<cparameter_continuous_v1>(component, "Early", 0.0f, 1.0f, 0.0f);
    auto host = std::make_shared<qv1_test::recording_host>(component);
    component->initialize(host);
    host->events.clear();
    early->set_value(0.5f, false);
    EXPECT_TRUE(host->events.empty());
}

TEST_F(Parameter, GoneComponentMeansNoViewUpdate)
{
    auto component = std::make_shared<qv1_test::test_component>();
    auto host = std::make_shared<qv1_test::recording_host>(component);
    component->initialize(host);
    auto kept = std::static_pointer_cast<cparameter_continuous_v1>(component->get_parameter(0));
    component.reset();
    // The host outlives the component and still counts the change, but no view update can happen
    // once the component is gone.
    kept->set_value(0.25f, false);
    EXPECT_EQ(kept->get_value(), 0.25f);
    EXPECT_EQ(host->count(event_parameter_changed), 1);
}

TEST_F(Parameter, StoredBoolBytesBecomeZeroOrOne)
{
    param_value record = invert()->get_param_value();
    record.value.bytes[0] = 7;
    // A stored byte of 7 becomes 1 when the record is applied.
    invert()->set_param_value(record, true);
    EXPECT_EQ(invert()->get_param_value().value.bytes[0], 1);
    EXPECT_TRUE(invert()->get_value());
}
