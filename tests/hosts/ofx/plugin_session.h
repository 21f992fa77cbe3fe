#pragma once
// A loaded, described plug-in in the test host, and small image helpers.

#include "ofxhost/host.h"
#include "ofxhost/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ofxtest {

using namespace ofxhost;

struct session {
    host h;
    explicit session(const std::string& bundle, host_options options = {}) : h(std::move(options))
    {
        std::string error;
        EXPECT_TRUE(h.open(bundle, error)) << error;
        EXPECT_EQ(h.load(), kOfxStatOK);
        EXPECT_EQ(h.describe(), kOfxStatOK);
        EXPECT_EQ(h.describe_in_context(), kOfxStatOK);
    }

    // An instance with host values set before "OfxActionCreateInstance".
    std::unique_ptr<effect> create(const std::map<std::string, std::vector<double>>& values = {},
                                   const std::string* state = nullptr, OfxStatus expected = kOfxStatOK)
    {
        auto inst = h.make_instance();
        EXPECT_EQ(recreate(*inst, values, state), expected);
        return inst;
    }

    // The host values (and stored state) set, then "OfxActionCreateInstance":
    // on a live instance, a host re-creating it after reloading its project.
    OfxStatus recreate(effect& inst, const std::map<std::string, std::vector<double>>& values = {},
                       const std::string* state = nullptr)
    {
        for (const auto& [name, v] : values) {
            param* p = inst.find_param(name);
            EXPECT_NE(p, nullptr) << name;
            if (p)
                p->value = v;
        }
        if (state)
            if (param* p = inst.find_param("binaryStateParam"))
                p->text = *state;
        return h.create_instance(inst);
    }
};

// A bundle copied under a path of its own: loaded, it is a plug-in apart from
// the one at the original path, whose process-wide state no earlier test of
// the process has touched. The files go with the copy; a loaded copy stays
// mapped.
class bundle_copy {
public:
    explicit bundle_copy(const std::string& bundle)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ofx-bundle-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "no temporary folder for a copy of " << bundle;
            return;
        }
        dir_ = pattern;
        path_ = (dir_ / std::filesystem::path(bundle).filename()).string();
        std::filesystem::copy(bundle, path_, std::filesystem::copy_options::recursive);
    }
    ~bundle_copy()
    {
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
    }
    bundle_copy(const bundle_copy&) = delete;
    bundle_copy& operator=(const bundle_copy&) = delete;
    const std::string& path() const { return path_; }

private:
    std::filesystem::path dir_;
    std::string path_;
};

// A host's render thread: renders the instance over and over, frame after
// frame, until stopped.
class render_thread {
public:
    render_thread(host& h, effect& inst, OfxRectI window)
        : thread_([this, &h, &inst, window] {
              do {
                  if (h.render(inst, frames_.load(), window) != kOfxStatOK)
                      ++failed_;
                  ++frames_;
              } while (!stopping_.load());
          })
    {
    }
    ~render_thread() { stop(); }
    render_thread(const render_thread&) = delete;
    render_thread& operator=(const render_thread&) = delete;

    int frames() const { return frames_.load(); }
    // Waits for the frame under way; answers how many frames failed.
    int stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        return failed_.load();
    }

private:
    std::atomic<bool> stopping_{false};
    std::atomic<int> frames_{0};
    std::atomic<int> failed_{0};
    std::thread thread_;  // last: it starts once the counters exist
};

// The images the host hands out for the instance's two clips.
inline void attach(effect& inst, host_image& source, host_image& output)
{
    inst.find_clip("Source")->image = &source;
    inst.find_clip("Output")->image = &output;
}

// A frame with every channel varied, alpha included, values in 0..1.
inline rgba_image test_frame(int w, int h)
{
    rgba_image img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = img.at(x, y);
            p[0] = 0.1f + 0.8f * x / std::max(1, w - 1);
            p[1] = 0.2f + 0.6f * y / std::max(1, h - 1);
            p[2] = 0.5f + 0.4f * ((x + y) % 7) / 7.f;
            p[3] = 0.25f + 0.75f * ((x * 3 + y) % 5) / 4.f;
        }
    return img;
}

} // namespace ofxtest
