/*
 * Reference versions of the engine's tonal steps, each written as a plain loop so faster code can
 * be compared with them bit for bit. Pixels are read through decode and stored_row, which turn any
 * of the seven format codes and either row order into top-down ARGB floats. count_image feeds
 * histogram_of. result_lut runs low_and_high_colors and two engine steps on the record, then
 * colours a 32 by 32 by 32 grid with color, which process_pixel interpolates trilinearly. Float
 * sums keep a fixed operand order, since reordering float additions can change the last bit.
 */
#include "literal_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/dispatch.h"
#include "tonvane/color_analysis.h"

namespace literal {

using qv1::argb_float;
using qv1::image;

// Rounds half away from zero through lroundf, so 127.5 gives 128. NaN, zero and negatives give 0,
// and anything at or above 255 gives 255 before lroundf is reached.
int level(float x)
{
    if (std::isnan(x) || x <= 0.0f)
        return 0;
    if (x >= 255.0f)
        return 255;
    long v = lroundf(x);
    return static_cast<int>(std::clamp(v, 0L, 255L));
}

namespace {

argb_float decode(const image& img, const std::uint8_t* row, std::size_t j)
{
    float p[4];  // components in stored order
    // Codes 0 and 4 hold 8-bit components divided by 255. Codes 1, 2 and 5 hold 16-bit components
    // divided by 32767, so 65535 reads as about 2.0. Codes 3 and 6 hold floats. memcpy avoids
    // unaligned loads.
    switch (img.format) {
    case 0:
    case 4:
        for (int k = 0; k < 4; ++k)
            p[k] = row[4 * j + k] / 255.0f;
        break;
    case 1:
    case 2:
    case 5: {
        std::uint16_t v[4];
        std::memcpy(v, row + 8 * j, 8);
        for (int k = 0; k < 4; ++k)
            p[k] = v[k] / 32767.0f;
        break;
    }
    case 3:
    case 6:
        std::memcpy(p, row + 16 * j, 16);
        break;
    // An unknown format decodes as all zeros.
    default:
        return {0, 0, 0, 0};
    }
    // Codes 4 and up are stored red, green, blue, alpha and are reordered to ARGB.
    if (img.format >= 4)  // RGBA
        return {p[3], p[0], p[1], p[2]};
    return {p[0], p[1], p[2], p[3]};
}

const std::uint8_t* stored_row(const image& img, std::size_t r)
{
    // A bottom-up image keeps logical row r at stored row height - 1 - r; in a 10-row frame, row 0
    // is read from stored row 9.
    const std::size_t stored = img.bottom_up ? img.height - 1 - r : r;
    return static_cast<const std::uint8_t*>(img.data) + stored * img.row_bytes;
}

} // namespace

void count_image(const image& img, std::uint32_t counts[4][256])
{
    // The counts are cleared first, so callers may pass uninitialised storage.
    std::memset(counts, 0, sizeof(std::uint32_t) * 4 * 256);
    std::mutex mutex;
    // Rows run in parallel and each row starts its own run. The increments are integer adds under
    // the mutex, so the totals do not depend on row order.
    dispatch_apply(img.height, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t a) {
        const std::uint8_t* row = stored_row(img, a);
        std::size_t run = 0;
        for (std::size_t j = 0; j < img.width; ++j) {
            const argb_float p = decode(img, row, j);
            const int lr = level(p.red * 255.0f);
            const int lg = level(p.green * 255.0f);
            const int lb = level(p.blue * 255.0f);
            // Luma is the mean of the three components, summed green, red, blue in that order;
            // luma level 0 marks a pixel as black.
            const int ll = level(((p.green + p.red) + p.blue) * 255.0f / 3.0f);
            bool counted = false;
            // A black pixel extends the run only while every earlier column was black, and those
            // leading pixels are never counted. A pixel with nonzero luma counts unless alpha <=
            // 0, so NaN alpha counts. A later black pixel counts only below column width - run.
            // run never exceeds j + 1, so that subtraction cannot wrap.
            if (ll == 0 && j == run)
                run = run + 1;
            else if (ll != 0)
                counted = !(p.alpha <= 0.0f);
            else
                counted = j < img.width - run && !(p.alpha <= 0.0f);
            if (counted) {
                std::lock_guard<std::mutex> lock(mutex);
                counts[0][lr] += 1;
                counts[1][lg] += 1;
                counts[2][lb] += 1;
                counts[3][ll] += 1;
            }
        }
    });
}

bool histogram_of(const std::shared_ptr<image>& img, std::int32_t bins[4][256])
{
    // Only codes 0 to 6 are analysed. A null image or any other code returns false and leaves bins
    // untouched.
    if (!img || img->format < 0 || img->format > 6)
        return false;
    std::uint32_t counts[4][256];
    count_image(*img, counts);
    for (int c = 0; c < 4; ++c) {
        std::uint32_t peak = 0;
        for (int l = 0; l < 256; ++l)
            peak = std::max(peak, counts[c][l]);
        // Each channel is scaled so its peak becomes about 10000, then truncated; peak 2 gives
        // scale 5000, so a count of 1 becomes 5000. An empty channel keeps scale 1 and stays all
        // zero.
        const float scale = peak > 0 ? 10000.0f / static_cast<float>(peak) : 1.0f;
        for (int l = 0; l < 256; ++l)
            bins[c][l] = static_cast<std::int32_t>(static_cast<float>(counts[c][l]) * scale);
    }
    return true;
}

void low_and_high_colors(qv1::histogram_input& h, float lo, float hi)
{
    const std::int32_t* R = h.bins[0];
    const std::int32_t* G = h.bins[1];
    const std::int32_t* B = h.bins[2];
    const std::int32_t* Lu = h.bins[3];
    float total = 0.0f;
    for (int l = 0; l < 256; ++l)
        total += static_cast<float>(Lu[l]);

    int low_index = 0;
    float sum = 0.0f;
    // low_index is the first level where the cumulative luma reaches lo * total. With a zero total
    // the search stops at level 0 at once.
    for (int l = 0; l < 256; ++l) {
        sum += static_cast<float>(Lu[l]);
        if (sum >= lo * total) {
            low_index = l;
            break;
        }
    }
    int high_index = 255;
    sum = 0.0f;
    // high_index is found the same way, from level 255 downwards against hi * total.
    for (int l = 255; l >= 0; --l) {
        sum += static_cast<float>(Lu[l]);
        if (sum >= hi * total) {
            high_index = l;
            break;
        }
    }

    // low r, g, b sums; low r, g, b weights; the same for high.
    std::int64_t shared[12] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
    std::mutex mutex;
    // Each worker takes one red level a and visits every green level i and blue level j whose bins
    // are nonzero. Their mean level is C = (a + i + j) / 3 in integers, so 10, 20 and 31 give 20.
    // Combinations within one level of low_index feed the low sums, those within one of high_index
    // feed the high sums, and one combination may feed both.
    dispatch_apply(256, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t ua) {
        const int a = static_cast<int>(ua);
        std::int64_t part[12] = {};
        if (R[a] != 0) {
            for (int i = 0; i < 256; ++i) {
                if (G[i] == 0)
                    continue;
                for (int j = 0; j < 256; ++j) {
                    if (B[j] == 0)
                        continue;
                    const int C = (a + i + j) / 3;
                    const std::int64_t add[6] = {std::int64_t(a) * R[a], std::int64_t(i) * G[i],
                                                 std::int64_t(j) * B[j], R[a], G[i], B[j]};
                    if (C <= low_index + 1)
                        for (int k = 0; k < 6; ++k)
                            part[k] += add[k];
                    if (C >= high_index - 1)
                        for (int k = 0; k < 6; ++k)
                            part[6 + k] += add[k];
                }
            }
        }
        // Each worker's partial sums are merged once, under the lock.
        std::lock_guard<std::mutex> lock(mutex);
        for (int k = 0; k < 12; ++k)
            shared[k] += part[k];
    });
    float means[6];
    for (int e = 0; e < 2; ++e) {
        for (int c = 0; c < 3; ++c) {
            // Weights start at 1, so a weight above 1 has that 1 removed. A weight still at 1
            // means nothing was added, and its sum of 0 gives mean 0. The division is integer, so
            // a sum of 2550 over weight 100 gives 25, and the mean is capped at 255.
            std::int64_t w = shared[6 * e + 3 + c];
            if (w > 1)
                w -= 1;
            if (w == 0)
                w = 1;
            const std::uint64_t q = static_cast<std::uint64_t>(shared[6 * e + c]) / static_cast<std::uint64_t>(w);
            means[3 * e + c] = std::min(static_cast<float>(q), 255.0f);
        }
    }
    // Both colours get alpha 255, on the same 0 to 255 scale as the means.
    argb_float low{255.0f, means[0], means[1], means[2]};
    argb_float high{255.0f, means[3], means[4], means[5]};
    // An index left at the end of its range turns its colour into the grey of its component mean.
    if (low_index == 0)
        low.red = low.green = low.blue = ((low.red + low.green) + low.blue) / 3.0f;
    if (high_index == 255)
        high.red = high.green = high.blue = ((high.red + high.green) + high.blue) / 3.0f;
    h.low_index = low_index;
    h.high_index = high_index;
    h.low_color = low;
    h.high_color = high;
}

namespace {

float limit01(float x)
{
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    return x;
}

// The usual HSL hue-to-component step. t is wrapped once into 0..1; the result rises from p to q
// over the first sixth, holds q up to one half, falls back to p by two thirds and then stays at p.
float T(float t, float p, float q)
{
    if (t < 0.0f)
        t = t + 1.0f;
    if (t > 1.0f)
        t = t - 1.0f;
    if (t < 0.16666667f)
        return ((q - p) * 6.0f) * t + p;
    if (t < 0.5f)
        return q;
    if (t < 0.6666667f)
        return ((0.6666667f - t) * (q - p)) * 6.0f + p;
    return p;
}

int trunc_level(float c)
{
    // Truncates instead of rounding like level: 0.999 gives 254.745 and so level 254.
    const float x = c * 255.0f;
    if (std::isnan(x) || x <= 0.0f)
        return 0;
    if (x >= 255.0f)
        return 255;
    return static_cast<int>(x);
}

} // namespace

void color(const qv1::histogram_input& h, const argb_float& in, argb_float& out, float gamma, float saturation)
{
    // An invalid record leaves out untouched.
    if (!h.valid)
        return;
    const int lr = trunc_level(in.red), lg = trunc_level(in.green), lb = trunc_level(in.blue);
    const float cv[3] = {static_cast<float>(h.curves[0][lr]), static_cast<float>(h.curves[1][lg]),
                         static_cast<float>(h.curves[2][lb])};
    // Curve values are stretched so black_level maps to 0 and white_level to 255 over the
    // truncated span, then rounded to a level and returned to 0..1. With black 10 and white 210.7
    // the span is 200, so a curve value of 110 gives 127.5 and level 128.
    const float span = std::trunc(h.white_level - h.black_level);
    float s[3];
    for (int c = 0; c < 3; ++c)
        s[c] = static_cast<float>(level(((cv[c] - h.black_level) * 255.0f) / span)) / 255.0f;
    const float r = s[0], g = s[1], b = s[2];
    const float mx = std::max(std::max(r, g), b);
    const float mn = std::min(std::min(r, g), b);
    // Conversion to HSL. Lightness is the mid-range, hue in degrees comes from the largest
    // component's sector, and saturation uses the formula for the lightness half. A grey input
    // keeps H and S at 0.
    const float L = (mx + mn) * 0.5f;
    float H = 0.0f, S = 0.0f;
    if (mx != mn) {
        const float d = mx - mn;
        float hh;
        if (mx == r) {
            hh = (g - b) / d;
            if (g < b)
                hh = hh + 6.0f;
        } else if (mx == g) {
            hh = (b - r) / d + 2.0f;
        } else {
            hh = (r - g) / d + 4.0f;
        }
        S = L > 0.5f ? d / ((2.0f - mx) - mn) : d / (mx + mn);
        H = hh / 6.0f * 360.0f;
    }
    // Saturation is scaled and lightness is raised to 1 / gamma. A zero saturation gives grey;
    // otherwise HSL goes back to RGB, with the hue shifted a third up for red and a third down for
    // blue.
    const float S2 = S * saturation;
    const float L2 = powf(L, 1.0f / gamma);
    float rr, gg, bb;
    if (S2 == 0.0f) {
        rr = gg = bb = L2;
    } else {
        const float q = L2 < 0.5f ? (S2 + 1.0f) * L2 : (L2 + S2) - S2 * L2;
        const float p = (L2 + L2) - q;
        const float hn = H / 360.0f;
        rr = T(hn + 0.33333334f, p, q);
        gg = T(hn, p, q);
        bb = T(hn - 0.33333334f, p, q);
    }
    out.red = limit01(rr);
    out.green = limit01(gg);
    out.blue = limit01(bb);
}

void result_lut(qv1::histogram_input& h, float lo, float hi, float bp, float wp, float gamma, float filmic, float sat,
                std::vector<argb_float>& table)
{
    if (!h.valid)
        return;
    // low_and_high_colors writes its indices and colours into h first, the two engine steps then
    // work on the same record, and only after that is any grid point coloured from it.
    low_and_high_colors(h, lo, hi);
    qv1::calculate_black_white_points(h, bp, wp, filmic);
    qv1::calculate_gray_adjust(h, filmic);
    // Grid point (i, j, k) is red i/31, green j/31, blue k/31, stored at i * 1024 + j * 32 + k, so
    // (31, 31, 31) lands at 32767. table needs at least 32768 entries or at() throws. Every entry
    // gets alpha 255.
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            for (int k = 0; k < 32; ++k) {
                const argb_float grid{1.0f, static_cast<float>(i) / 31.0f, static_cast<float>(j) / 31.0f,
                                      static_cast<float>(k) / 31.0f};
                argb_float out{};
                color(h, grid, out, gamma, sat);
                table.at(i * 1024 + j * 32 + k) = {255.0f, out.red, out.green, out.blue};
            }
        }
    }
}

namespace {

// Each component is (v - u) * s + u. With s = 0 this returns u exactly whenever v - u is finite.
argb_float lerp(const argb_float& u, const argb_float& v, float s)
{
    return {(v.alpha - u.alpha) * s + u.alpha, (v.red - u.red) * s + u.red, (v.green - u.green) * s + u.green,
            (v.blue - u.blue) * s + u.blue};
}

} // namespace

void process_pixel(const std::vector<argb_float>& table, const argb_float& in, argb_float& out)
{
    int lower[3], upper[3];
    float f[3];
    const float c[3] = {in.red, in.green, in.blue};
    for (int k = 0; k < 3; ++k) {
        // Each component becomes grid units c * 31, clamped to 0..31.
        float t = c[k] * 31.0f;
        if (!(t > 0.0f))
            t = 0.0f;  // NaN and -0 too
        if (!(t < 31.0f))
            t = 31.0f;
        lower[k] = static_cast<int>(t);
        // At t = 31, lower and upper are both 31 and f is 0; otherwise upper is lower + 1. For
        // 0.5, t is 15.5, the points are 15 and 16, and f is 0.5.
        upper[k] = std::min(lower[k], 30) + 1;
        f[k] = t - static_cast<float>(lower[k]);
    }
    auto E = [&](int r, int g, int b) { return table.at(r * 1024 + g * 32 + b); };
    argb_float P[2][2];  // [green lower/upper][blue lower/upper]
    const int gi[2] = {lower[1], upper[1]}, bi[2] = {lower[2], upper[2]};
    // Red is interpolated first at the four green/blue corners, then green, then blue. This order
    // fixes the rounding that the kernels must reproduce.
    for (int g = 0; g < 2; ++g)
        for (int b = 0; b < 2; ++b)
            P[g][b] = lerp(E(lower[0], gi[g], bi[b]), E(upper[0], gi[g], bi[b]), f[0]);
    argb_float Q[2];
    for (int b = 0; b < 2; ++b)
        Q[b] = lerp(P[0][b], P[1][b], f[1]);
    const argb_float R = lerp(Q[0], Q[1], f[2]);
    // Alpha comes from the input, never from the table.
    const float alpha = in.alpha;
    out = {alpha, R.red, R.green, R.blue};
}

void reduce_preview_row(image& destination, const image& source, std::size_t a)
{
    // Box size in source pixels per destination pixel, at least 1. A NaN ratio from 0 / 0 also
    // becomes 1, so upscaling reads single pixels.
    float sx = static_cast<float>(source.width) / static_cast<float>(destination.width);
    float sy = static_cast<float>(source.height) / static_cast<float>(destination.height);
    if (!(sx >= 1.0f))
        sx = 1.0f;
    if (!(sy >= 1.0f))
        sy = 1.0f;
    const std::size_t drow = destination.bottom_up ? destination.height - 1 - a : a;
    float* out = reinterpret_cast<float*>(static_cast<std::uint8_t*>(destination.data) + drow * destination.row_bytes);
    // The box's source rows run from sy * a to sy * (a + 1), each truncated and capped at the
    // height. 5 source rows over 2 destination rows give boxes 0..2 and 2..5.
    const std::size_t r0 = std::min(static_cast<std::size_t>(sy * static_cast<float>(a)), source.height);
    const std::size_t r1 = std::min(static_cast<std::size_t>(sy * static_cast<float>(a + 1)), source.height);
    for (std::size_t i = 0; i < destination.width; ++i) {
        float* px = out + 4 * i;
        // Each pixel is zeroed first, so an unknown source format or an empty box leaves
        // transparent black.
        px[0] = px[1] = px[2] = px[3] = 0.0f;
        if (source.format < 0 || source.format > 6)
            continue;
        const std::size_t c0 = std::min(static_cast<std::size_t>(sx * static_cast<float>(i)), source.width);
        const std::size_t c1 = std::min(static_cast<std::size_t>(sx * static_cast<float>(i + 1)), source.width);
        float sum[4] = {0, 0, 0, 0};
        std::size_t n = 0;
        for (std::size_t r = r0; r < r1; ++r) {
            for (std::size_t c = c0; c < c1; ++c) {
                const argb_float p = decode(source, stored_row(source, r), c);
                sum[0] += p.alpha;
                sum[1] += p.red;
                sum[2] += p.green;
                sum[3] += p.blue;
                ++n;
            }
        }
        // A box is empty when it starts at the source edge, as happens for columns past the source
        // width when upscaling.
        if (n == 0)
            continue;
        // Means are clamped to 0..1, with NaN sent to 0, and written in ARGB order.
        for (int k = 0; k < 4; ++k) {
            float m = sum[k] / static_cast<float>(n);
            if (!(m > 0.0f))
                m = 0.0f;
            if (!(m < 1.0f))
                m = 1.0f;
            px[k] = m;
        }
    }
}

} // namespace literal
