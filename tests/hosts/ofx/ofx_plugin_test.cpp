// The adapter end to end: the built bundles loaded by the test host. Behaviour
// that does not depend on the effect runs on both the real plug-in and the
// stand-in effect; the stand-in adds switchable failures.

#include "plugin_session.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <thread>

namespace {

using namespace ofxtest;

// Runs the built OpenFX bundles end to end through the test host, each test once per bundle:
// bundles() lists the real effect's bundle and the standin bundle, and bundle_name turns each path
// into a readable test name. Every test starts from an empty log, so log_count sees only lines
// written during that test. The tests cover the exported entry points and symbols, the status each
// action of the dispatch table answers, which host suites loading requires, the effect and
// parameter description, and rendering when the host refuses the custom state parameter.
const std::string standin_bundle = STANDIN_BUNDLE;
const std::string tonvane_bundle = TONVANE_BUNDLE;

std::vector<std::string> bundles() { return {tonvane_bundle, standin_bundle}; }

// Compares against tonvane_bundle only; every other path is named Standin.
std::string bundle_name(const ::testing::TestParamInfo<std::string>& info)
{
    return info.param == tonvane_bundle ? "Tonvaneofx" : "Standin";
}

class OfxPluginTest : public ::testing::TestWithParam<std::string> {
protected:
    // Clearing the log before each test keeps log_count from counting lines of an earlier test.
    void SetUp() override { clear_log(); }
};

// ---- entry points and dispatch ---------------------------------------------------

TEST_P(OfxPluginTest, RecordAndEntryPoints)
{
    host h;
    std::string error;
    ASSERT_TRUE(h.open(GetParam(), error)) << error;
    // The two standard OpenFX entry points, looked up by name in the opened binary; both must
    // exist before anything below is called.
    const auto get = reinterpret_cast<OfxGetPluginFn>(h.symbol("OfxGetPlugin"));
    const auto count = reinterpret_cast<OfxGetNumberOfPluginsFn>(h.symbol("OfxGetNumberOfPlugins"));
    ASSERT_TRUE(get && count);
    EXPECT_NE(h.symbol("GetHostMainWindowHandle"), nullptr);
    EXPECT_NE(h.symbol("create_ccomponent"), nullptr);
    // OfxSetHost is not exported; the host reaches the plug-in only through the plug-in record and
    // its actions.
    EXPECT_EQ(h.symbol("OfxSetHost"), nullptr);
    EXPECT_EQ(count(), 1);
    // Cleared after OfxGetNumberOfPlugins so the count below holds only what the OfxGetPlugin
    // calls log.
    clear_log();
    // Index 1 is past the one plug-in and answers null.
    EXPECT_EQ(get(1), nullptr);
    OfxPlugin* first = get(0);
    ASSERT_NE(first, nullptr);
    // Asking again returns the same record, not a new one.
    EXPECT_EQ(get(0), first);
    EXPECT_STREQ(first->pluginApi, "OfxImageEffectPluginAPI");
    EXPECT_EQ(first->apiVersion, 1);
    EXPECT_EQ(first->pluginVersionMajor, 1u);
    EXPECT_EQ(first->pluginVersionMinor, 2u);
    const std::string id = first->pluginIdentifier;
    EXPECT_EQ(id, GetParam() == tonvane_bundle ? "com.quorvel.Tonvaneofx" : "com.quorvel.OfxStandin");
    // Three calls to OfxGetPlugin, including the out-of-range one, give three register lines: each
    // call logs.
    EXPECT_EQ(log_count("Register plugin: " + id), 3u);
    EXPECT_EQ(log_count("Wrapper version is 4"), 0u);  // made once, when the host opened it
}

// The binary's dynamic symbol table holds the entry points and the factory,
// nothing else: no framework symbol can clash with a host's or another plug-in's.
TEST_P(OfxPluginTest, ExportsOnlyItsEntryPoints)
{
    // The binary lies inside the bundle under the bundle's name without ".bundle"; for
    // ".../X.bundle", base is "X.bundle" and the binary is ".../X.bundle/Contents/Linux-x86-64/X".
    const std::string base = GetParam().substr(GetParam().find_last_of('/') + 1);
    const std::string binary =
        GetParam() + "/Contents/Linux-x86-64/" + base.substr(0, base.size() - std::string(".bundle").size());
    // nm -D --defined-only lists only symbols the binary itself defines in its dynamic table;
    // errors go to /dev/null so a missing tool shows as empty output.
    FILE* pipe = ::popen(("nm -D --defined-only '" + binary + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        // Strips the line end, then keeps the last space-separated field, which is the symbol name
        // after nm's address and type columns.
        text.erase(text.find_last_not_of("\r\n") + 1);
        symbols.insert(text.substr(text.find_last_of(' ') + 1));
    }
    // Skipped only when nm failed and printed nothing; a failing nm that still printed symbols is
    // compared as usual.
    if (::pclose(pipe) != 0 && symbols.empty())
        GTEST_SKIP() << "nm is not available";
    EXPECT_EQ(symbols, (std::set<std::string>{"OfxGetNumberOfPlugins", "OfxGetPlugin", "GetHostMainWindowHandle",
                                              "create_ccomponent"}));
}

// Sends each action once through the plug-in's main entry and checks its status and that the
// plug-in logs receiving it exactly once.
TEST_P(OfxPluginTest, EveryActionOfTheTableAnswersItsStatus)
{
    session s(GetParam());
    auto inst = s.create();
    host_image src = host_image::from_rgba(test_frame(4, 3), {});
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    property_set changed;
    changed.set_string(kOfxPropName, "Gamma");
    property_set render_args;
    render_args.set_real(kOfxPropTime, 0);
    render_args.set_ints(kOfxImageEffectPropRenderWindow, {0, 0, 4, 3});
    property_set context;
    context.set_string(kOfxImageEffectPropContext, kOfxImageEffectContextFilter);
    struct action_case {
        const char* action;
        const void* handle;
        property_set* in;
        OfxStatus status;
    };
    // Order matters: describe and describe-in-context run before render; Unload in the middle
    // still leaves later actions answered; the instance is destroyed, created again on the same
    // handle and destroyed again, so create after destroy must work.
    const action_case cases[] = {
        {kOfxActionLoad, nullptr, nullptr, kOfxStatOK},
        {kOfxActionDescribe, s.h.descriptor().handle(), nullptr, kOfxStatOK},
        {kOfxImageEffectActionDescribeInContext, s.h.descriptor().handle(), &context, kOfxStatOK},
        {kOfxImageEffectActionRender, inst->handle(), &render_args, kOfxStatOK},
        {kOfxActionInstanceChanged, inst->handle(), &changed, kOfxStatOK},
        {kOfxActionUnload, nullptr, nullptr, kOfxStatReplyDefault},
        {kOfxActionPurgeCaches, inst->handle(), nullptr, kOfxStatReplyDefault},
        {kOfxImageEffectActionGetClipPreferences, inst->handle(), nullptr, kOfxStatReplyDefault},
        {kOfxImageEffectActionIsIdentity, inst->handle(), nullptr, kOfxStatReplyDefault},
        {"NoSuchAction", inst->handle(), nullptr, kOfxStatReplyDefault},
        {kOfxActionDestroyInstance, inst->handle(), nullptr, kOfxStatOK},
        {kOfxActionCreateInstance, inst->handle(), nullptr, kOfxStatOK},
        {kOfxActionDestroyInstance, inst->handle(), nullptr, kOfxStatOK},
    };
    for (const action_case& c : cases) {
        SCOPED_TRACE(c.action);
        clear_log();
        EXPECT_EQ(s.h.call(c.action, c.handle, c.in, nullptr), c.status);
        // Each action, handled or not, logs its receipt exactly once, including the unknown
        // "NoSuchAction".
        EXPECT_EQ(log_count(std::string("OFX action received: ") + c.action), 1u);
    }
    // No image fetched from the host during the render is left held afterwards.
    EXPECT_EQ(inst->images_out.load(), 0);
}

// Loads with one host suite missing at a time; only the parameter, property and image effect
// suites are required, the others may be absent.
TEST_P(OfxPluginTest, LoadNeedsOnlyTheThreeCoreSuites)
{
    struct suite_case {
        const char* missing;
        OfxStatus load;
    };
    for (const suite_case& c : {suite_case{kOfxMessageSuite, kOfxStatOK}, suite_case{kOfxMultiThreadSuite, kOfxStatOK},
                                suite_case{kOfxMemorySuite, kOfxStatOK}, suite_case{kOfxInteractSuite, kOfxStatOK},
                                suite_case{kOfxParameterSuite, kOfxStatErrMissingHostFeature},
                                suite_case{kOfxPropertySuite, kOfxStatErrMissingHostFeature},
                                suite_case{kOfxImageEffectSuite, kOfxStatErrMissingHostFeature}}) {
        SCOPED_TRACE(c.missing);
        host_options o;
        o.missing_suites = {c.missing};
        host h(o);
        // A plug-in of its own, so that this is the first load it sees.
        const bundle_copy fresh(GetParam());
        std::string error;
        ASSERT_TRUE(h.open(fresh.path(), error)) << error;
        ASSERT_EQ(h.load(), c.load);
        if (c.load != kOfxStatOK) {
            // A host that goes on regardless is refused, not crashed.
            clear_log();
            // After a failed load, describing is refused with the same status and one log line
            // instead of running without the suites.
            EXPECT_EQ(h.describe(), kOfxStatErrMissingHostFeature);
            EXPECT_EQ(log_count("Host suites missing for OfxActionDescribe"), 1u);
            continue;
        }
        ASSERT_EQ(h.describe(), kOfxStatOK);
        ASSERT_EQ(h.describe_in_context(), kOfxStatOK);
        auto inst = h.make_instance();
        ASSERT_EQ(h.create_instance(*inst), kOfxStatOK);
        host_image src = host_image::from_rgba(test_frame(3, 3), {});
        host_image dst(src.bounds(), {});
        attach(*inst, src, dst);
        // With an optional suite missing the whole path up to a render and destroy still succeeds.
        EXPECT_EQ(h.render(*inst, 0, src.bounds()), kOfxStatOK);
        EXPECT_EQ(h.destroy_instance(*inst), kOfxStatOK);
    }
}

// ---- description -----------------------------------------------------------------

TEST_P(OfxPluginTest, DescribesEffectAndParameters)
{
    session s(GetParam());
    const property_set& d = s.h.descriptor().props;
    EXPECT_EQ(d.get_string(kOfxPropLabel), "Tonvane");
    EXPECT_EQ(d.get_string(kOfxImageEffectPluginPropGrouping), "Quorvel");
    // Only float pixels, and only the filter context, are offered to the host.
    EXPECT_EQ(d.strings(kOfxImageEffectPropSupportedPixelDepths), std::vector<std::string>{kOfxBitDepthFloat});
    EXPECT_EQ(d.strings(kOfxImageEffectPropSupportedContexts),
              std::vector<std::string>{kOfxImageEffectContextFilter});
    EXPECT_EQ(d.ints(kOfxImageEffectPropSupportsMultipleClipDepths), std::vector<int>{0});
    for (const char* clip : {"Output", "Source"}) {
        ASSERT_NE(s.h.descriptor().find_clip(clip), nullptr) << clip;
        EXPECT_EQ(s.h.descriptor().find_clip(clip)->props.strings(kOfxImageEffectPropSupportedComponents),
                  std::vector<std::string>{kOfxImageComponentRGBA});
    }

    struct expected_param {
        const char* name;
        const char* type;
        // Defaults are kept as doubles for every type; an empty list means the default is not
        // compared.
        std::vector<double> def;  // booleans and integers as numbers
        double min, max;
        int secret;
    };
    std::vector<expected_param> expected;
    // For tonvane_bundle only names, types and secrecy are fixed; defaults and ranges are checked
    // for consistency, not for values.
    if (GetParam() == tonvane_bundle) {
        expected = {
            {"Hi-Color", kOfxParamTypeDouble, {}, 0, 0, 0},  {"Lo-Color", kOfxParamTypeDouble, {}, 0, 0, 0},
            {"Black Point", kOfxParamTypeDouble, {}, 0, 0, 0}, {"White Point", kOfxParamTypeDouble, {}, 0, 0, 0},
            {"Gamma", kOfxParamTypeDouble, {}, 0, 0, 0},     {"Filmic", kOfxParamTypeDouble, {}, 0, 0, 0},
            {"Saturation", kOfxParamTypeDouble, {}, 0, 0, 0}, {"Global Bypass", kOfxParamTypeBoolean, {0}, 0, 0, 1},
            {"Histogram Ready", kOfxParamTypeBoolean, {0}, 0, 0, 1},
        };
    } else {
        expected = {
            {"Gain", kOfxParamTypeDouble, {1}, 0.1, 10, 0},
            {"Hi-Color", kOfxParamTypeDouble, {0}, -1, 100, 0},
            {"Steps", kOfxParamTypeInteger, {3}, 0, 10, 0},
            {"Tint", kOfxParamTypeRGBA, {0.25, 0.5, 0.75, 1.0}, 0, 0, 0},
            {"Histogram Ready", kOfxParamTypeBoolean, {0}, 0, 0, 1},
        };
    }
    const auto& params = s.h.descriptor().params;
    // Two parameters come before the effect's own: the "Open GUI" push button and the hidden
    // "binaryStateParam".
    ASSERT_EQ(params.size(), expected.size() + 2);
    EXPECT_EQ(params[0]->name, "Open GUI");
    EXPECT_EQ(params[0]->type, kOfxParamTypePushButton);
    // The -1 fallback makes a missing property fail here rather than pass as 0.
    EXPECT_EQ(params[0]->props.get_int(kOfxParamPropEvaluateOnChange, -1), 0);
    EXPECT_EQ(params[1]->name, "binaryStateParam");
    EXPECT_EQ(params[1]->type, kOfxParamTypeCustom);
    EXPECT_EQ(params[1]->props.get_int(kOfxParamPropSecret), 1);
    EXPECT_EQ(params[1]->props.get_int(kOfxParamPropPersistant), 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        const expected_param& e = expected[i];
        const param& p = *params[i + 2];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(p.name, e.name);
        EXPECT_EQ(p.type, e.type);
        EXPECT_EQ(p.props.get_string(kOfxParamPropScriptName), e.name);
        EXPECT_EQ(p.props.get_string(kOfxPropLabel), e.name);
        EXPECT_EQ(p.props.get_int(kOfxParamPropSecret), e.secret);
        // Every double parameter needs min < max, a default inside that range and a display range
        // equal to the range.
        if (p.type == kOfxParamTypeDouble) {
            const double def = p.props.get_real(kOfxParamPropDefault);
            const double min = p.props.get_real(kOfxParamPropMin);
            const double max = p.props.get_real(kOfxParamPropMax);
            EXPECT_LT(min, max);
            EXPECT_GE(def, min);
            EXPECT_LE(def, max);
            EXPECT_EQ(p.props.get_real(kOfxParamPropDisplayMin), min);
            EXPECT_EQ(p.props.get_real(kOfxParamPropDisplayMax), max);
            if (!e.def.empty()) {
                EXPECT_DOUBLE_EQ(def, e.def[0]);
                // The minimum is compared after a round trip through float: 0.1 becomes
                // 0.100000001490116... as float, and that is the value the descriptor carries; 10
                // is exact either way.
                EXPECT_DOUBLE_EQ(min, static_cast<double>(static_cast<float>(e.min)));
                EXPECT_DOUBLE_EQ(max, e.max);
            }
        } else if (p.type == kOfxParamTypeRGBA) {
            EXPECT_EQ(p.props.reals(kOfxParamPropDefault), e.def);
        } else if (p.type == kOfxParamTypeInteger) {
            EXPECT_EQ(p.props.ints(kOfxParamPropDefault), std::vector<int>{static_cast<int>(e.def[0])});
            EXPECT_EQ(p.props.ints(kOfxParamPropMin), std::vector<int>{static_cast<int>(e.min)});
            EXPECT_EQ(p.props.ints(kOfxParamPropDisplayMax), std::vector<int>{static_cast<int>(e.max)});
        } else {
            // Booleans carry their default as an int list, 0 or 1.
            EXPECT_EQ(p.props.ints(kOfxParamPropDefault), std::vector<int>{static_cast<int>(e.def[0])});
        }
    }

    // Described again (hosts rescan): the same parameters, each once.
    host again;
    std::string error;
    ASSERT_TRUE(again.open(GetParam(), error));
    ASSERT_EQ(again.load(), kOfxStatOK);
    ASSERT_EQ(again.describe(), kOfxStatOK);
    ASSERT_EQ(again.describe(), kOfxStatOK);
    ASSERT_EQ(again.describe_in_context(), kOfxStatOK);
    EXPECT_EQ(again.descriptor().params.size(), params.size());
}

TEST_P(OfxPluginTest, HostRefusingTheCustomParameterStillRenders)
{
    host_options o;
    o.refuse_custom_param = true;
    session s(GetParam(), o);
    // With the custom parameter refused, the descriptor has no "binaryStateParam" at all.
    EXPECT_EQ(s.h.descriptor().find_param("binaryStateParam"), nullptr);
    auto inst = s.create();
    const rgba_image frame = test_frame(5, 4);
    host_image src = host_image::from_rgba(frame, {});
    host_image dst(src.bounds(), {});
    attach(*inst, src, dst);
    // "Open GUI" still works without a place to store the state.
    ASSERT_EQ(s.h.instance_changed(*inst, "Open GUI"), kOfxStatOK);
    ASSERT_EQ(s.h.render(*inst, 0, src.bounds()), kOfxStatOK);
    // The stand-in's editor leaves a gain of 2.5; the real effect has no analysis yet.
    const float gain = GetParam() == standin_bundle ? 2.5f : 1.f;
    const rgba_image out = dst.to_rgba();
    for (size_t i = 0; i < out.pixels.size(); ++i)
        ASSERT_NEAR(out.pixels[i], i % 4 == 3 ? frame.pixels[i] : frame.pixels[i] * gain, 1e-5f) << i;
    EXPECT_EQ(s.h.destroy_instance(*inst), kOfxStatOK);
}

// Empty prefix, so tests are named by bundle_name alone.
INSTANTIATE_TEST_SUITE_P(, OfxPluginTest, ::testing::ValuesIn(bundles()), bundle_name);

} // namespace
