/*
 * Provides the helpers the fuzz targets share: a scratch folder for input files, a freshly
 * initialised effect, a fixed set of probe colours rendered one pixel call each, a byte-wise pixel
 * comparison and a failure that aborts, so the fuzzer records the input as a crash.
 */
#include "fuzz_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include <unistd.h>

#include "shared/chost_v1.h"

// libFuzzer's own library comes before the shared sanitizer runtime in the
// programs' link order; the runtime is still the first to intercept.
extern "C" const char* __asan_default_options()
{
    return "verify_asan_link_order=0";
}

namespace fuzz {

std::string write_scratch_file(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    // Made once per process, on the first call; later files land in the same folder and overwrite
    // files of the same name.
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tonvane-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            fail("cannot make a scratch folder");
        // Removed at exit; a crash leaves it for the input's inspection.
        static std::string kept = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(kept, ec);
        });
        return pattern;
    }();
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        fail("cannot write " + path);
    // A zero size writes nothing but still leaves an empty file.
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        fail("cannot write " + path);
    return path;
}

std::shared_ptr<qv1::tonvane> fresh_effect()
{
    auto effect = std::make_shared<qv1::tonvane>();
    // The effect is initialised with a host built around the same effect.
    effect->initialize(std::make_shared<qv1::chost_v1>(effect));
    return effect;
}

const std::vector<qv1::argb_float>& probe_colours()
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Cover black, white, ordinary and half-transparent values, a zero alpha with out-of-range
    // channels, and NaN and infinities, a NaN alpha included.
    static const std::vector<qv1::argb_float> colours = {
        {1.0f, 0.0f, 0.0f, 0.0f},   {1.0f, 1.0f, 1.0f, 1.0f},   {1.0f, 0.8f, 0.6f, 0.4f},
        {0.5f, 0.2f, 0.45f, 0.7f},  {1.0f, 0.55f, 0.5f, 0.45f}, {0.0f, -0.5f, 1.5f, 0.25f},
        {1.0f, nan, inf, -inf},     {nan, 0.5f, 0.5f, 0.5f},
    };
    return colours;
}

std::vector<qv1::argb_float> render_probes(qv1::tonvane& effect)
{
    // Render setup is announced before any pixel; probe i is passed i and 0 as its first two
    // arguments.
    effect.notify(qv1::event{qv1::event_render_setup});
    std::vector<qv1::argb_float> out(probe_colours().size());
    for (std::size_t i = 0; i < out.size(); ++i)
        effect.process_pixel(static_cast<int>(i), 0, probe_colours()[i], out[i]);
    return out;
}

bool same_pixels(const std::vector<qv1::argb_float>& a, const std::vector<qv1::argb_float>& b)
{
    // Compares bytes, not floats, so identical NaNs match while 0.0 and −0.0 differ; empty vectors
    // skip memcmp.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
    std::fflush(stderr);
    // abort rather than exit, so the fuzzer treats the input as a crash.
    std::abort();
}

} // namespace fuzz
