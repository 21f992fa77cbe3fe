// The command-line host: renders files through a bundle, and fails clearly.

#include "ofxhost/image_io.h"
#include "plugin_session.h"
#include "sample_state.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace ofxtest;
namespace fs = std::filesystem;

const std::string program = HOST_PROGRAM;
const std::string tonvane_bundle = TONVANE_BUNDLE;
const std::string standin_bundle = STANDIN_BUNDLE;

class OfxHostCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("ofxcli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        input = (dir / "in.png").string();
        std::string error;
        frame = ofxsample::sample_frame(48, 27);
        ASSERT_TRUE(write_png(input, frame, 16, error)) << error;
        ASSERT_TRUE(read_image(input, frame, error)) << error;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program; answers its exit code and fills `err` with its stderr.
    int run(const std::vector<std::string>& args, std::string& err)
    {
        std::string command = "'" + program + "'";
        for (const std::string& a : args)
            command += " '" + a + "'";
        const std::string err_path = (dir / "stderr.txt").string();
        command += " 2>'" + err_path + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(err_path);
        std::stringstream text;
        text << in.rdbuf();
        err = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
    std::string input;
    rgba_image frame;
};

TEST_F(OfxHostCli, FailuresGiveAMessageAndANonZeroExit)
{
    const std::string out = (dir / "out.png").string();
    const std::string junk = (dir / "junk.png").string();
    std::ofstream(junk) << "no image here";
    struct failure_case {
        std::vector<std::string> args;
        const char* message;
    };
    const failure_case cases[] = {
        {{"--plugin", (dir / "Missing.ofx.bundle").string(), "--in", input, "--out", out}, "no plug-in bundle"},
        {{"--plugin", tonvane_bundle, "--in", junk, "--out", out}, "cannot read PNG"},
        {{"--plugin", tonvane_bundle, "--in", (dir / "none.png").string(), "--out", out}, "cannot read PNG"},
        {{"--plugin", tonvane_bundle, "--in", input, "--out", out, "--param", "Nope=1"}, "unknown parameter \"Nope\""},
        {{"--plugin", tonvane_bundle, "--in", input, "--out", out, "--param", "Gamma=fast"}, "bad value \"fast\""},
        {{"--plugin", tonvane_bundle, "--in", input, "--out", out, "--state", (dir / "none.txt").string()},
         "cannot read state file"},
        {{"--plugin", tonvane_bundle, "--in", input, "--out", (dir / "out.tif").string()}, "--out must end in"},
        {{"--plugin", tonvane_bundle, "--in", input, "--out", out, "--depth", "half"}, "--depth must be"},
        {{"--plugin", standin_bundle, "--in", input, "--out", out, "--param", "Hi-Color=7"},
         "OfxImageEffectActionRender returned 7"},
        {{"--plugin", tonvane_bundle, "--in", input}, "usage:"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string err;
        EXPECT_NE(run(c.args, err), 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(OfxHostCli, RendersTheStoredStateAtEveryDepthAndThreadCount)
{
    const std::string state_path = (dir / "state.txt").string();
    std::ofstream(state_path) << ofxsample::base64(ofxsample::analysed_state(frame)) << "\n";
    const std::string reference = (dir / "reference.pfm").string();
    std::string err;
    ASSERT_EQ(run({"--plugin", tonvane_bundle, "--in", input, "--out", reference, "--state", state_path, "--param",
                   "Histogram Ready=1"},
                  err),
              0)
        << err;
    rgba_image want;
    std::string error;
    ASSERT_TRUE(read_image(reference, want, error)) << error;
    double change = 0;
    for (size_t i = 0; i < want.pixels.size(); ++i)
        if (i % 4 != 3)
            change += std::abs(want.pixels[i] - frame.pixels[i]);
    EXPECT_GT(change / want.pixels.size(), 0.02);  // the analysis took effect

    struct depth_case {
        const char* depth;
        const char* threads;
        const char* file;
        float tolerance;
    };
    for (const depth_case& c : {depth_case{"float", "4", "threads.pfm", 0.f},
                                depth_case{"short", "1", "short.png", 2.5f / 65535},
                                depth_case{"byte", "3", "byte.png", 4.f / 255}}) {  // byte input is quantised too
        SCOPED_TRACE(c.depth);
        const std::string out = (dir / c.file).string();
        ASSERT_EQ(run({"--plugin", tonvane_bundle, "--in", input, "--out", out, "--state", state_path, "--param",
                       "Histogram Ready=1", "--depth", c.depth, "--threads", c.threads},
                      err),
                  0)
            << err;
        rgba_image got;
        ASSERT_TRUE(read_image(out, got, error)) << error;
        ASSERT_EQ(got.width, want.width);
        for (size_t i = 0; i < got.pixels.size(); ++i) {
            if (i % 4 == 3)
                continue;  // PFM keeps no alpha
            ASSERT_NEAR(got.pixels[i], want.pixels[i], c.tolerance + 0.5f / 65535) << i;
        }
    }
}

} // namespace
