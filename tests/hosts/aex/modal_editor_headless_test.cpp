// The options command without a display: no window can be made, so the
// command logs, writes back what changed and returns as if the editor closed.

#include "aex_commands.h"
#include "aex_globals.h"
#include "aex_host/sim_host.h"
#include "editor_component.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

extern "C" PF_Err EntryPointFunc(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*);

using namespace aexsim;

namespace {

TEST(ModalEditorHeadless, WithoutADisplayTheCommandLogsAndWritesBack)
{
    // main clears DISPLAY before any test runs, so this check fails only if that step did not
    // happen.
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "run without a display";
    editor_test::current().reset();
    sim_host host(EntryPointFunc, application::after_effects);
    ASSERT_EQ(host.global_setup().err, PF_Err_NONE);
    ASSERT_EQ(host.params_setup().err, PF_Err_NONE);
    instance* inst = host.create_instance();
    inst->input = frame::make(16, 9, 8);
    ASSERT_EQ(host.sequence_setup(inst).err, PF_Err_NONE);
    EXPECT_EQ(qv1::gHostWindow.load(), nullptr);

    std::vector<std::uint8_t> flat = host.handle_bytes(inst->sequence_data);
    std::uint64_t token = 0;
    // Bytes 8 to 15 of the flattened sequence data carry the token that finds the live component
    // in gComponents.
    std::memcpy(&token, flat.data() + 8, 8);
    auto c = std::dynamic_pointer_cast<editor_test::component>(qv1::gComponents.find(token));
    ASSERT_TRUE(c);
    // A change made inside the plug-in before the command runs, so that the write-back at its end
    // has something to carry.
    c->flag_p->set_value(true, false);

    std::vector<std::string> lines;
    auto previous = platform::set_log_sink([&](const std::string& line) { lines.push_back(line); });
    command_result r = host.do_dialog(inst);
    platform::set_log_sink(previous);

    EXPECT_EQ(r.err, PF_Err_NONE);
    // Exactly these two lines are logged, in this order: first the missing host window, then the
    // window that could not be created.
    EXPECT_EQ(lines, (std::vector<std::string>{"No host window: the GUI window opens without a parent.",
                                               "Cannot create GUI window."}));
    ASSERT_TRUE(editor_test::current().last_view);
    EXPECT_FALSE(editor_test::current().last_view->is_open());
    EXPECT_TRUE(editor_test::current().events.empty());
    // Host index 2 now shows the flag turned on, and the state from byte 16 onward equals the
    // component's current state.
    EXPECT_EQ(inst->params[2].u.bd.value, 1);
    flat = host.handle_bytes(inst->sequence_data);
    EXPECT_EQ(std::vector<std::uint8_t>(flat.begin() + 16, flat.end()), c->get_state());
    EXPECT_EQ(host.handle_locks(inst->sequence_data), 0);

    // Setdown must leave no world, effect reference, checkout or suite still held.
    host.global_setdown();
    EXPECT_EQ(host.live_worlds(), 0u);
    EXPECT_EQ(host.live_effect_refs(), 0u);
    EXPECT_EQ(host.live_checkouts(), 0u);
    EXPECT_EQ(host.unreleased_suites(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever display the suite was started on, this test has none.
    unsetenv("DISPLAY");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
