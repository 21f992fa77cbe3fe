/*
 * Tests chost_v1, the default host: its fixed answers, the dirty flag it derives from the events
 * it is notified of, the legacy-parameter flag, and forwarding to a component it does not keep
 * alive.
 */
#include <gtest/gtest.h>

#include "test_component.h"

using namespace qv1;
using qv1_test::make_initialized;

TEST(DefaultHost, Identity)
{
    chost_v1 host({});
    EXPECT_EQ(host.get_type(), 0);
    EXPECT_EQ(host.get_vendor(), "Quorvel");
    EXPECT_EQ(host.get_name(), "QV Default Host V1");
    EXPECT_EQ(host.get_version().minor, 2);
    EXPECT_EQ(host.get_language(), language_english);
    void* window = &host;
    // Without a host window the call returns false and leaves the caller's pointer as it was.
    EXPECT_FALSE(host.get_host_window(&window));
    EXPECT_EQ(window, &host);
    EXPECT_EQ(host.get_project_info().first, 0u);
    EXPECT_EQ(host.get_project_info().second, 24u);
    EXPECT_FALSE(host.has_working_color_profile());
    param_argb colour{1.0f, 0.5f, 0.25f, 0.0f};
    EXPECT_FALSE(host.convert_to_working_color_profile(colour));
    // The conversion fails and leaves the colour untouched; red is the second field of param_argb,
    // after alpha.
    EXPECT_EQ(colour.red, 0.5f);
    image picture;
    EXPECT_FALSE(host.convert_to_monitor_color_profile(picture));
}

TEST(DefaultHost, ScheduleRenderMarksDirtyAndReachesTheComponent)
{
    auto f = make_initialized();
    EXPECT_FALSE(f.host->component_is_dirty());
    f.component->received.clear();
    // schedule_render sets the dirty flag and forwards event_render_requested with invalid_id to
    // the component.
    EXPECT_TRUE(f.host->schedule_render());
    EXPECT_TRUE(f.host->component_is_dirty());
    ASSERT_EQ(f.component->received.size(), 1u);
    EXPECT_EQ(f.component->received[0].type, event_render_requested);
    EXPECT_EQ(f.component->received[0].id, invalid_id);
}

TEST(DefaultHost, DirtyFlagByEvent)
{
    struct {
        std::vector<event_type> sequence;
        bool dirty;
    } cases[] = {
        {{event_parameter_changed, event_render_requested, event_render_setup}, false},
        {{event_render_setup, event_parameter_changed}, true},
        {{event_parameter_changed_by_host}, true},
        {{event_parameter_changed, event_render, event_render_setdown, event_cancel, event_terminate,
          event_parameter_enabled_changed},
         true},
    };
    for (const auto& c : cases) {
        chost_v1 host({});
        for (event_type type : c.sequence)
            host.notify(event(type));
        EXPECT_EQ(host.component_is_dirty(), c.dirty);
    }
}

TEST(DefaultHost, LegacyFlagSetByUnknownParametersClearedByInitialize)
{
    auto f = make_initialized();
    std::vector<std::uint8_t> blob = f.component->get_state();
    // Byte 52 is the uid of record 0, so flipping it gives a uid no parameter has, and set_state
    // reports it as unknown.
    blob[52] ^= 0xff;  // rename the first record's parameter
    EXPECT_TRUE(f.component->set_state(blob, true));
    EXPECT_TRUE(f.host->has_legacy_parameters());
    // A new initialize clears the legacy flag.
    f.component->initialize(f.host);
    EXPECT_FALSE(f.host->has_legacy_parameters());
}

TEST(DefaultHost, EventsAfterTheComponentIsGoneAreCountedNotForwarded)
{
    auto component = std::make_shared<qv1_test::test_component>();
    auto host = std::make_shared<chost_v1>(component);
    std::weak_ptr<qv1_test::test_component> watch = component;
    component.reset();
    EXPECT_TRUE(watch.expired());
    // With the component destroyed the host still updates both flags from the events it receives.
    host->notify(event(event_parameter_changed, make_uid("Gain")));
    host->notify(event(event_unknown_parameter, make_uid("Gone")));
    EXPECT_TRUE(host->component_is_dirty());
    EXPECT_TRUE(host->has_legacy_parameters());
}
