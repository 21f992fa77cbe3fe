// The simulated host, checked against a tiny effect of our own before it is
// trusted to judge the real plug-in.

#include "aex_host/sim_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace aexsim;

namespace {

// Checks the simulated host against a small dummy effect loaded from DUMMY_EFFECT_PATH. Before
// each test the fixture loads the module, builds a sim_host from its entry point, and runs global
// setup and then params setup. The tests then drive instances through sequence setup, rendering,
// parameter changes and UI updates, and check that handles, streams, effect refs and suites are
// all given back. module is declared before host, so host is destroyed first, while the library
// that holds the entry point is still loaded.
class SimHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // On failure load returns null and fills error; the ASSERT then stops SetUp, and each test
        // body is skipped.
        module = plugin_module::load(DUMMY_EFFECT_PATH, error);
        ASSERT_TRUE(module) << error;
        host = std::make_unique<sim_host>(module->entry(), application::after_effects);
        ASSERT_EQ(host->global_setup().err, PF_Err_NONE);
        ASSERT_EQ(host->params_setup().err, PF_Err_NONE);
    }
    std::unique_ptr<plugin_module> module;
    std::unique_ptr<sim_host> host;
};

} // namespace

TEST(SimHostLoading, FindsTheLibraryInsideABundleAndReportsWhatIsMissing)
{
    namespace fs = std::filesystem;
    // The directory name carries the process id, so concurrent runs of this test do not share a
    // bundle.
    fs::path root = fs::temp_directory_path() / ("aex_bundle_" + std::to_string(::getpid()));
    fs::path bundle = root / "Dummy.plugin";
    fs::create_directories(bundle / "Contents/Linux-x86-64");
    fs::copy_file(DUMMY_EFFECT_PATH, bundle / "Contents/Linux-x86-64/Dummy.so",
                  fs::copy_options::overwrite_existing);
    // A bundle path ending in a slash still resolves to the library under Contents/Linux-x86-64.
    EXPECT_EQ(bundle_library_path(bundle.string() + "/"), (bundle / "Contents/Linux-x86-64/Dummy.so").string());

    std::string error;
    auto module = plugin_module::load(bundle.string(), error);
    ASSERT_TRUE(module) << error;
    EXPECT_NE(module->entry(), nullptr);

    // A bundle path that does not exist reports "no such file". An existing bundle with no library
    // inside reports "cannot load".
    EXPECT_FALSE(plugin_module::load((root / "Missing.plugin").string(), error));
    EXPECT_NE(error.find("no such file"), std::string::npos);
    fs::create_directories(root / "Empty.plugin");
    EXPECT_FALSE(plugin_module::load((root / "Empty.plugin").string(), error));
    EXPECT_NE(error.find("cannot load"), std::string::npos);
    fs::remove_all(root);
}

TEST_F(SimHost, RecordsGlobalSetupAboutAndPublishedParameters)
{
    // These values come from what the dummy effect reported during global setup.
    EXPECT_EQ(host->effect_version(), PF_Version(2, 1, 0, 0, 3));
    EXPECT_EQ(host->out_flags(), PF_OutFlag_I_DO_DIALOG);
    EXPECT_EQ(host->about().message(), "Dummy effect");

    ASSERT_EQ(host->published().size(), 4u);
    EXPECT_EQ(host->published()[0].param_type, PF_Param_LAYER);
    EXPECT_STREQ(host->published()[1].name, "Amount");
    EXPECT_EQ(host->choices(2), "A|B|C");  // the effect's temporary text was copied
    EXPECT_STREQ(host->published()[2].u.pd.u.namesptr, "A|B|C");
    EXPECT_EQ(host->checkbox_label(3), "On");
    EXPECT_EQ(host->declared_param_count(), 4);
    EXPECT_EQ(host->custom_ui_events(), 7);
}

TEST_F(SimHost, SequenceHandlesLiveFromSetupToSetdownAndMoveOnResize)
{
    instance* inst = host->create_instance();
    ASSERT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
    PF_Handle first = inst->sequence_data;
    // The dummy's sequence setup writes 4 bytes. Resetup grows the data to 8, and the host moves
    // it to a new handle while keeping its first byte.
    ASSERT_EQ(host->handle_bytes(first).size(), 4u);
    ASSERT_EQ(host->sequence_resetup(inst).err, PF_Err_NONE);
    EXPECT_NE(inst->sequence_data, first);
    auto bytes = host->handle_bytes(inst->sequence_data);
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], 0x79);  // kept across the move
    EXPECT_EQ(host->live_handles(), 1u);

    // With resizes failing, resetup reports out of memory. Resizes are turned back on so the
    // setdown below can run normally.
    host->fail_handle_resizes(true);
    EXPECT_EQ(host->sequence_resetup(inst).err, PF_Err_OUT_OF_MEMORY);
    host->fail_handle_resizes(false);

    ASSERT_EQ(host->sequence_setdown(inst).err, PF_Err_NONE);
    // Setdown disposes the handle and clears the instance's pointer, so no handle stays live.
    EXPECT_EQ(inst->sequence_data, nullptr);
    EXPECT_EQ(host->live_handles(), 0u);
    EXPECT_EQ(host->unreleased_suites(), 0);
}

TEST_F(SimHost, IteratesEightAndSixteenBitWorldsOnSeveralThreads)
{
    instance* inst = host->create_instance();
    for (int bits : {8, 16}) {
        inst->input = frame::make(7, 33, bits, 12);
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 7; ++x) {
                // PF_Pixel is alpha, red, green, blue. Red rises by 10 per column (by 1000 in
                // 16-bit), and the effect inverts it, for example x=3 gives red 30 and output 225.
                if (bits == 8)
                    inst->input.px8(x, y) = PF_Pixel{255, static_cast<A_u_char>(x * 10), 0, 0};
                else
                    inst->input.px16(x, y) = PF_Pixel16{32768, static_cast<A_u_short>(x * 1000), 0, 0};
            }
        frame out = frame::make(7, 33, bits);
        host->set_iterate_threads(4);
        ASSERT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
        // The host records how many threads the last iterate call actually used.
        EXPECT_EQ(host->last_iterate_thread_count(), 4u);
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 7; ++x) {
                if (bits == 8) {
                    EXPECT_EQ(out.px8(x, y).red, 255 - x * 10);
                    EXPECT_EQ(out.px8(x, y).green, 50);
                    EXPECT_EQ(out.px8(x, y).blue, y);
                } else {
                    EXPECT_EQ(out.px16(x, y).red, 32768 - x * 1000);
                    EXPECT_EQ(out.px16(x, y).blue, y);
                }
            }
    }
    frame out = frame::make(7, 33, 8);
    // The next iterate returns the cancel code, and render_frame passes it on unchanged.
    host->fail_iterate_with(PF_Interrupt_CANCEL);
    EXPECT_EQ(host->render_frame(inst, out).err, PF_Interrupt_CANCEL);
}

TEST_F(SimHost, TakesBackChangedValuesAndRecordsStreamsAndUiFlags)
{
    instance* inst = host->create_instance();
    // Raising Amount makes the effect check the checkbox at index 3 and write it once through the
    // stream suite. Each stream and effect ref it acquired is released afterwards.
    inst->params[1].u.sd.value = 95;
    ASSERT_EQ(host->user_changed_param(inst, 1).err, PF_Err_NONE);
    EXPECT_EQ(inst->params[3].u.bd.value, 1);
    ASSERT_EQ(inst->stream_writes.size(), 1u);
    EXPECT_EQ(inst->stream_writes[0].index, 3);
    EXPECT_EQ(inst->stream_writes[0].value.one_d, 1.0);
    EXPECT_EQ(host->live_streams(), 0u);
    EXPECT_EQ(host->live_effect_refs(), 0u);

    // The UI update hides the choice parameter and records index 2 as the only one updated.
    ASSERT_EQ(host->update_params_ui(inst).err, PF_Err_NONE);
    EXPECT_EQ(inst->params[2].ui_flags & PF_PUI_INVISIBLE, PF_PUI_INVISIBLE);
    EXPECT_EQ(inst->ui_updates, std::vector<PF_ParamIndex>{2});
    EXPECT_EQ(host->unreleased_suites(), 0);
}

TEST_F(SimHost, WithheldSuitesAndAMissingSuitePointerAreRefused)
{
    instance* inst = host->create_instance();
    // Withholding version 2 of the handle suite, or removing suite access entirely, makes sequence
    // setup fail. restore_suites undoes either change.
    host->withhold_suite(kPFHandleSuite, 2);
    EXPECT_EQ(host->sequence_setup(inst).err, PF_Err_BAD_CALLBACK_PARAM);
    host->restore_suites();
    host->set_suite_access(false);
    EXPECT_EQ(host->sequence_setup(inst).err, PF_Err_BAD_CALLBACK_PARAM);
    host->restore_suites();
    EXPECT_EQ(host->sequence_setup(inst).err, PF_Err_NONE);
}
