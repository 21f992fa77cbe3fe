// tonvane-ofx-sample: writes the sample frame and a state analysing it, for
// rendering through the plug-in with tonvane-ofx-host.

#include "ofxhost/image_io.h"
#include "sample_state.h"

#include <cstdio>
#include <exception>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: tonvane-ofx-sample FRAME.png STATE.txt\n", stderr);
        return 2;
    }
    try {
        const ofxhost::rgba_image frame = ofxsample::sample_frame(640, 360);
        std::string error;
        if (!ofxhost::write_png(argv[1], frame, 16, error)) {
            std::fprintf(stderr, "tonvane-ofx-sample: %s\n", error.c_str());
            return 1;
        }
        // The PNG holds 16-bit samples: analyse what a reader of it will see.
        ofxhost::rgba_image stored;
        if (!ofxhost::read_image(argv[1], stored, error)) {
            std::fprintf(stderr, "tonvane-ofx-sample: %s\n", error.c_str());
            return 1;
        }
        std::ofstream out(argv[2], std::ios::binary);
        out << ofxsample::base64(ofxsample::analysed_state(stored)) << "\n";
        if (!out) {
            std::fprintf(stderr, "tonvane-ofx-sample: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tonvane-ofx-sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
