/*
 * Renders one frame through an OFX plug-in. The bundle is opened, loaded and described, and every
 * requested parameter value is checked on a probe instance. The frame is then split into
 * horizontal bands, each rendered by a separate instance on its own thread into one shared target
 * image. Each band records the first action that failed; the lowest failing band becomes the
 * error, and otherwise the target is copied to output. Stored state and the resulting parameter
 * values are taken from the last band only.
 */
#include "ofxhost/host.h"
#include "ofxhost/host_window.h"

#include <thread>

namespace ofxhost {

namespace {

// Names the common statuses; any other code prints as "status" after its number.
const char* status_name(OfxStatus status)
{
    switch (status) {
    case kOfxStatOK: return "OK";
    case kOfxStatFailed: return "Failed";
    case kOfxStatErrFatal: return "ErrFatal";
    case kOfxStatErrUnknown: return "ErrUnknown";
    case kOfxStatErrMissingHostFeature: return "ErrMissingHostFeature";
    case kOfxStatErrUnsupported: return "ErrUnsupported";
    case kOfxStatErrMemory: return "ErrMemory";
    case kOfxStatReplyDefault: return "ReplyDefault";
    default: return "status";
    }
}

std::string failed(const char* what, OfxStatus status)
{
    return std::string(what) + " returned " + std::to_string(status) + " (" + status_name(status) + ")";
}

} // namespace

bool render_through_plugin(const render_request& request, rgba_image& output, std::string& error,
                           host_options options)
{
    host h(std::move(options));
    if (!h.open(request.bundle, error))
        return false;
    OfxStatus status = h.load();
    if (status != kOfxStatOK) {
        error = failed("OfxActionLoad", status);
        return false;
    }
    if ((status = h.describe()) != kOfxStatOK) {
        error = failed("OfxActionDescribe", status);
        return false;
    }
    if ((status = h.describe_in_context()) != kOfxStatOK) {
        error = failed("OfxImageEffectActionDescribeInContext", status);
        return false;
    }
    // Check every value against the description before any instance exists.
    {
        // The probe is never passed to create_instance. It only exposes the described parameters,
        // and it is released at the end of this block.
        auto probe = h.make_instance();
        for (const auto& [name, value] : request.params) {
            param* p = probe->find_param(name);
            if (!p) {
                error = "unknown parameter \"" + name + "\"";
                return false;
            }
            if (!host::parse_value(*p, value, error))
                return false;
        }
        if (request.has_state && !probe->find_param("binaryStateParam")) {
            error = "the plug-in has no \"binaryStateParam\" for the stored state";
            return false;
        }
    }

    // The editor's parent: the window with the focus when the render opens it.
    std::unique_ptr<host_window> window;
    if (request.open_editor) {
        window = std::make_unique<host_window>("tonvane-ofx-host");
        // A handle of 0 is taken to mean there is no display.
        if (window->handle() == 0) {
            error = "--editor needs a display";
            return false;
        }
    }

    host_image source = host_image::from_rgba(request.input, request.layout);
    host_image target(source.bounds(), request.layout);
    // The band count is the thread count, capped at the image height, and at least 1. 1080 rows on
    // 4 threads give bands of rows 0-270, 270-540, 540-810 and 810-1080. 3 rows on 8 threads give
    // 3 one-row bands.
    const int height = source.height();
    // One editor at a time: with it, the frame is one band.
    const int bands = request.open_editor ? 1 : std::max(1, std::min(request.threads, std::max(1, height)));

    std::vector<OfxStatus> statuses(bands, kOfxStatOK);
    std::vector<std::string> stages(bands);
    // Each band writes only its own slots of statuses and stages, so the threads need no lock for
    // them.
    const auto render_band = [&](int band) {
        auto inst = h.make_instance();
        for (const auto& [name, value] : request.params) {
            std::string ignored;
            // The probe already accepted every name and value against the same description, so the
            // lookup here succeeds and the error is dropped.
            host::parse_value(*inst->find_param(name), value, ignored);
        }
        if (request.has_state)
            inst->find_param("binaryStateParam")->text = request.state;
        inst->find_clip(kOfxImageEffectSimpleSourceClipName)->image = &source;
        inst->find_clip(kOfxImageEffectOutputClipName)->image = &target;
        OfxStatus s = h.create_instance(*inst);
        if (s != kOfxStatOK) {
            statuses[band] = s;
            stages[band] = "OfxActionCreateInstance";
            return;
        }
        // A failed editor open is recorded, but the render still runs; the later checks keep the
        // first stage that failed.
        if (request.open_editor && (s = h.instance_changed(*inst, "Open GUI")) != kOfxStatOK) {
            statuses[band] = s;
            stages[band] = "OfxActionInstanceChanged";
        }
        const int y1 = height * band / bands;
        const int y2 = height * (band + 1) / bands;
        s = h.render(*inst, request.time, {0, y1, source.width(), y2});
        if (s != kOfxStatOK && statuses[band] == kOfxStatOK) {
            statuses[band] = s;
            stages[band] = "OfxImageEffectActionRender";
        }
        // Only the last band writes state_out and params_out, so a single thread touches them.
        if (request.state_out && band == bands - 1)
            if (const param* state = inst->find_param("binaryStateParam"))
                *request.state_out = state->text;
        if (request.params_out && band == bands - 1) {
            request.params_out->clear();
            for (const auto& p : inst->params)
                if (std::string value = host::format_value(*p, request.time); !value.empty())
                    request.params_out->emplace_back(p->name, std::move(value));
        }
        s = h.destroy_instance(*inst);
        if (s != kOfxStatOK && statuses[band] == kOfxStatOK) {
            statuses[band] = s;
            stages[band] = "OfxActionDestroyInstance";
        }
    };
    if (bands == 1) {
        render_band(0);
    } else {
        std::vector<std::thread> threads;
        for (int b = 0; b < bands; ++b)
            threads.emplace_back(render_band, b);
        for (auto& t : threads)
            t.join();
    }
    // Reports the lowest-numbered band that failed, after every thread has joined.
    for (int b = 0; b < bands; ++b)
        if (statuses[b] != kOfxStatOK) {
            error = failed(stages[b].c_str(), statuses[b]);
            return false;
        }
    output = target.to_rgba();
    return true;
}

} // namespace ofxhost
