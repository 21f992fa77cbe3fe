// Built with -mavx; reached only where lut_kernel_has_avx() (baseline code) says so.
#include "color_table_avx.h"

#include "hsl_lanes.h"

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace qv1 {

#if defined(__AVX__)

namespace {

// Eight floats per step, so one register covers a quarter of a 32-entry row.
struct avx_lanes {
    static constexpr std::size_t lanes = 8;
    __m256 v;
    static avx_lanes set(float x) { return {_mm256_set1_ps(x)}; }
    static avx_lanes load(const float* p) { return {_mm256_loadu_ps(p)}; }
    void store(float* p) const { _mm256_storeu_ps(p, v); }
};

inline avx_lanes operator+(avx_lanes a, avx_lanes b) { return {_mm256_add_ps(a.v, b.v)}; }
inline avx_lanes operator-(avx_lanes a, avx_lanes b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline avx_lanes operator*(avx_lanes a, avx_lanes b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline avx_lanes operator/(avx_lanes a, avx_lanes b) { return {_mm256_div_ps(a.v, b.v)}; }
// Ordered, quiet comparisons: a lane holding NaN compares false.
inline avx_lanes operator<(avx_lanes a, avx_lanes b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
inline avx_lanes operator>(avx_lanes a, avx_lanes b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
inline avx_lanes operator==(avx_lanes a, avx_lanes b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)}; }
inline avx_lanes max(avx_lanes a, avx_lanes b) { return {_mm256_max_ps(a.v, b.v)}; }
inline avx_lanes min(avx_lanes a, avx_lanes b) { return {_mm256_min_ps(a.v, b.v)}; }

// Bitwise, not blendv: the compiler rewrites a blendv on a comparison mask as
// a sign test, which AVX without AVX2 can only do lane by lane.
inline avx_lanes select(avx_lanes mask, avx_lanes if_true, avx_lanes if_false)
{
    return {_mm256_or_ps(_mm256_and_ps(mask.v, if_true.v), _mm256_andnot_ps(mask.v, if_false.v))};
}

// The unpacks leave entries paired 0 and 4, 1 and 5, 2 and 6, 3 and 7, and the 128-bit permutes
// regroup them into consecutive pairs. Each entry is four floats from alpha, so entry 2 starts at
// o + 8.
inline void store_entries(avx_lanes a, avx_lanes r, avx_lanes g, avx_lanes b, argb_float* out)
{
    // Transpose each 128-bit half: entries 0-3 from the low lanes, 4-7 from the high.
    const __m256 ar_lo = _mm256_unpacklo_ps(a.v, r.v), ar_hi = _mm256_unpackhi_ps(a.v, r.v);
    const __m256 gb_lo = _mm256_unpacklo_ps(g.v, b.v), gb_hi = _mm256_unpackhi_ps(g.v, b.v);
    // e0 holds entries 0 and 4 and e1 holds 1 and 5; e2 and e3 hold 2 and 6, and 3 and 7.
    const __m256 e0 = _mm256_shuffle_ps(ar_lo, gb_lo, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 e1 = _mm256_shuffle_ps(ar_lo, gb_lo, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 e2 = _mm256_shuffle_ps(ar_hi, gb_hi, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 e3 = _mm256_shuffle_ps(ar_hi, gb_hi, _MM_SHUFFLE(3, 2, 3, 2));
    float* o = &out[0].alpha;
    // 0x20 takes both low halves and 0x31 both high halves.
    _mm256_storeu_ps(o + 0, _mm256_permute2f128_ps(e0, e1, 0x20));   // entries 0, 1
    _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(e2, e3, 0x20));   // entries 2, 3
    _mm256_storeu_ps(o + 16, _mm256_permute2f128_ps(e0, e1, 0x31));  // entries 4, 5
    _mm256_storeu_ps(o + 24, _mm256_permute2f128_ps(e2, e3, 0x31));  // entries 6, 7
}

} // namespace

void build_table_row_avx(float red, float green, const float* blue, const float* lightness_power, float saturation,
                         argb_float* out)
{
    // A fixed 32 entries in four steps of eight. The exponent passed is 1, with powers from
    // lightness_power, where the SSE path passes 1 / gamma.
    for (std::size_t k = 0; k < 32; k += avx_lanes::lanes)
        hsl_detail::adjust_hsl_lanes<avx_lanes>(red, green, blue + k, lightness_power + k, 1.0f, saturation, out + k);
}

#else

// When built without AVX, the function writes nothing to out.
void build_table_row_avx(float, float, const float*, const float*, float, argb_float*) {}

#endif

} // namespace qv1
