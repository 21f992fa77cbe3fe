// tonvane-ofx-host: renders an image file through an OpenFX plug-in bundle.

#include "ofxhost/host.h"
#include "ofxhost/image_io.h"
#include "ofxhost/log_capture.h"
#include "ofxhost/state_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Printed to stdout for --help and to stderr, before the error line, when an argument is unknown
// or required paths are missing.
const char* usage =
    "usage: tonvane-ofx-host --plugin PATH.ofx.bundle --in IN.png --out OUT.(png|pfm)\n"
    "                        [--param NAME=VALUE]... [--state FILE] [--depth float|byte|short]\n"
    "                        [--threads N] [--editor] [--state-out FILE] [--verbose]\n"
    "  --editor       press \"Open GUI\" first: the plug-in's editor opens over a host\n"
    "                 window and the frame renders once it is closed\n"
    "  --state-out    write what a host keeps of the instance: \"binaryStateParam\"\n"
    "                 (Base64) and the parameter values, for a later --state\n";

// Checks the length first, so compare never starts before the string: for "a.png" and ".png", n is
// 4 and the comparison starts at offset 1.
bool ends_with(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Returns the exit code so callers can write `return fail(...)`: 1 for failures while running, 2
// for a wrong command line.
int fail(const std::string& message, int code = 1)
{
    std::fprintf(stderr, "tonvane-ofx-host: %s\n", message.c_str());
    return code;
}

int run(int argc, char** argv)
{
    ofxhost::render_request request;
    std::string in_path, out_path, state_path, state_out_path;
    std::string depth = "float";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument only when one exists. When it does not, the option's test
        // is false, no later branch matches, and the final else reports the argument as
        // incomplete.
        const auto next = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        std::string value;
        // These branches are empty because next() has already stored the value.
        if (arg == "--plugin" && next(request.bundle)) {
        } else if (arg == "--in" && next(in_path)) {
        } else if (arg == "--out" && next(out_path)) {
        } else if (arg == "--state" && next(state_path)) {
        } else if (arg == "--depth" && next(depth)) {
        } else if (arg == "--param" && next(value)) {
            // Splits at the first '=', so "gain=a=b" gives the name "gain" and the value "a=b". An
            // empty name ("=1") is refused, but an empty value ("gain=") is accepted.
            const size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0)
                return fail("--param needs NAME=VALUE, got \"" + value + "\"", 2);
            request.params.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else if (arg == "--threads" && next(value)) {
            char* stop = nullptr;
            const long n = std::strtol(value.c_str(), &stop, 10);
            // The whole text must be a number: "8x" stops at 'x' and is refused. An empty text
            // leaves n at 0 and is refused by the range check.
            if (*stop != '\0' || n < 1 || n > 256)
                return fail("--threads needs a number from 1 to 256", 2);
            request.threads = static_cast<int>(n);
        } else if (arg == "--state-out" && next(state_out_path)) {
        } else if (arg == "--editor") {
            request.open_editor = true;
        } else if (arg == "--verbose") {
            ofxhost::set_log_echo(true);
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else {
            std::fputs(usage, stderr);
            return fail("unknown or incomplete argument \"" + arg + "\"", 2);
        }
    }
    // Missing required paths print only the usage and exit with 2, without an error line.
    if (request.bundle.empty() || in_path.empty() || out_path.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Any other spelling of --depth is refused before the plug-in is loaded.
    if (depth == "float")
        request.layout.depth = kOfxBitDepthFloat;
    else if (depth == "byte")
        request.layout.depth = kOfxBitDepthByte;
    else if (depth == "short")
        request.layout.depth = kOfxBitDepthShort;
    else
        return fail("--depth must be float, byte or short", 2);
    // The output format comes from the extension, so it is checked before any loading or rendering
    // work is done.
    if (!ends_with(out_path, ".png") && !ends_with(out_path, ".pfm"))
        return fail("--out must end in .png or .pfm", 2);

    std::string error;
    if (!state_path.empty()) {
        ofxhost::saved_instance saved;
        std::string warning;
        if (!ofxhost::read_state_file(state_path, saved, error, warning))
            return fail(error);
        if (!warning.empty())
            std::fprintf(stderr, "tonvane-ofx-host: warning: %s\n", warning.c_str());
        // has_state is set even when the file's Base64 line is empty. A warned, non-Base64 state
        // is still passed on.
        request.state = saved.state;
        request.has_state = true;
        // The values the host kept with the state, then the command line's.
        request.params.insert(request.params.begin(), saved.params.begin(), saved.params.end());
    }
    if (!ofxhost::read_image(in_path, request.input, error))
        return fail(error);

    // The render fills `left` only when --state-out is given; otherwise the request's out pointers
    // are left untouched.
    ofxhost::saved_instance left;
    if (!state_out_path.empty()) {
        request.state_out = &left.state;
        request.params_out = &left.params;
    }
    ofxhost::rgba_image output;
    if (!ofxhost::render_through_plugin(request, output, error))
        return fail(error);
    // The state file is written before the image. If writing it fails, no output image is
    // produced.
    if (!state_out_path.empty()) {
        std::ofstream out(state_out_path, std::ios::binary);
        // Both the insertion and the flush are checked, so an error that shows only when buffered
        // data is written still ends the run.
        if (!(out << ofxhost::format_state_file(left)) || !(out.flush()))
            return fail("cannot write state file " + state_out_path);
    }

    // A .pfm output ignores --depth. A PNG gets 8-bit samples for --depth byte and 16-bit samples
    // for float or short.
    const bool ok = ends_with(out_path, ".pfm")
                        ? ofxhost::write_pfm(out_path, output, error)
                        : ofxhost::write_png(out_path, output, depth == "byte" ? 8 : 16, error);
    if (!ok)
        return fail(error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever fails ends in one line and a non-zero exit, never an abort.
    try {
        // Everything that can throw runs inside run(), so main only translates exceptions into
        // fail().
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    } catch (...) {
        return fail("unknown failure");
    }
}
