#include "tonvane/color_analysis.h"

#include <cmath>
#include <cstring>

#include "platform/dispatch.h"
#include "tonvane/levels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace qv1 {
namespace {

// Single-precision thirds and sixth of the HSL conversion.
constexpr float one_third = 0.33333334f;
constexpr float one_sixth = 0.16666667f;
constexpr float two_thirds = 0.6666667f;

inline float limit01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// 8-bit level of a component in 0 to 1: truncated, limited to 0 to 255.
inline int truncate_to_level(float c)
{
    const float x = c * 255.0f;
    if (!(x > 0.0f))
        return 0;
    if (x >= 255.0f)
        return 255;
    return static_cast<int>(x);
}

inline float grid_component(std::size_t n)
{
    return static_cast<float>(n) / 31.0f;
}

// The level stretch of one curve value, as a component in 0 to 1. A span of
// 0 divides by zero: infinities land on 0 or 255 and NaN on 0.
inline float stretch(std::uint8_t v, float black_level, float span)
{
    const float x = ((static_cast<float>(v) - black_level) * 255.0f) / span;
    return static_cast<float>(round_to_level(x)) / 255.0f;
}

inline float hue_to_rgb(float t, float p, float q)
{
    if (t < 0.0f)
        t += 1.0f;
    if (t > 1.0f)
        t -= 1.0f;
    if (t < one_sixth)
        return ((q - p) * 6.0f) * t + p;
    if (t < 0.5f)
        return q;
    if (t < two_thirds)
        return ((two_thirds - t) * (q - p)) * 6.0f + p;
    return p;
}

// Gamma and saturation of a stretched colour in HSL space.
inline void adjust_hsl(float r, float g, float b, float inv_gamma, float saturation, argb_float& out)
{
    float mx = r, mn = r;
    if (g > mx) mx = g;
    if (b > mx) mx = b;
    if (g < mn) mn = g;
    if (b < mn) mn = b;
    const float l = (mx + mn) * 0.5f;
    float hue = 0.0f, s = 0.0f;
    if (mx != mn) {
        const float d = mx - mn;
        float hh;
        if (mx == r) {
            hh = (g - b) / d;
            if (g < b)
                hh += 6.0f;
        } else if (mx == g) {
            hh = (b - r) / d + 2.0f;
        } else {
            hh = (r - g) / d + 4.0f;
        }
        s = l > 0.5f ? d / ((2.0f - mx) - mn) : d / (mx + mn);
        hue = hh / 6.0f * 360.0f;
    }
    const float s2 = s * saturation;
    const float l2 = powf(l, inv_gamma);
    if (s2 == 0.0f) {
        out.red = out.green = out.blue = limit01(l2);
        return;
    }
    const float q = l2 < 0.5f ? (s2 + 1.0f) * l2 : (l2 + s2) - s2 * l2;
    const float p = (l2 + l2) - q;
    const float hn = hue / 360.0f;
    out.red = limit01(hue_to_rgb(hn + one_third, p, q));
    out.green = limit01(hue_to_rgb(hn, p, q));
    out.blue = limit01(hue_to_rgb(hn - one_third, p, q));
}

#if defined(__SSE2__)

// Four blue grid points at once: the same operations as adjust_hsl, lane by
// lane, with every branch turned into a select, so the results are identical
// and no lane waits on a mispredicted branch.
inline __m128 select(__m128 mask, __m128 if_true, __m128 if_false)
{
    return _mm_or_ps(_mm_and_ps(mask, if_true), _mm_andnot_ps(mask, if_false));
}

inline __m128 limit01_4(__m128 x)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    return select(_mm_cmplt_ps(x, zero), zero, select(_mm_cmpgt_ps(x, one), one, x));
}

inline __m128 hue_to_rgb4(__m128 t, __m128 p, __m128 q)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    t = select(_mm_cmplt_ps(t, zero), _mm_add_ps(t, one), t);
    t = select(_mm_cmpgt_ps(t, one), _mm_sub_ps(t, one), t);
    const __m128 qp = _mm_sub_ps(q, p);
    const __m128 rising = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(qp, _mm_set1_ps(6.0f)), t), p);
    const __m128 two_thirds4 = _mm_set1_ps(two_thirds);
    const __m128 falling = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(two_thirds4, t), qp), _mm_set1_ps(6.0f)), p);
    return select(_mm_cmplt_ps(t, _mm_set1_ps(one_sixth)), rising,
                  select(_mm_cmplt_ps(t, _mm_set1_ps(0.5f)), q, select(_mm_cmplt_ps(t, two_thirds4), falling, p)));
}

void adjust_hsl4(float red, float green, const float* blue, float inv_gamma, float saturation, argb_float* out)
{
    const __m128 r = _mm_set1_ps(red), g = _mm_set1_ps(green), b = _mm_loadu_ps(blue);
    const __m128 mx = _mm_max_ps(b, _mm_max_ps(g, r));  // (x > m) ? x : m, as in adjust_hsl
    const __m128 mn = _mm_min_ps(b, _mm_min_ps(g, r));
    const __m128 l = _mm_mul_ps(_mm_add_ps(mx, mn), _mm_set1_ps(0.5f));
    const __m128 grey_in = _mm_cmpeq_ps(mx, mn);
    const __m128 d = _mm_sub_ps(mx, mn);
    // Lanes with d = 0 divide by zero here; their results are replaced below.
    __m128 h_r = _mm_div_ps(_mm_sub_ps(g, b), d);
    h_r = select(_mm_cmplt_ps(g, b), _mm_add_ps(h_r, _mm_set1_ps(6.0f)), h_r);
    const __m128 h_g = _mm_add_ps(_mm_div_ps(_mm_sub_ps(b, r), d), _mm_set1_ps(2.0f));
    const __m128 h_b = _mm_add_ps(_mm_div_ps(_mm_sub_ps(r, g), d), _mm_set1_ps(4.0f));
    const __m128 hh = select(_mm_cmpeq_ps(mx, r), h_r, select(_mm_cmpeq_ps(mx, g), h_g, h_b));
    const __m128 s_high = _mm_div_ps(d, _mm_sub_ps(_mm_sub_ps(_mm_set1_ps(2.0f), mx), mn));
    const __m128 s_low = _mm_div_ps(d, _mm_add_ps(mx, mn));
    const __m128 s = select(grey_in, _mm_setzero_ps(), select(_mm_cmpgt_ps(l, _mm_set1_ps(0.5f)), s_high, s_low));
    const __m128 hue = select(grey_in, _mm_setzero_ps(),
                              _mm_mul_ps(_mm_div_ps(hh, _mm_set1_ps(6.0f)), _mm_set1_ps(360.0f)));
    const __m128 s2 = _mm_mul_ps(s, _mm_set1_ps(saturation));

    alignas(16) float lightness[4];
    _mm_store_ps(lightness, l);
    for (float& v : lightness)
        v = powf(v, inv_gamma);
    const __m128 l2 = _mm_load_ps(lightness);

    const __m128 q = select(_mm_cmplt_ps(l2, _mm_set1_ps(0.5f)), _mm_mul_ps(_mm_add_ps(s2, _mm_set1_ps(1.0f)), l2),
                            _mm_sub_ps(_mm_add_ps(l2, s2), _mm_mul_ps(s2, l2)));
    const __m128 p = _mm_sub_ps(_mm_add_ps(l2, l2), q);
    const __m128 hn = _mm_div_ps(hue, _mm_set1_ps(360.0f));
    const __m128 grey_out = _mm_cmpeq_ps(s2, _mm_setzero_ps());
    const __m128 l2c = limit01_4(l2);
    __m128 rr = select(grey_out, l2c, limit01_4(hue_to_rgb4(_mm_add_ps(hn, _mm_set1_ps(one_third)), p, q)));
    __m128 gg = select(grey_out, l2c, limit01_4(hue_to_rgb4(hn, p, q)));
    __m128 bb = select(grey_out, l2c, limit01_4(hue_to_rgb4(_mm_sub_ps(hn, _mm_set1_ps(one_third)), p, q)));
    __m128 aa = _mm_set1_ps(255.0f);
    _MM_TRANSPOSE4_PS(aa, rr, gg, bb);  // rows become entries alpha, red, green, blue
    _mm_storeu_ps(&out[0].alpha, aa);
    _mm_storeu_ps(&out[1].alpha, rr);
    _mm_storeu_ps(&out[2].alpha, gg);
    _mm_storeu_ps(&out[3].alpha, bb);
}

#endif

// The single-precision luma total and running sums, added in level order.
float luma_total(const histogram_input& h)
{
    float total = 0.0f;
    for (int l = 0; l < histogram_levels; ++l)
        total += static_cast<float>(h.bins[3][l]);
    return total;
}

// Counts of level pairs: pairs[s] = number of (x, y) with s = x + y and both
// bins non-zero. With prefix sums this replaces the innermost two loops over
// level triples by one look-up per level, with the same integer results.
struct pair_counts {
    std::int64_t prefix[511];  // prefix[s] = pairs with sum <= s
    std::int64_t total;

    pair_counts(const std::int32_t* x, const std::int32_t* y)
    {
        std::int32_t pairs[511] = {};
        std::int32_t ny[256];
        for (int j = 0; j < 256; ++j)
            ny[j] = y[j] != 0 ? 1 : 0;
        for (int i = 0; i < 256; ++i) {
            if (x[i] == 0)
                continue;
            std::int32_t* row = pairs + i;
            for (int j = 0; j < 256; ++j)
                row[j] += ny[j];
        }
        std::int64_t run = 0;
        for (int s = 0; s < 511; ++s) {
            run += pairs[s];
            prefix[s] = run;
        }
        total = run;
    }

    // Pairs whose sum is at most `s`.
    std::int64_t at_most(int s) const
    {
        if (s < 0)
            return 0;
        return prefix[s > 510 ? 510 : s];
    }
};

struct mean_sums {
    std::int64_t sum = 0;
    std::int64_t weight = 1;
};

float mean_of(const mean_sums& m)
{
    std::int64_t w = m.weight;
    if (w > 1)
        --w;
    if (w == 0)
        w = 1;
    float mean = static_cast<float>(static_cast<std::uint64_t>(m.sum) / static_cast<std::uint64_t>(w));
    return mean > 255.0f ? 255.0f : mean;
}

} // namespace

void fill_identity_lut(argb_float* table)
{
    for (std::size_t i = 0; i < lut_edge; ++i)
        for (std::size_t j = 0; j < lut_edge; ++j)
            for (std::size_t k = 0; k < lut_edge; ++k)
                table[i * 1024 + j * 32 + k] = {1.0f, grid_component(i), grid_component(j), grid_component(k)};
}

void calculate_low_and_high_colors(histogram_input& h, float lo, float hi)
{
    const std::int32_t* lu = h.bins[3];
    const float total = luma_total(h);

    int low_index = 0;
    float run = 0.0f;
    for (int l = 0; l < histogram_levels; ++l) {
        run += static_cast<float>(lu[l]);
        if (run >= lo * total) {
            low_index = l;
            break;
        }
    }
    int high_index = 255;
    run = 0.0f;
    for (int l = histogram_levels - 1; l >= 0; --l) {
        run += static_cast<float>(lu[l]);
        if (run >= hi * total) {
            high_index = l;
            break;
        }
    }

    // A level triple (a, i, j) counts for the low colour when
    // (a + i + j) / 3 <= low_index + 1, i.e. a + i + j <= 3 × low_index + 5,
    // and for the high colour when (a + i + j) / 3 >= high_index - 1, i.e.
    // a + i + j >= 3 × (high_index - 1).
    const int low_limit = 3 * (low_index + 1) + 2;
    const int high_limit = 3 * (high_index - 1);
    mean_sums low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        const std::int32_t* self = h.bins[c];
        const pair_counts others(h.bins[c == 0 ? 1 : 0], h.bins[c == 2 ? 1 : 2]);
        for (int x = 0; x < histogram_levels; ++x) {
            if (self[x] == 0)
                continue;
            const std::int64_t n_low = others.at_most(low_limit - x);
            const std::int64_t n_high = others.total - others.at_most(high_limit - x - 1);
            const std::int64_t value = static_cast<std::int64_t>(x) * self[x];
            low[c].sum += value * n_low;
            low[c].weight += static_cast<std::int64_t>(self[x]) * n_low;
            high[c].sum += value * n_high;
            high[c].weight += static_cast<std::int64_t>(self[x]) * n_high;
        }
    }

    argb_float low_color{255.0f, mean_of(low[0]), mean_of(low[1]), mean_of(low[2])};
    argb_float high_color{255.0f, mean_of(high[0]), mean_of(high[1]), mean_of(high[2])};
    if (low_index == 0) {
        const float grey = ((low_color.red + low_color.green) + low_color.blue) / 3.0f;
        low_color.red = low_color.green = low_color.blue = grey;
    }
    if (high_index == 255) {
        const float grey = ((high_color.red + high_color.green) + high_color.blue) / 3.0f;
        high_color.red = high_color.green = high_color.blue = grey;
    }
    h.low_index = low_index;
    h.high_index = high_index;
    h.low_color = low_color;
    h.high_color = high_color;
}

void calculate_black_white_points(histogram_input& h, float bp, float wp, float filmic)
{
    const std::int32_t* lu = h.bins[3];
    const float total = luma_total(h);
    float black_base = 0.0f, white_base = 255.0f;
    const float t1 = total * 0.001f;
    const float t10 = total * 0.1f;

    float black_raw = 0.0f;
    float run = 0.0f;
    if (bp <= 0.1f) {
        for (int l = 0; l < histogram_levels; ++l) {
            run += static_cast<float>(lu[l]);
            if (run >= t1) {
                black_base = static_cast<float>(l);
                black_raw = (bp / 0.1f) * static_cast<float>(l);
                break;
            }
        }
    } else {
        bool have_base = false;
        for (int l = 0; l < histogram_levels; ++l) {
            run += static_cast<float>(lu[l]);
            if (run >= t1 && !have_base) {
                black_base = static_cast<float>(l);
                have_base = true;
            }
            if (run >= t10) {
                black_raw = (bp / 10.0f) * (static_cast<float>(l) - black_base) + black_base;
                break;
            }
        }
    }

    float white_raw = 255.0f;
    run = 0.0f;
    if (wp <= 0.1f) {
        for (int l = histogram_levels - 1; l >= 0; --l) {
            run += static_cast<float>(lu[l]);
            if (run >= t1) {
                white_base = static_cast<float>(l);
                white_raw = static_cast<float>(255 - l) * (wp / -0.1f + 1.0f) + static_cast<float>(l);
                break;
            }
        }
    } else {
        bool have_base = false;
        for (int l = histogram_levels - 1; l >= 0; --l) {
            run += static_cast<float>(lu[l]);
            if (run > t1 && !have_base) {
                white_base = static_cast<float>(l);
                have_base = true;
            }
            if (run >= t10) {
                white_raw = (white_base - static_cast<float>(l)) * (wp / -10.0f + 1.0f) + static_cast<float>(l);
                break;
            }
        }
    }

    const double soften = 1.0 - static_cast<double>(filmic);
    h.black_base = black_base;
    h.white_base = white_base;
    h.black_level = static_cast<float>(static_cast<double>(black_raw) + soften * -static_cast<double>(black_base));
    h.white_level = static_cast<float>(static_cast<double>(white_raw) + soften * static_cast<double>(255.0f - white_base));
}

void calculate_gray_adjust(histogram_input& h, float filmic)
{
    const argb_float none_low{255.0f, 0.0f, 0.0f, 0.0f};
    argb_float s0 = none_low, d0 = none_low;
    if (h.low_index > 0 && h.low_color != none_low) {
        s0 = h.low_color;
        const float m = ((s0.red + s0.green) + s0.blue) / 3.0f;
        d0 = {255.0f, m * filmic, m * filmic, m * filmic};
    }
    const argb_float none_high{255.0f, 255.0f, 255.0f, 255.0f};
    argb_float s1 = none_high, d1 = none_high;
    if (h.high_index <= 254 && h.high_color != none_low) {
        s1 = h.high_color;
        const float m = ((s1.red + s1.green) + s1.blue) / 3.0f;
        const float t = (m - 255.0f) * filmic + 255.0f;
        d1 = {255.0f, t, t, t};
    }
    const float src0[3] = {s0.red, s0.green, s0.blue}, dst0[3] = {d0.red, d0.green, d0.blue};
    const float src1[3] = {s1.red, s1.green, s1.blue}, dst1[3] = {d1.red, d1.green, d1.blue};
    for (int c = 0; c < 3; ++c) {
        for (int level = 0; level < histogram_levels; ++level) {
            const float m = static_cast<float>(level);
            int v;
            if (m <= src0[c]) {
                const float x = (dst0[c] - src0[c]) + m;
                v = static_cast<int>(x > 0.0f ? x : 0.0f);
            } else if (m >= src1[c]) {
                const float x = (dst1[c] - src1[c]) + m;
                v = static_cast<int>(x < 255.0f ? x : 255.0f);
            } else {
                v = static_cast<int>(lroundf((dst1[c] - dst0[c]) * ((m - src0[c]) / (src1[c] - src0[c])) + dst0[c]));
            }
            h.curves[c][level] = static_cast<std::uint8_t>(v);
        }
    }
}

void calculate_color(const histogram_input& h, const argb_float& in, argb_float& out, float gamma, float saturation)
{
    if (!h.valid)
        return;
    const float span = std::trunc(h.white_level - h.black_level);
    const float r = stretch(h.curves[0][truncate_to_level(in.red)], h.black_level, span);
    const float g = stretch(h.curves[1][truncate_to_level(in.green)], h.black_level, span);
    const float b = stretch(h.curves[2][truncate_to_level(in.blue)], h.black_level, span);
    adjust_hsl(r, g, b, 1.0f / gamma, saturation, out);
}

void calculate_result_lut(histogram_input& h, const lut_settings& s, argb_float* table)
{
    if (!h.valid)
        return;
    calculate_low_and_high_colors(h, s.lo, s.hi);
    calculate_black_white_points(h, s.bp, s.wp, s.filmic);
    calculate_gray_adjust(h, s.filmic);

    // Curves and stretch depend on one axis each: 3 × 32 values instead of
    // three per grid point.
    const float span = std::trunc(h.white_level - h.black_level);
    float axis[3][lut_edge];
    for (int c = 0; c < 3; ++c)
        for (std::size_t n = 0; n < lut_edge; ++n)
            axis[c][n] = stretch(h.curves[c][truncate_to_level(grid_component(n))], h.black_level, span);

    const float inv_gamma = 1.0f / s.gamma;
    const float saturation = s.sat;
    dispatch_apply(lut_edge, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t i) {
        argb_float* slab = table + i * lut_edge * lut_edge;
        for (std::size_t j = 0; j < lut_edge; ++j) {
#if defined(__SSE2__)
            for (std::size_t k = 0; k < lut_edge; k += 4)
                adjust_hsl4(axis[0][i], axis[1][j], &axis[2][k], inv_gamma, saturation, slab + j * lut_edge + k);
#else
            for (std::size_t k = 0; k < lut_edge; ++k) {
                argb_float& e = slab[j * lut_edge + k];
                e.alpha = 255.0f;
                adjust_hsl(axis[0][i], axis[1][j], axis[2][k], inv_gamma, saturation, e);
            }
#endif
        }
    });
}

} // namespace qv1
