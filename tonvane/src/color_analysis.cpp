/*
 * Turns a stored input histogram into tone settings and a colour look-up table.
 * calculate_result_lut runs three analyses in a fixed order: low and high colours from the luma
 * percentiles, then black and white levels, then per-channel grey curves built from the first
 * step's colours. All results are written back into the histogram record. It then evaluates curve,
 * level stretch and an HSL gamma and saturation step on a 32 × 32 × 32 grid, one red slab per
 * dispatch task, through AVX, SSE2 or scalar lanes that share hsl_lanes.h. calculate_color applies
 * the same chain to a single colour and needs the record those analyses filled.
 */
#include "tonvane/color_analysis.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/dispatch.h"
#include "tonvane/levels.h"
#include "tonvane/lut_kernel.h"
#include "color_table_avx.h"
#include "hsl_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace qv1 {
namespace {

// When set, table builds skip the AVX row kernel even on CPUs that have it. It is read with
// relaxed order at the start of each build, so a change takes effect from the next build.
std::atomic<bool> baseline_only{false};

// 8-bit level of a component in 0 to 1: truncated, limited to 0 to 255.
inline int truncate_to_level(float c)
{
    const float x = c * 255.0f;
    // The negated test sends NaN to 0 as well as negatives. Example: 0.5 gives 127.5, truncated to
    // 127.
    if (!(x > 0.0f))
        return 0;
    if (x >= 255.0f)
        return 255;
    return static_cast<int>(x);
}

inline float grid_component(std::size_t n)
{
    // Grid point n of 32 along one axis: 0 gives 0.0 and 31 gives exactly 1.0.
    return static_cast<float>(n) / 31.0f;
}

// The level stretch of one curve value, as a level. A span of 0 divides by
// zero: infinities land on 0 or 255 and NaN on 0.
inline int stretch_level(std::uint8_t v, float black_level, float span)
{
    // Example: v = 128, black level 10 and span 200 give 118 × 255 / 200 = 150.45, which rounds to
    // level 150.
    return round_to_level(((static_cast<float>(v) - black_level) * 255.0f) / span);
}

// The stretched level as a component in 0 to 1.
inline float level_component(int level)
{
    return static_cast<float>(level) / 255.0f;
}

// One lane for hsl_lanes.h: the single-colour conversion and the portable build.
struct scalar_lane {
    static constexpr std::size_t lanes = 1;
    float v;
    // Comparisons return a zero value with this flag set, and select reads only the flag, so a
    // comparison result is never used as a number.
    bool mask = false;
    static scalar_lane set(float x) { return {x}; }
    static scalar_lane load(const float* p) { return {*p}; }
    void store(float* p) const { *p = v; }
};

inline scalar_lane operator+(scalar_lane a, scalar_lane b) { return {a.v + b.v}; }
inline scalar_lane operator-(scalar_lane a, scalar_lane b) { return {a.v - b.v}; }
inline scalar_lane operator*(scalar_lane a, scalar_lane b) { return {a.v * b.v}; }
inline scalar_lane operator/(scalar_lane a, scalar_lane b) { return {a.v / b.v}; }
inline scalar_lane operator<(scalar_lane a, scalar_lane b) { return {0.0f, a.v < b.v}; }
inline scalar_lane operator>(scalar_lane a, scalar_lane b) { return {0.0f, a.v > b.v}; }
inline scalar_lane operator==(scalar_lane a, scalar_lane b) { return {0.0f, a.v == b.v}; }
inline scalar_lane max(scalar_lane a, scalar_lane b) { return a.v > b.v ? a : b; }
inline scalar_lane min(scalar_lane a, scalar_lane b) { return a.v < b.v ? a : b; }
inline scalar_lane select(scalar_lane mask, scalar_lane if_true, scalar_lane if_false)
{
    return mask.mask ? if_true : if_false;
}

// Writes red, green and blue; the alpha is the caller's.
inline void store_entries(scalar_lane, scalar_lane r, scalar_lane g, scalar_lane b, argb_float* out)
{
    out->red = r.v;
    out->green = g.v;
    out->blue = b.v;
}

#if defined(__SSE2__)

// Four lanes of SSE2 for hsl_lanes.h.
struct sse_lanes {
    static constexpr std::size_t lanes = 4;
    __m128 v;
    static sse_lanes set(float x) { return {_mm_set1_ps(x)}; }
    static sse_lanes load(const float* p) { return {_mm_loadu_ps(p)}; }
    void store(float* p) const { _mm_storeu_ps(p, v); }
};

inline sse_lanes operator+(sse_lanes a, sse_lanes b) { return {_mm_add_ps(a.v, b.v)}; }
inline sse_lanes operator-(sse_lanes a, sse_lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
inline sse_lanes operator*(sse_lanes a, sse_lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
inline sse_lanes operator/(sse_lanes a, sse_lanes b) { return {_mm_div_ps(a.v, b.v)}; }
inline sse_lanes operator<(sse_lanes a, sse_lanes b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline sse_lanes operator>(sse_lanes a, sse_lanes b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline sse_lanes operator==(sse_lanes a, sse_lanes b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
inline sse_lanes max(sse_lanes a, sse_lanes b) { return {_mm_max_ps(a.v, b.v)}; }
inline sse_lanes min(sse_lanes a, sse_lanes b) { return {_mm_min_ps(a.v, b.v)}; }

// Comparison masks are all ones or all zeros per lane, so and, andnot and or pick each lane whole
// without a blend instruction.
inline sse_lanes select(sse_lanes mask, sse_lanes if_true, sse_lanes if_false)
{
    return {_mm_or_ps(_mm_and_ps(mask.v, if_true.v), _mm_andnot_ps(mask.v, if_false.v))};
}

// Turns four grid points held lane by lane into four consecutive argb_float entries. It takes each
// entry to be four floats starting at alpha, and it writes alpha too.
inline void store_entries(sse_lanes a, sse_lanes r, sse_lanes g, sse_lanes b, argb_float* out)
{
    _MM_TRANSPOSE4_PS(a.v, r.v, g.v, b.v);  // rows become entries alpha, red, green, blue
    _mm_storeu_ps(&out[0].alpha, a.v);
    _mm_storeu_ps(&out[1].alpha, r.v);
    _mm_storeu_ps(&out[2].alpha, g.v);
    _mm_storeu_ps(&out[3].alpha, b.v);
}

#endif

// The single-precision luma total and running sums, added in level order.
float luma_total(const histogram_input& h)
{
    // This adds in the same order as the callers' running sums, so a scan that reaches every level
    // ends with run equal to this total, and a threshold of 1.0 × total is met.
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
    // Number of pairs over all sums, equal to prefix[510].
    std::int64_t total;

    pair_counts(const std::int32_t* x, const std::int32_t* y)
    {
        // Sums run from 0 to 510, one slot for each possible x + y.
        std::int32_t pairs[511] = {};
        std::int32_t ny[256];
        for (int j = 0; j < 256; ++j)
            ny[j] = y[j] != 0 ? 1 : 0;
        for (int i = 0; i < 256; ++i) {
            if (x[i] == 0)
                continue;
            // Row i is pairs offset by i, so adding y's non-zero flags at row[j] credits sum i +
            // j. Each pair counts once, whatever its bin heights.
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
        // Negative limits count nothing, and limits above 510 count every pair.
        if (s < 0)
            return 0;
        return prefix[s > 510 ? 510 : s];
    }
};

// Mean of red, green and blue, summed in that order.
inline float grey_of(const argb_float& c)
{
    return ((c.red + c.green) + c.blue) / 3.0f;
}

// A weighted sum of levels and its weight. The weight starts at 1 and mean_of removes that 1
// again, so an empty sum gives mean 0 instead of a division by zero.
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
    // Integer division truncates before conversion, and the mean is then limited to 255. Example:
    // sum 300 and weight 1 + 3 give divisor 3, so mean 100.
    float mean = static_cast<float>(static_cast<std::uint64_t>(m.sum) / static_cast<std::uint64_t>(w));
    return mean > 255.0f ? 255.0f : mean;
}

} // namespace

void set_table_build_baseline_only(bool only)
{
    baseline_only.store(only, std::memory_order_relaxed);
}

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

    // low_index is the first level, scanning up, whose running luma count reaches lo × total.
    // high_index is the first level, scanning down, that reaches hi × total. If no level reaches
    // the threshold, the defaults 0 and 255 stay.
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
    // Example: low_index 10 gives low_limit 35, and high_index 250 gives high_limit 747. With x =
    // 20, the other two levels must sum to at most 15 for the low colour.
    const int high_limit = 3 * (high_index - 1);
    mean_sums low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        const std::int32_t* self = h.bins[c];
        // The other two channels: green and blue for red, red and blue for green, red and green
        // for blue.
        const pair_counts others(h.bins[c == 0 ? 1 : 0], h.bins[c == 2 ? 1 : 2]);
        for (int x = 0; x < histogram_levels; ++x) {
            if (self[x] == 0)
                continue;
            const std::int64_t n_low = others.at_most(low_limit - x);
            // Pairs with sum at least high_limit − x, found as all pairs minus those at or below
            // one less.
            const std::int64_t n_high = others.total - others.at_most(high_limit - x - 1);
            const std::int64_t value = static_cast<std::int64_t>(x) * self[x];
            // Each level x is weighted by its bin height times the number of qualifying level
            // pairs. The mean is therefore the bin-weighted average level among the qualifying
            // triples.
            low[c].sum += value * n_low;
            low[c].weight += static_cast<std::int64_t>(self[x]) * n_low;
            high[c].sum += value * n_high;
            high[c].weight += static_cast<std::int64_t>(self[x]) * n_high;
        }
    }

    argb_float low_color{255.0f, mean_of(low[0]), mean_of(low[1]), mean_of(low[2])};
    argb_float high_color{255.0f, mean_of(high[0]), mean_of(high[1]), mean_of(high[2])};
    // At the extreme indices the colour is made neutral: its three components are replaced by
    // their mean.
    if (low_index == 0)
        low_color.red = low_color.green = low_color.blue = grey_of(low_color);
    if (high_index == 255)
        high_color.red = high_color.green = high_color.blue = grey_of(high_color);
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
    // Thresholds are 0.1 % and 10 % of the luma total. For bp up to 0.1 the black level scales the
    // 0.1 % level up from 0; above that, it moves from that level toward the 10 % level.
    const float t1 = total * 0.001f;
    const float t10 = total * 0.1f;

    float black_raw = 0.0f;
    float run = 0.0f;
    if (bp <= 0.1f) {
        for (int l = 0; l < histogram_levels; ++l) {
            run += static_cast<float>(lu[l]);
            if (run >= t1) {
                black_base = static_cast<float>(l);
                // Example: bp 0.05 with the 0.1 % level at 20 gives 10.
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
                // Example: bp 5, base 20 and a 10 % level of 60 give 0.5 × 40 + 20 = 40. A bp just
                // above 0.1 stays close to base, so this branch joins the first one.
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
                // wp 0 keeps 255, and wp 0.1 gives the 0.1 % level itself. Example: level 240 and
                // wp 0.05 give 15 × 0.5 + 240 = 247.5.
                white_raw = static_cast<float>(255 - l) * (wp / -0.1f + 1.0f) + static_cast<float>(l);
                break;
            }
        }
    } else {
        bool have_base = false;
        for (int l = histogram_levels - 1; l >= 0; --l) {
            run += static_cast<float>(lu[l]);
            // Here the count must exceed t1 instead of reaching it, unlike the black scan.
            if (run > t1 && !have_base) {
                white_base = static_cast<float>(l);
                have_base = true;
            }
            if (run >= t10) {
                // Example: base 240, a 10 % level of 200 and wp 5 give 40 × 0.5 + 200 = 220; wp 10
                // gives the 10 % level.
                white_raw = (white_base - static_cast<float>(l)) * (wp / -10.0f + 1.0f) + static_cast<float>(l);
                break;
            }
        }
    }

    // With filmic 1 the levels are the raw values. With filmic 0 the black level drops by
    // black_base and the white level rises by 255 − white_base, so in the bp 5 example 40 becomes
    // 20. The sums are computed in double, then narrowed.
    const double soften = 1.0 - static_cast<double>(filmic);
    h.black_base = black_base;
    h.white_base = white_base;
    h.black_level = static_cast<float>(static_cast<double>(black_raw) + soften * -static_cast<double>(black_base));
    h.white_level = static_cast<float>(static_cast<double>(white_raw) + soften * static_cast<double>(255.0f - white_base));
}

void calculate_gray_adjust(histogram_input& h, float filmic)
{
    // Source and target of the dark anchor. The defaults (0 to 0) leave the low end unchanged.
    const argb_float none_low{255.0f, 0.0f, 0.0f, 0.0f};
    argb_float s0 = none_low, d0 = none_low;
    if (h.low_index > 0 && h.low_color != none_low) {
        s0 = h.low_color;
        const float m = grey_of(s0);
        // The low colour is sent to its own grey scaled by filmic: filmic 0 maps it to black and
        // filmic 1 to its grey.
        d0 = {255.0f, m * filmic, m * filmic, m * filmic};
    }
    const argb_float none_high{255.0f, 255.0f, 255.0f, 255.0f};
    argb_float s1 = none_high, d1 = none_high;
    if (h.high_index <= 254 && h.high_color != none_low) {
        s1 = h.high_color;
        const float m = grey_of(s1);
        // The target grey moves from 255 at filmic 0 to the colour's own grey at filmic 1.
        const float t = (m - 255.0f) * filmic + 255.0f;
        d1 = {255.0f, t, t, t};
    }
    const float src0[3] = {s0.red, s0.green, s0.blue}, dst0[3] = {d0.red, d0.green, d0.blue};
    const float src1[3] = {s1.red, s1.green, s1.blue}, dst1[3] = {d1.red, d1.green, d1.blue};
    // In each channel's curve, levels up to the dark anchor shift by that anchor's offset, and
    // levels from the light anchor up shift by its offset. Levels between them interpolate
    // linearly. With both anchors at their defaults the curve is the identity.
    for (int c = 0; c < 3; ++c) {
        for (int level = 0; level < histogram_levels; ++level) {
            const float m = static_cast<float>(level);
            int v;
            if (m <= src0[c]) {
                const float x = (dst0[c] - src0[c]) + m;
                // Truncated and limited at 0. Example: source 30, target 12 and level 10 give −8,
                // so 0.
                v = static_cast<int>(x > 0.0f ? x : 0.0f);
            } else if (m >= src1[c]) {
                const float x = (dst1[c] - src1[c]) + m;
                v = static_cast<int>(x < 255.0f ? x : 255.0f);
            } else {
                // Reached only when src0 < m < src1, so the divisor is never zero. The rounded
                // result lies between the two targets.
                v = static_cast<int>(lroundf((dst1[c] - dst0[c]) * ((m - src0[c]) / (src1[c] - src0[c])) + dst0[c]));
            }
            h.curves[c][level] = static_cast<std::uint8_t>(v);
        }
    }
}

void calculate_color(const histogram_input& h, const argb_float& in, argb_float& out, float gamma, float saturation)
{
    // An invalid record leaves out untouched.
    if (!h.valid)
        return;
    // Same truncated span expression as calculate_result_lut.
    const float span = std::trunc(h.white_level - h.black_level);
    // Each component is truncated to a level, passed through its channel's grey curve, then
    // stretched. Example: red 0.5 gives level 127. If the curve keeps 127, black 10 and span 235
    // give 117 × 255 / 235 ≈ 126.96, which rounds to 127, so the result is 127 / 255.
    const float r = level_component(stretch_level(h.curves[0][truncate_to_level(in.red)], h.black_level, span));
    const float g = level_component(stretch_level(h.curves[1][truncate_to_level(in.green)], h.black_level, span));
    const float b = level_component(stretch_level(h.curves[2][truncate_to_level(in.blue)], h.black_level, span));
    // Gets no precomputed power: a null pointer and the exponent 1 / gamma are passed instead.
    hsl_detail::adjust_hsl_lanes<scalar_lane>(r, g, &b, nullptr, 1.0f / gamma, saturation, &out);
}

void calculate_result_lut(histogram_input& h, const lut_settings& s, argb_float* table, argb_float* padded)
{
    if (!h.valid)
        return;
    // Order matters here. The grey curves read low_index, high_index and the colours from the
    // first step, and the stretch below reads the curves and the black and white levels. All
    // results stay in h for calculate_color.
    calculate_low_and_high_colors(h, s.lo, s.hi);
    calculate_black_white_points(h, s.bp, s.wp, s.filmic);
    calculate_gray_adjust(h, s.filmic);

    // Curves and stretch depend on one axis each: 3 × 32 levels instead of
    // three per grid point.
    const float span = std::trunc(h.white_level - h.black_level);
    // Stretched level and component of each grid point along each axis, indexed [channel][grid
    // point].
    int level[3][lut_edge];
    float axis[3][lut_edge];
    for (int c = 0; c < 3; ++c)
        for (std::size_t n = 0; n < lut_edge; ++n) {
            level[c][n] = stretch_level(h.curves[c][truncate_to_level(grid_component(n))], h.black_level, span);
            axis[c][n] = level_component(level[c][n]);
        }

    // The lightness of a grid point is (max + min) × 0.5 of its stretched
    // components, so its power depends only on the pair of levels (max, min).
    // The at most 96 distinct levels give at most 4656 pairs: each powf once
    // here rather than once per grid point.
    bool present[256] = {};
    // Ranks number the distinct levels in increasing order. A larger rank always means a larger
    // component, so the max and min of ranks pick the max and min components.
    for (const auto& axis_levels : level)
        for (int l : axis_levels)
            present[l] = true;
    int rank_of[256];
    float value_of_rank[3 * lut_edge];
    int ranks = 0;
    for (int l = 0; l < 256; ++l)
        if (present[l]) {
            rank_of[l] = ranks;
            value_of_rank[ranks++] = level_component(l);
        }
    const float inv_gamma = 1.0f / s.gamma;
    // Sized for 96 × 96 ranks, though only entries with lo ≤ hi are filled and read. The lookups
    // below always pass the larger rank first.
    float power[3 * lut_edge * 3 * lut_edge];  // [max rank × ranks + min rank]
    for (int hi = 0; hi < ranks; ++hi)
        for (int lo = 0; lo <= hi; ++lo)
            power[hi * ranks + lo] = powf((value_of_rank[hi] + value_of_rank[lo]) * 0.5f, inv_gamma);
    int rank[3][lut_edge];
    for (int c = 0; c < 3; ++c)
        for (std::size_t n = 0; n < lut_edge; ++n)
            rank[c][n] = rank_of[level[c][n]];

    const float saturation = s.sat;
    // The CPU probe runs once per process; the baseline switch is re-read on each build.
    static const bool has_avx = lut_kernel_has_avx();
    const bool use_avx = has_avx && !baseline_only.load(std::memory_order_relaxed);
    // One task per red grid value. Each task writes only its own slab of 32 × 32 entries and
    // otherwise only reads shared arrays, and dispatch_apply returns once every slab is done.
    dispatch_apply(lut_edge, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&](std::size_t i) {
        argb_float* slab = table + i * lut_edge * lut_edge;
        for (std::size_t j = 0; j < lut_edge; ++j) {
            const int rr = rank[0][i], rg = rank[1][j];
            // The max and min ranks of red and green are fixed for the row; each blue rank can
            // only widen them.
            const int hi_rg = rr > rg ? rr : rg, lo_rg = rr < rg ? rr : rg;
            float lightness_power[lut_edge];
            for (std::size_t k = 0; k < lut_edge; ++k) {
                const int rb = rank[2][k];
                const int hi = rb > hi_rg ? rb : hi_rg, lo = rb < lo_rg ? rb : lo_rg;
                lightness_power[k] = power[hi * ranks + lo];
            }
            argb_float* row = slab + j * lut_edge;
            if (use_avx) {
                // The AVX kernel writes the row's 32 entries in four steps of eight, using the
                // row's powers.
                build_table_row_avx(axis[0][i], axis[1][j], axis[2], lightness_power, saturation, row);
                continue;
            }
#if defined(__SSE2__)
            // Eight steps of four entries each; store_entries writes all four fields of each
            // entry.
            for (std::size_t k = 0; k < lut_edge; k += sse_lanes::lanes)
                hsl_detail::adjust_hsl_lanes<sse_lanes>(axis[0][i], axis[1][j], &axis[2][k], &lightness_power[k],
                                                        inv_gamma, saturation, row + k);
#else
            for (std::size_t k = 0; k < lut_edge; ++k) {
                // The scalar store leaves alpha alone, so alpha is set here first.
                row[k].alpha = 255.0f;
                hsl_detail::adjust_hsl_lanes<scalar_lane>(axis[0][i], axis[1][j], &axis[2][k], &lightness_power[k],
                                                          inv_gamma, saturation, &row[k]);
            }
#endif
        }
        // Runs inside the task for slab i, after all 32 of its rows are written.
        if (padded)
            pad_lut_slab(table, i, padded);
    });
}

} // namespace qv1
