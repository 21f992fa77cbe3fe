// Frames rendered through the built plug-in in 8 and 16 bits, compared with
// the effect component run directly; renders on several threads while the
// main thread restores state and sets up new instances.

#include "aex_test_support.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

using namespace aexsim;
using namespace aextest;

namespace {

class Rendering : public plugin_test {
protected:
    void SetUp() override { start(application::after_effects); }

    instance* analysed_instance(reference_effect& ref, std::uint64_t token, int bits)
    {
        command_result r;
        instance* inst = host->open(make_flat(sequence_magic, token, ref.state()), &r);
        EXPECT_EQ(r.err, PF_Err_NONE);
        store_host_values(*ref.component, *inst);
        inst->input = test_frame(37, 23, bits, static_cast<int>(token));
        return inst;
    }

    static frame expected(reference_effect& ref, const frame& in)
    {
        ref.frame_setup();
        frame out = frame::make(in.width, in.height, in.bits);
        ref.render(in, out);
        return out;
    }
};

} // namespace

TEST_F(Rendering, EightAndSixteenBitFramesMatchTheEngine)
{
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        reference_effect ref;
        ref.analyse(bits, 0.8f, 140.0f);
        instance* inst = analysed_instance(ref, 1000 + bits, bits);
        frame out = frame::make(37, 23, bits, 24);  // padded rows
        host->set_iterate_threads(4);
        ASSERT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
        EXPECT_EQ(host->last_iterate_thread_count(), 4u);
        frame want = expected(ref, inst->input);
        for (int y = 0; y < out.height; ++y)
            ASSERT_EQ(0, std::memcmp(out.row(y), want.row(y), static_cast<std::size_t>(want.rowbytes)))
                << "row " << y;
        EXPECT_NE(out.bytes, frame(inst->input).bytes);
    }
}

TEST_F(Rendering, EachFrameTakesTheHostsCurrentValues)
{
    reference_effect ref;
    ref.analyse(3);
    instance* inst = analysed_instance(ref, 7, 8);
    frame out = frame::make(37, 23, 8);
    // The host animates Gamma: frame set-up pushes it without a user change.
    for (double gamma : {0.5, 2.0, 3.5}) {
        inst->params[host_index("Gamma")].u.fs_d.value = gamma;
        ASSERT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
        std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(ref.component->get_parameter(std::string("Gamma")))
            ->set_value(static_cast<float>(gamma), true);
        EXPECT_EQ(out.bytes, expected(ref, inst->input).bytes) << gamma;
    }
    // "Global Bypass" in the host makes the table the identity.
    inst->params[host_index("Global Bypass")].u.bd.value = 1;
    ASSERT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
    reference_effect fresh;
    EXPECT_EQ(out.bytes, expected(fresh, inst->input).bytes);
}

namespace {

// A frame holding every level in every channel: 8 bits 0..255, 16 bits the
// host's 0..32768.
frame every_level(int bits)
{
    const int levels = bits == 8 ? 256 : 32769;
    frame f = frame::make(256, (levels + 255) / 256, bits);
    for (int i = 0; i < f.width * f.height; ++i) {
        const unsigned v[4] = {static_cast<unsigned>(i % levels), static_cast<unsigned>((i * 7 + 3) % levels),
                               static_cast<unsigned>(levels - 1 - i % levels),
                               static_cast<unsigned>((i * 101 + 17) % levels)};
        if (bits == 8)
            f.px8(i % 256, i / 256) = PF_Pixel8{static_cast<A_u_char>(v[0]), static_cast<A_u_char>(v[1]),
                                                static_cast<A_u_char>(v[2]), static_cast<A_u_char>(v[3])};
        else
            f.px16(i % 256, i / 256) = PF_Pixel16{static_cast<A_u_short>(v[0]), static_cast<A_u_short>(v[1]),
                                                  static_cast<A_u_short>(v[2]), static_cast<A_u_short>(v[3])};
    }
    return f;
}

struct identity_case {
    const char* name;
    int bits;
    bool analysed;  // with an analysis in use, but "Global Bypass" on
};

} // namespace

// Before an analysis, and with "Global Bypass" on, the table is the identity
// and frames pass unchanged: every 8-bit level comes back, and every 16-bit
// value but one. The host's white, 32768, enters red, green and blue as
// 32768/32767, which the table reads as 1, so it leaves as 32767; alpha does
// not pass through the table and keeps it.
TEST_F(Rendering, IdentityRendersGiveEveryLevelBack)
{
    const identity_case cases[] = {{"not analysed", 8, false}, {"not analysed", 16, false},
                                   {"bypass", 8, true},        {"bypass", 16, true}};
    std::uint64_t token = 2000;
    for (const identity_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.bits) + " bits");
        reference_effect ref;
        if (c.analysed)
            ref.analyse(c.bits);
        instance* inst = analysed_instance(ref, ++token, c.bits);
        if (c.analysed)
            inst->params[host_index("Global Bypass")].u.bd.value = 1;
        inst->input = every_level(c.bits);
        frame out = frame::make(inst->input.width, inst->input.height, c.bits);
        ASSERT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                if (c.bits == 8) {
                    const PF_Pixel8 a = inst->input.px8(x, y), b = out.px8(x, y);
                    ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << x << " " << y;
                    continue;
                }
                PF_Pixel16 want = inst->input.px16(x, y);
                for (A_u_short* v : {&want.red, &want.green, &want.blue})
                    if (*v == 32768)
                        *v = 32767;
                const PF_Pixel16 b = out.px16(x, y);
                ASSERT_EQ(0, std::memcmp(&want, &b, sizeof b))
                    << x << " " << y << ": " << b.alpha << " " << b.red << " " << b.green << " " << b.blue;
            }
    }
}

TEST_F(Rendering, UnknownInstancesAndFailedIterationsAreReported)
{
    reference_effect ref;
    ref.analyse(2);
    instance* inst = analysed_instance(ref, 9, 8);
    frame out = frame::make(37, 23, 8);
    std::fill(out.bytes.begin(), out.bytes.end(), 0x5a);
    instance* stranger = host->create_instance();
    stranger->input = inst->input;
    stranger->sequence_data = host->new_handle_with(make_flat(sequence_magic, 31337, ref.state()));
    EXPECT_EQ(host->frame_setup(stranger).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host->render(stranger, out).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host->frame_setdown(stranger).err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(std::count(out.bytes.begin(), out.bytes.end(), 0x5a), static_cast<long>(out.bytes.size()));

    host->fail_iterate_with(PF_Interrupt_CANCEL);
    EXPECT_EQ(host->render_frame(inst, out).err, PF_Interrupt_CANCEL);
    host->fail_iterate_with(PF_Err_NONE);
    EXPECT_EQ(host->render_frame(inst, out).err, PF_Err_NONE);
    EXPECT_EQ(host->live_handles(), 2u);
    EXPECT_EQ(host->unreleased_suites(), 0);
}

TEST_F(Rendering, RendersOnSeveralThreadsNeverSeeAHalfRestoredState)
{
    // Two analyses of different frames with the same slider values.
    reference_effect first, second;
    first.analyse(11, 1.3f, 110.0f);
    second.analyse(12, 1.3f, 110.0f);

    constexpr int renderers = 4;
    std::vector<instance*> instances;
    for (int t = 0; t < renderers; ++t)
        instances.push_back(analysed_instance(first, 500 + t, t % 2 ? 16 : 8));
    std::vector<frame> want_first, want_second;
    for (instance* inst : instances) {
        want_first.push_back(expected(first, inst->input));
        want_second.push_back(expected(second, inst->input));
    }
    ASSERT_NE(want_first[0].bytes, want_second[0].bytes);
    // The renderers' own records with either state: restoring them changes
    // the state of the components being rendered.
    std::vector<std::vector<std::uint8_t>> first_records, second_records;
    for (int t = 0; t < renderers; ++t) {
        first_records.push_back(make_flat(sequence_magic, 500 + t, first.state()));
        second_records.push_back(make_flat(sequence_magic, 500 + t, second.state()));
    }

    host->set_iterate_threads(2);
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0}, wrong{0}, errors{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < renderers; ++t)
        threads.emplace_back([&, t] {
            frame out = frame::make(37, 23, instances[t]->input.bits);
            while (!stop) {
                if (host->render_frame(instances[t], out).err)
                    ++errors;
                else if (out.bytes != want_first[t].bytes && out.bytes != want_second[t].bytes)
                    ++wrong;
                ++frames;
            }
        });

    // Meanwhile the main thread restores the renderers' own data with other
    // states (undo) and adds instances.
    for (int round = 0; round < 60; ++round) {
        for (int t = 0; t < renderers; ++t)
            EXPECT_EQ(host->revert(instances[t], round % 2 ? first_records[t] : second_records[t]).err, PF_Err_NONE);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(host->sequence_setup(host->create_instance()).err, PF_Err_NONE);
    }
    while (frames < 50)
        std::this_thread::yield();
    stop = true;
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(wrong.load(), 0);

    // The last restore (round 59: the first state) is what renders now.
    for (int t = 0; t < renderers; ++t) {
        frame out = frame::make(37, 23, instances[t]->input.bits);
        ASSERT_EQ(host->render_frame(instances[t], out).err, PF_Err_NONE);
        EXPECT_EQ(out.bytes, want_first[t].bytes) << t;
    }
}

TEST_F(Rendering, EachRenderDrawsWithItsOwnFramesValues)
{
    // One analysis; Gamma keyframed from 0.5 to 3.5.
    reference_effect low, high;
    low.analyse(21, 0.5f);
    high.analyse(21, 3.5f);
    instance* inst = analysed_instance(low, 0x5eed, 8);
    std::vector<PF_ParamDef> at_low = inst->params;
    store_host_values(*high.component, *inst);
    std::vector<PF_ParamDef> at_high = inst->params;
    const frame want_low = expected(low, inst->input);
    const frame want_high = expected(high, inst->input);
    ASSERT_NE(want_low.bytes, want_high.bytes);

    // Frame B is set up between frame A's set-up and A's render.
    frame out = frame::make(37, 23, 8);
    ASSERT_EQ(host->frame_setup_at(inst, at_low).err, PF_Err_NONE);
    ASSERT_EQ(host->frame_setup_at(inst, at_high).err, PF_Err_NONE);
    ASSERT_EQ(host->render_at(inst, out, at_low).err, PF_Err_NONE);
    EXPECT_EQ(out.bytes, want_low.bytes);
    ASSERT_EQ(host->render_at(inst, out, at_high).err, PF_Err_NONE);
    EXPECT_EQ(out.bytes, want_high.bytes);
    EXPECT_EQ(host->frame_setdown(inst).err, PF_Err_NONE);
    EXPECT_EQ(host->frame_setdown(inst).err, PF_Err_NONE);

    // Frames of both times on several threads, commands interleaved freely.
    host->set_iterate_threads(2);
    std::atomic<int> wrong{0}, errors{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            frame mine = frame::make(37, 23, 8);
            for (int i = 0; i < 40; ++i) {
                const bool is_low = (i + t) % 2 == 0;
                const std::vector<PF_ParamDef>& values = is_low ? at_low : at_high;
                if (host->frame_setup_at(inst, values).err || host->render_at(inst, mine, values).err ||
                    host->frame_setdown(inst).err)
                    ++errors;
                else if (mine.bytes != (is_low ? want_low : want_high).bytes)
                    ++wrong;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}
