// Library start-up, colour conversions and the resource folder.

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cdrawcontext.h"

#include "platform/system.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace VSTGUI {

const CLineStyle kLineSolid;
const CLineStyle kLineOnOffDash(CLineStyle::kLineCapButt, CLineStyle::kLineJoinMiter, 0, {1, 1});

namespace {
// Guards resourcePath so that setResourcePath and getResourcePath can run concurrently.
std::mutex resourcePathMutex;
std::string resourcePath;
} // namespace

void init(void*) {}
void exit() {}

void setResourcePath(const std::string& path)
{
    std::lock_guard lock(resourcePathMutex);
    resourcePath = path;
}

std::string getResourcePath()
{
    {
        std::lock_guard lock(resourcePathMutex);
        if (!resourcePath.empty())
            return resourcePath;
    }
    // An empty override falls back to the platform's bundle resource folder, asked outside the
    // lock.
    return platform::bundle_resources_path();
}

// Hue comes out in degrees from 0 up to 360, saturation and lightness in 0..1. Example: pure red
// (1,0,0) gives max 1, min 0, d 1, l 0.5, s = 1/(1+0) = 1, h = (0-0)/1 + 0 = 0.
void CColor::toHSL(double& h, double& s, double& l) const
{
    const double r = normRed(), g = normGreen(), b = normBlue();
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double d = mx - mn;
    l = (mx + mn) / 2;
    // Grey has no hue: h and s are both zero, which also avoids dividing by d.
    if (d == 0) {
        h = s = 0;
        return;
    }
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // The +6 wraps a negative sector. Example: magenta (1,0,1) takes the red branch: (0-1)/1 + 6 =
    // 5, times 60 is 300 degrees.
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h *= 60;
}

void CColor::fromHSL(double h, double s, double l)
{
    // Maps a hue offset, wrapped into 0..1, onto a value between p and q along a piecewise-linear
    // ramp.
    auto channel = [](double p, double q, double t) {
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        if (t < 1. / 6)
            return p + (q - p) * 6 * t;
        if (t < 0.5)
            return q;
        if (t < 2. / 3)
            return p + (q - p) * (2. / 3 - t) * 6;
        return p;
    };
    double r = l, g = l, b = l;
    if (s != 0) {
        // Example: l 0.5, s 1 gives q = 0.5+1-0.5 = 1 and p = 0. With hue 0, r = channel at 1/3,
        // which is q = 1; g at 0 is 0; b at -1/3 wraps to 2/3, which is p = 0, giving red.
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        const double hh = h / 360;
        r = channel(p, q, hh + 1. / 3);
        g = channel(p, q, hh);
        b = channel(p, q, hh - 1. / 3);
    }
    // Rounds to the nearest byte and clamps, so results just outside 0..1 stay within 0..255.
    auto toByte = [](double v) { return static_cast<uint8_t>(std::clamp(std::round(v * 255), 0.0, 255.0)); };
    red = toByte(r);
    green = toByte(g);
    blue = toByte(b);
}

} // namespace VSTGUI
