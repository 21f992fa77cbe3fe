// The command-line host: renders files through a bundle, and fails clearly.

#include "ofxhost/image_io.h"
#include "plugin_session.h"
#include "sample_state.h"

#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace ofxtest;
namespace fs = std::filesystem;

// Paths given by the build: the host program under test and the two bundles it loads.
const std::string program = HOST_PROGRAM;
const std::string tonvane_bundle = TONVANE_BUNDLE;
const std::string standin_bundle = STANDIN_BUNDLE;

// A PNG file of the given header: an IDAT of a few bytes and, after it,
// `filler` bytes in a private chunk no reader looks at.
std::string png_declaring(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type,
                          std::size_t filler = 0)
{
    // One PNG chunk: the data's length as four big-endian bytes, the type and data, then a zlib
    // CRC-32 over type and data, as PNG lays it out.
    const auto chunk = [](const char* type, const std::string& data) {
        std::string c;
        for (int shift = 24; shift >= 0; shift -= 8)
            c += static_cast<char>((data.size() >> shift) & 0xff);
        const std::string body = std::string(type, 4) + data;
        c += body;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        for (int shift = 24; shift >= 0; shift -= 8)
            c += static_cast<char>((crc >> shift) & 0xff);
        return c;
    };
    std::string header;
    // Width and height as four big-endian bytes each; e.g. 100000 becomes 00 01 86 A0.
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>((v >> shift) & 0xff);
    header += static_cast<char>(bit_depth);
    header += static_cast<char>(colour_type);
    header += std::string(3, '\0');  // deflate, adaptive filters, no interlace
    const unsigned char zeros[] = {0x78, 0x9c, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01};
    std::string png = "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) +
                      chunk("IDAT", std::string(reinterpret_cast<const char*>(zeros), sizeof zeros));
    // The private chunk is added only when asked for, to make the file bigger without adding pixel
    // data.
    if (filler)
        png += chunk("fiLl", std::string(filler, '\0'));
    return png + chunk("IEND", "");
}

class OfxHostCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Named with the process id and test name, so concurrent test processes and tests do not
        // share a folder.
        dir = fs::temp_directory_path() /
              ("ofxcli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        input = (dir / "in.png").string();
        std::string error;
        frame = ofxsample::sample_frame(48, 27);
        // Written as 16-bit and read back, so `frame` holds the same quantised values the program
        // will read from `input`.
        ASSERT_TRUE(write_png(input, frame, 16, error)) << error;
        ASSERT_TRUE(read_image(input, frame, error)) << error;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program; answers its exit code and fills `err` with its stderr.
    int run(const std::vector<std::string>& args, std::string& err)
    {
        // Each argument is put in single quotes so paths and values such as "Histogram Ready=1"
        // reach the program as one argument each.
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
        // A run ended by a signal answers -1, which the tests' `EXPECT_GT(…, 0)` counts as a
        // failure.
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
    // Files that declare more pixels than they hold, or than memory holds.
    const auto file = [&](const char* name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const std::string wide_liar = file("wide.png", png_declaring(100000, 100000, 16, 6));
    // Under 100 bytes while declaring 10^10 pixels, so the rejection has to come from comparing
    // the declaration with the file.
    EXPECT_LT(fs::file_size(wide_liar), 100u);
    const std::string byte_liar = file("byte.png", png_declaring(20000, 20000, 8, 6));
    // Enough bytes to be believed, far too many pixels for any memory.
    const std::string huge = file("huge.png", png_declaring(200000, 200000, 1, 0, 200000ull * 25001 / 1032 + 4096));
    const std::string pfm_liar = file("liar.pfm", "PF\n65536 65536\n-1.0\n");
    const std::string pfm_short = file("short.pfm", "PF\n4 4\n-1.0\n" + std::string(40, '\0'));
    struct failure_case {
        std::vector<std::string> args;
        const char* message;
    };
    // Every case writes to the same `out`; the final check shows that none of them leaves an
    // output file behind.
    const failure_case cases[] = {
        {{"--plugin", tonvane_bundle, "--in", wide_liar, "--out", out}, "declares 100000 x 100000 pixels, more than its"},
        {{"--plugin", tonvane_bundle, "--in", byte_liar, "--out", out}, "declares 20000 x 20000 pixels, more than its"},
        {{"--plugin", tonvane_bundle, "--in", huge, "--out", out}, "MiB of memory this machine has"},
        {{"--plugin", tonvane_bundle, "--in", pfm_liar, "--out", out}, "truncated PFM"},
        {{"--plugin", tonvane_bundle, "--in", pfm_short, "--out", out}, "declares 4 x 4 pixels, holds 40 bytes"},
        {{"--plugin", tonvane_bundle, "--in", input, "--out", out, "--state", dir.string()}, "is a folder"},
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
         "OfxImageEffectActionRender returned 1"},
        {{"--plugin", tonvane_bundle, "--in", input}, "usage:"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string err;
        EXPECT_GT(run(c.args, err), 0) << "no failure, or ended by a signal";
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // The usage text may span lines; every other failure must be a single line on stderr.
        if (std::string(c.message) != "usage:") {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
        }
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(OfxHostCli, RendersTheStoredStateAtEveryDepthAndThreadCount)
{
    const std::string state_path = (dir / "state.txt").string();
    std::ofstream(state_path) << ofxsample::base64(ofxsample::analysed_state(frame)) << "\n";
    const std::string reference = (dir / "reference.pfm").string();
    std::string err;
    // The reference is a PFM rendered at the program's default depth and thread count, with the
    // stored analysis switched on.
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
    // The mean is over every value, alpha included, so the colour channels changed by more than
    // this on average.
    EXPECT_GT(change / want.pixels.size(), 0.02);  // the analysis took effect

    struct depth_case {
        const char* depth;
        const char* threads;
        const char* file;
        float tolerance;
    };
    // The float render on 4 threads must match the reference exactly; the short and byte outputs
    // may differ by their own rounding.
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
            // Half a 16-bit step is added to every tolerance.
            ASSERT_NEAR(got.pixels[i], want.pixels[i], c.tolerance + 0.5f / 65535) << i;
        }
    }
}

// A state file carries the parameter values a host keeps with the state; a
// file of the Base64 line alone still reads, and text that is not Base64 is
// warned about and renders as no state would.
TEST_F(OfxHostCli, StateFilesCarryTheHostsValuesAndOldFilesStillRead)
{
    const std::string state = ofxsample::base64(ofxsample::analysed_state(frame));
    std::string err;
    const auto render = [&](const std::string& name, std::vector<std::string> extra) {
        const std::string out = (dir / (name + ".pfm")).string();
        std::vector<std::string> args = {"--plugin", tonvane_bundle, "--in", input, "--out", out};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(run(args, err), 0) << err;
        rgba_image image;
        std::string error;
        EXPECT_TRUE(read_image(out, image, error)) << error;
        return image.pixels;
    };
    const auto state_file = [&](const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    // A state file of the Base64 line alone, the older form.
    const std::string old_file = state_file("old.txt", state + "\n");
    // With the values also given on the command line, this is what a file that carries them must
    // reproduce.
    const auto corrected =
        render("reference", {"--state", old_file, "--param", "Histogram Ready=1", "--param", "Gamma=1.25"});
    const auto uncorrected = render("plain", {});
    ASSERT_NE(corrected, uncorrected);

    struct case_ {
        const char* name;
        std::string text;
        std::vector<std::string> extra;
        bool corrected;
        const char* warning;
    };
    const case_ cases[] = {
        {"values kept with the state", state + "\nHistogram Ready=1\nGamma=1.25\n", {}, true, nullptr},
        {"written on another system", state + "\r\nHistogram Ready=1\r\nGamma=1.25\r\n", {}, true, nullptr},
        {"the command line wins", state + "\nHistogram Ready=1\nGamma=2\n", {"--param", "Gamma=1.25"}, true,
         nullptr},
        {"old file, host default", state + "\n", {}, false, nullptr},
        {"not Base64", "this is no state\n", {"--param", "Gamma=1.25"}, false, "does not hold Base64 text"},
        {"empty", "", {}, false, "holds no state"},
    };
    // What the gamma alone gives: a case whose state is dropped must render exactly this.
    const auto gamma_only = render("gamma", {"--param", "Gamma=1.25"});
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same state file before its render.
        std::vector<std::string> extra = {"--state", state_file("state.txt", c.text)};
        extra.insert(extra.end(), c.extra.begin(), c.extra.end());
        const auto got = render("got", extra);
        // A kept state must match `corrected`; a dropped one with a gamma given must match
        // `gamma_only`; otherwise the render must only differ from `corrected`.
        if (c.corrected)
            EXPECT_EQ(got, corrected);
        else if (!c.extra.empty())
            EXPECT_EQ(got, gamma_only);
        else
            EXPECT_NE(got, corrected);
        if (c.warning) {
            // `rfind` at position 0 tests that stderr starts with the warning prefix; `err` holds
            // the stderr of the render just done.
            EXPECT_EQ(err.rfind("tonvane-ofx-host: warning: ", 0), 0u) << err;
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

} // namespace
