// The plug-in under a host whose suite calls fail, one at a time: an action
// that needs what the host could not give fails with a status its
// documentation lists (the host's out-of-memory passed on), keeps nothing,
// passes no null handle on, and leaves live instances as they were; an
// instance the host destroys goes, whatever its properties answer.

#include "ofxhost/suite_fault.h"
#include "plugin_session.h"

#include <malloc.h>

#include <cmath>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator replaces malloc's and answers for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace ofxtest;

const std::string tonvane_bundle = TONVANE_BUNDLE;

// Bytes the process has allocated and not freed.
size_t heap_in_use()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

size_t grown_since(size_t before)
{
    const size_t now = heap_in_use();
    return now > before ? now - before : 0;
}

bool same_pixels(const rgba_image& a, const rgba_image& b)
{
    if (a.pixels.size() != b.pixels.size())
        return false;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (!(std::fabs(a.pixels[i] - b.pixels[i]) < 1e-5f))
            return false;
    return true;
}

const float sentinel[4] = {0.125f, 0.25f, 0.375f, 0.5f};

class OfxFailingHost : public ::testing::Test {
protected:
    void SetUp() override { clear_log(); }
    void TearDown() override { clear_suite_fault(); }
};

// Renders a small frame: the effect without an analysis passes it through.
// The status, and whether the output became the frame.
struct render_result {
    OfxStatus status;
    bool rendered;
};

render_result render_frame(host& h, effect& inst)
{
    const rgba_image frame = test_frame(6, 4);
    host_image src = host_image::from_rgba(frame, {});
    host_image dst(src.bounds(), {});
    dst.fill(sentinel);
    attach(inst, src, dst);
    const OfxStatus status = h.render(inst, 0, src.bounds());
    EXPECT_EQ(inst.images_out.load(), 0);
    inst.find_clip("Source")->image = nullptr;
    inst.find_clip("Output")->image = nullptr;
    return {status, same_pixels(dst.to_rgba(), frame)};
}

// ---- load ------------------------------------------------------------------------

const char* const core_suites[] = {kOfxPropertySuite, kOfxParameterSuite, kOfxImageEffectSuite};

TEST_F(OfxFailingHost, ALoadWithoutACoreSuiteFailsAndLiveInstancesGoOn)
{
    for (const char* suite : core_suites) {
        SCOPED_TRACE(suite);
        session s(tonvane_bundle);
        auto inst = s.create();
        {
            scoped_suite_fault fault({"fetchSuite", suite, kOfxStatOK, true});
            clear_log();
            EXPECT_EQ(s.h.load(), kOfxStatErrMissingHostFeature);
            EXPECT_EQ(suite_fault_hits(), 1);
            EXPECT_EQ(log_count("Host suites missing at load."), 1u);
        }
        const render_result r = render_frame(s.h, *inst);
        EXPECT_EQ(r.status, kOfxStatOK);
        EXPECT_TRUE(r.rendered);
        EXPECT_EQ(s.h.describe(), kOfxStatOK);
        EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
        EXPECT_EQ(inst->props.pointer(kOfxPropInstanceData), nullptr);
        // A good load after the failed one serves as before.
        EXPECT_EQ(s.h.load(), kOfxStatOK);
        auto again = s.create();
        EXPECT_EQ(render_frame(s.h, *again).status, kOfxStatOK);
        EXPECT_EQ(s.h.destroy_instance(*again), kOfxStatOK);
    }
}

// The host loads again, short of a core suite each time, while another
// thread renders a live instance: the render never sees the missing suite.
TEST_F(OfxFailingHost, LoadsWithoutACoreSuiteNeverReachARenderOnAnotherThread)
{
    session s(tonvane_bundle);
    auto inst = s.create();
    const rgba_image frame = test_frame(32, 18);
    host_image src = host_image::from_rgba(frame, {});
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    render_thread renderer(s.h, *inst, src.bounds());
    while (renderer.frames() == 0)
        std::this_thread::yield();
    // Loads go on until a good number of frames has been rendered meanwhile.
    const int first_frame = renderer.frames();
    int loads = 0;
    int refused = 0;
    for (; loads < 300 || renderer.frames() < first_frame + 20; ++loads) {
        scoped_suite_fault fault({"fetchSuite", core_suites[loads % 3], kOfxStatOK, true});
        refused += s.h.load() == kOfxStatErrMissingHostFeature ? 1 : 0;
    }
    EXPECT_EQ(renderer.stop(), 0);
    EXPECT_EQ(refused, loads);
    EXPECT_TRUE(same_pixels(dst.to_rgba(), frame));
    EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
}

// ---- instances ---------------------------------------------------------------------

struct create_case {
    const char* name;
    suite_fault fault;
    OfxStatus status;  // what CreateInstance answers: out of memory, or failed
    const char* line;
};

const create_case create_cases[] = {
    {"property set out of memory", {"getPropertySet", "", kOfxStatErrMemory}, kOfxStatErrMemory,
     "Cannot create the instance: its property set failed with 8"},
    {"property set answers default", {"getPropertySet", "", kOfxStatReplyDefault}, kOfxStatFailed,
     "Cannot create the instance: its property set failed with 14"},
    {"property set is null", {"getPropertySet", "", kOfxStatOK, true}, kOfxStatFailed,
     "Cannot create the instance: its property set failed with 9"},
    {"record cannot be stored", {"propSetPointer", kOfxPropInstanceData, kOfxStatErrUnknown}, kOfxStatFailed,
     "Cannot attach the instance record: 3"},
    // The host kept the address all the same: the plug-in must not know it.
    {"record stored but refused", {"propSetPointer", kOfxPropInstanceData, kOfxStatErrValue, false, true},
     kOfxStatFailed, "Cannot attach the instance record: 11"},
};

TEST_F(OfxFailingHost, CreateInstanceThatCannotAttachItsRecordFailsAndKeepsNothing)
{
    session s(tonvane_bundle);
    {
        clear_log();
        EXPECT_EQ(s.h.call(kOfxActionCreateInstance, nullptr, nullptr, nullptr), kOfxStatFailed);
        EXPECT_EQ(log_count("Cannot create the instance: its property set failed with 9"), 1u);
    }
    for (const create_case& c : create_cases) {
        SCOPED_TRACE(c.name);
        auto inst = s.h.make_instance();
        const int null_handles = null_handle_calls();
        {
            scoped_suite_fault fault(c.fault);
            clear_log();
            EXPECT_EQ(s.h.create_instance(*inst), c.status);
            EXPECT_GE(suite_fault_hits(), 1);
            EXPECT_EQ(log_count(c.line), 1u);
        }
        EXPECT_EQ(null_handle_calls(), null_handles);
        // Whatever address the host holds now, it reaches no instance.
        clear_log();
        const render_result r = render_frame(s.h, *inst);
        EXPECT_EQ(r.status, kOfxStatFailed);
        EXPECT_FALSE(r.rendered);
        EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
        // Once the host works again the same instance can be created.
        EXPECT_EQ(s.h.create_instance(*inst), kOfxStatOK);
        EXPECT_TRUE(render_frame(s.h, *inst).rendered);
        EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
    }
}

// Each failed creation used to keep a whole component registered; now the
// heap stays where it was, however many times the host fails.
TEST_F(OfxFailingHost, FailedCreationsLeaveNoMemoryBehind)
{
    session s(tonvane_bundle);
    // What one component costs, to know what a leak would look like.
    const size_t before_one = heap_in_use();
    auto probe = s.create();
    const size_t component = grown_since(before_one);
    ASSERT_GT(component, 100000u);
    ASSERT_EQ(s.h.destroy_instance(*probe), kOfxStatOK);

    auto live = s.create();
    constexpr int attempts = 30;
    for (const create_case& c : create_cases) {
        SCOPED_TRACE(c.name);
        auto inst = s.h.make_instance();
        scoped_suite_fault fault(c.fault);
        // The first attempt may leave caches that every later one reuses.
        s.h.create_instance(*inst);
        clear_log();
        const size_t before = heap_in_use();
        for (int i = 0; i < attempts; ++i)
            s.h.create_instance(*inst);
        const size_t grown = grown_since(before);
        EXPECT_LT(grown, component) << grown << " bytes after " << attempts << " failed creations";
        EXPECT_EQ(log_count(c.line), static_cast<size_t>(attempts));
    }
    EXPECT_TRUE(render_frame(s.h, *live).rendered);
    EXPECT_EQ(s.h.destroy_instance(*live), kOfxStatOK);
    EXPECT_EQ(render_frame(s.h, *live).status, kOfxStatFailed);
}

// The instance is known by its handle: a host whose property calls fail
// still destroys it whole (the standard has the host go on destroying
// regardless), and a press of "Open GUI" still reaches it.
TEST_F(OfxFailingHost, InstancesAreFoundWithoutTheirProperties)
{
    struct lookup_case {
        const char* name;
        suite_fault fault;
    };
    const lookup_case cases[] = {
        {"property set out of memory", {"getPropertySet", "", kOfxStatErrMemory}},
        {"property set answers default", {"getPropertySet", "", kOfxStatReplyDefault}},
        {"property set is null", {"getPropertySet", "", kOfxStatOK, true}},
        {"record cannot be read", {"propGetPointer", kOfxPropInstanceData, kOfxStatErrUnknown}},
        {"record cannot be cleared", {"propSetPointer", kOfxPropInstanceData, kOfxStatErrUnknown}},
    };
    session s(tonvane_bundle);
    for (const lookup_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inst = s.create();
        void* record = inst->props.pointer(kOfxPropInstanceData);
        ASSERT_NE(record, nullptr);
        const int null_handles = null_handle_calls();
        clear_log();
        {
            scoped_suite_fault fault(c.fault);
            EXPECT_EQ(s.h.instance_changed(*inst, "Open GUI"), kOfxStatOK);
            EXPECT_EQ(log_count("Open GUI requested!"), 1u);
            EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
        }
        EXPECT_EQ(null_handle_calls(), null_handles);
        EXPECT_EQ(inst->props.pointer(kOfxPropInstanceData), record);  // not to be cleared, so left
        // Gone whatever the host holds: the address is never read again.
        EXPECT_EQ(render_frame(s.h, *inst).status, kOfxStatFailed);
        EXPECT_EQ(log_count("Component not found! Token was 0"), 1u);
        EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
        // The handle can be created again.
        EXPECT_EQ(s.h.create_instance(*inst), kOfxStatOK);
        EXPECT_TRUE(render_frame(s.h, *inst).rendered);
        EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
    }
    clear_log();
    EXPECT_EQ(s.h.call(kOfxActionDestroyInstance, nullptr, nullptr, nullptr), kOfxStatFailed);
    EXPECT_EQ(log_count("Cannot find the instance to destroy: 9"), 1u);
}

// Each cycle that ends or replaces an instance gives its memory back: the
// heap stays where it was however often the host repeats it.
TEST_F(OfxFailingHost, InstancesGiveTheirMemoryBackOverManyCycles)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory";
#else
    struct cycle_case {
        const char* name;
        void (*cycle)(session& s, effect& original);
    };
    const cycle_case cases[] = {
        {"destroyed while the property set is out of memory",
         [](session& s, effect&) {
             auto inst = s.create();
             scoped_suite_fault fault({"getPropertySet", "", kOfxStatErrMemory});
             EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
         }},
        {"created again on its handle", [](session& s, effect& original) { EXPECT_EQ(s.recreate(original), kOfxStatOK); }},
        {"duplicate with the original's settings pasted, destroyed",
         [](session& s, effect& original) {
             auto duplicate = s.create();
             host::paste_instance(original, *duplicate);
             EXPECT_EQ(s.h.destroy_instance(*duplicate), kOfxStatOK);
         }},
    };
    constexpr int cycles = 40;
    session s(tonvane_bundle);
    // What one component costs, to know what a leak would look like.
    const size_t before_one = heap_in_use();
    auto original = s.create();
    const size_t component = grown_since(before_one);
    ASSERT_GT(component, 100000u);
    for (const cycle_case& c : cases) {
        SCOPED_TRACE(c.name);
        c.cycle(s, *original);  // caches the first cycle fills stay for every later one
        const size_t before = heap_in_use();
        for (int i = 0; i < cycles; ++i)
            c.cycle(s, *original);
        const size_t grown = grown_since(before);
        EXPECT_LT(grown, component) << grown << " bytes after " << cycles << " cycles";
        EXPECT_TRUE(render_frame(s.h, *original).rendered);
    }
    EXPECT_EQ(s.h.destroy_instance(*original), kOfxStatOK);
#endif
}

// ---- render ------------------------------------------------------------------------

// Render answers only what its documentation lists: a host that ran out of
// memory hears so (it may purge and render again), any other refusal is a
// failed render, and an aborting host gets no failure at all for its images.
TEST_F(OfxFailingHost, RenderFailsWhenWhatItNeedsCannotBeRead)
{
    struct read_case {
        const char* name;
        suite_fault fault;
        OfxStatus status;      // the host not aborting
        OfxStatus aborting;    // the host stopping the render
        const char* line;      // null: none to look for
    };
    const read_case cases[] = {
        {"image bounds", {"propGetIntN", kOfxImagePropBounds, kOfxStatErrUnknown}, kOfxStatFailed, kOfxStatOK,
         "Cannot read image property OfxImagePropBounds: 3"},
        {"image bounds out of memory", {"propGetIntN", kOfxImagePropBounds, kOfxStatErrMemory}, kOfxStatErrMemory,
         kOfxStatOK, "Cannot read image property OfxImagePropBounds: 8"},
        {"image data", {"propGetPointer", kOfxImagePropData, kOfxStatErrBadIndex}, kOfxStatFailed, kOfxStatOK,
         "Cannot read image property OfxImagePropData: 10"},
        {"image data answers default", {"propGetPointer", kOfxImagePropData, kOfxStatReplyDefault}, kOfxStatFailed,
         kOfxStatOK, "Cannot read image property OfxImagePropData: 14"},
        {"image depth", {"propGetString", kOfxImageEffectPropPixelDepth, kOfxStatErrUnknown}, kOfxStatFailed,
         kOfxStatOK, "Unsupported image depth."},
        {"image depth out of memory", {"propGetString", kOfxImageEffectPropPixelDepth, kOfxStatErrMemory},
         kOfxStatErrMemory, kOfxStatOK, "Cannot read image property OfxImageEffectPropPixelDepth: 8"},
        {"image components out of memory", {"propGetString", kOfxImageEffectPropComponents, kOfxStatErrMemory},
         kOfxStatErrMemory, kOfxStatOK, "Cannot read image property OfxImageEffectPropComponents: 8"},
        {"image row bytes out of memory", {"propGetInt", kOfxImagePropRowBytes, kOfxStatErrMemory},
         kOfxStatErrMemory, kOfxStatOK, "Cannot read image property OfxImagePropRowBytes: 8"},
        {"output image out of memory", {"clipGetImage", kOfxImageEffectOutputClipName, kOfxStatErrMemory},
         kOfxStatErrMemory, kOfxStatOK, nullptr},
        {"source image out of memory", {"clipGetImage", kOfxImageEffectSimpleSourceClipName, kOfxStatErrMemory},
         kOfxStatErrMemory, kOfxStatOK, nullptr},
        {"source image unknown", {"clipGetImage", kOfxImageEffectSimpleSourceClipName, kOfxStatErrUnknown},
         kOfxStatFailed, kOfxStatOK, nullptr},
        {"source image is null", {"clipGetImage", kOfxImageEffectSimpleSourceClipName, kOfxStatOK, true},
         kOfxStatFailed, kOfxStatOK, nullptr},
        {"source clip out of memory", {"clipGetHandle", kOfxImageEffectSimpleSourceClipName, kOfxStatErrMemory},
         kOfxStatErrMemory, kOfxStatOK, nullptr},
        {"source clip is null", {"clipGetHandle", kOfxImageEffectSimpleSourceClipName, kOfxStatOK, true},
         kOfxStatFailed, kOfxStatOK, nullptr},
        {"render time", {"propGetDouble", kOfxPropTime, kOfxStatErrValue}, kOfxStatFailed, kOfxStatFailed,
         "Cannot read the render arguments: 11"},
        {"render time answers default", {"propGetDouble", kOfxPropTime, kOfxStatReplyDefault}, kOfxStatFailed,
         kOfxStatFailed, "Cannot read the render arguments: 14"},
        {"render window", {"propGetIntN", kOfxImageEffectPropRenderWindow, kOfxStatErrUnknown}, kOfxStatFailed,
         kOfxStatFailed, "Cannot read the render arguments: 3"},
        {"render window out of memory", {"propGetIntN", kOfxImageEffectPropRenderWindow, kOfxStatErrMemory},
         kOfxStatErrMemory, kOfxStatErrMemory, "Cannot read the render arguments: 8"},
    };
    session s(tonvane_bundle);
    auto inst = s.create();
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int abort : {0, 1}) {
            inst->abort_answer = abort;
            clear_log();
            const int null_handles = null_handle_calls();
            render_result r{};
            {
                scoped_suite_fault fault(c.fault);
                r = render_frame(s.h, *inst);
                EXPECT_GE(suite_fault_hits(), 1);
            }
            EXPECT_EQ(null_handle_calls(), null_handles);
            EXPECT_EQ(r.status, abort ? c.aborting : c.status);
            EXPECT_FALSE(r.rendered);
            if (c.line) {
                EXPECT_EQ(log_count(c.line), 1u);
            }
            EXPECT_EQ(log_count("Notify event_render_setup"), 0u);
        }
    }
    inst->abort_answer = 0;
    // The instance is found by its handle: the host's trouble with its
    // property set is no concern of the render's.
    {
        scoped_suite_fault fault({"getPropertySet", "", kOfxStatErrMemory});
        EXPECT_TRUE(render_frame(s.h, *inst).rendered);
    }
    // Without arguments at all: refused before the host is asked about them.
    const int null_handles = null_handle_calls();
    EXPECT_EQ(s.h.call(kOfxImageEffectActionRender, inst->handle(), nullptr, nullptr), kOfxStatFailed);
    EXPECT_EQ(s.h.call(kOfxActionInstanceChanged, inst->handle(), nullptr, nullptr), kOfxStatFailed);
    EXPECT_EQ(null_handle_calls(), null_handles);
    EXPECT_TRUE(render_frame(s.h, *inst).rendered);
    EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
}

// ---- description -------------------------------------------------------------------

TEST_F(OfxFailingHost, DescribeActionsFailWithADocumentedStatusAndPassNoNullHandleOn)
{
    struct describe_case {
        const char* name;
        bool in_context;
        suite_fault fault;
        OfxStatus status;
    };
    const describe_case cases[] = {
        {"descriptor property set out of memory", false, {"getPropertySet", "", kOfxStatErrMemory},
         kOfxStatErrMemory},
        {"descriptor property set answers default", false, {"getPropertySet", "", kOfxStatReplyDefault},
         kOfxStatFailed},
        {"descriptor property set is null", false, {"getPropertySet", "", kOfxStatOK, true}, kOfxStatFailed},
        {"parameter set fails", true, {"getParamSet", "", kOfxStatErrUnknown}, kOfxStatFailed},
        {"parameter set is null", true, {"getParamSet", "", kOfxStatOK, true}, kOfxStatFailed},
        {"output clip refused", true, {"clipDefine", kOfxImageEffectOutputClipName, kOfxStatErrUnsupported},
         kOfxStatFailed},
        {"source clip out of memory", true, {"clipDefine", kOfxImageEffectSimpleSourceClipName, kOfxStatErrMemory},
         kOfxStatErrMemory},
        {"source clip without properties", true,
         {"clipDefine", kOfxImageEffectSimpleSourceClipName, kOfxStatOK, true}, kOfxStatFailed},
    };
    for (const describe_case& c : cases) {
        SCOPED_TRACE(c.name);
        host h;
        std::string error;
        ASSERT_TRUE(h.open(tonvane_bundle, error)) << error;
        ASSERT_EQ(h.load(), kOfxStatOK);
        if (c.in_context) {
            ASSERT_EQ(h.describe(), kOfxStatOK);
        }
        const int null_handles = null_handle_calls();
        {
            scoped_suite_fault fault(c.fault);
            EXPECT_EQ(c.in_context ? h.describe_in_context() : h.describe(), c.status);
            EXPECT_EQ(suite_fault_hits(), 1);
        }
        EXPECT_EQ(null_handle_calls(), null_handles);
        // The host that works again describes the effect whole.
        host again;
        ASSERT_TRUE(again.open(tonvane_bundle, error)) << error;
        ASSERT_EQ(again.load(), kOfxStatOK);
        ASSERT_EQ(again.describe(), kOfxStatOK);
        ASSERT_EQ(again.describe_in_context(), kOfxStatOK);
        EXPECT_EQ(again.descriptor().params.size(), 11u);
        EXPECT_EQ(again.descriptor().clips.size(), 2u);
    }
    host h;
    std::string error;
    ASSERT_TRUE(h.open(tonvane_bundle, error)) << error;
    ASSERT_EQ(h.load(), kOfxStatOK);
    const int null_handles = null_handle_calls();
    EXPECT_EQ(h.call(kOfxActionDescribe, nullptr, nullptr, nullptr), kOfxStatFailed);
    EXPECT_EQ(h.call(kOfxImageEffectActionDescribeInContext, nullptr, nullptr, nullptr), kOfxStatFailed);
    EXPECT_EQ(null_handle_calls(), null_handles);
}

} // namespace
