// Built with -mavx; reached only where lut_kernel_has_avx() (baseline code) says so.
#include "tonvane/lut_kernel.h"

#include "tonvane/lut_lanes.h"

namespace qv1 {

#if defined(__AVX__)

// Same lane lookup as the SSE2 kernel, built for the AVX instruction set of this file.
void apply_lut_avx(const argb_float* padded, const argb_float& in, argb_float& out)
{
    _mm_storeu_ps(&out.alpha, lut_lanes::look_up(padded, _mm_loadu_ps(&in.alpha)));
}

void apply_lut_row_avx(const argb_float* padded, const argb_float* in, argb_float* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        _mm_storeu_ps(&out[i].alpha, lut_lanes::look_up(padded, _mm_loadu_ps(&in[i].alpha)));
}

#else

// Without AVX at build time these entry points forward to the scalar kernels, so the selectors
// still get a working function when the processor reports AVX.
void apply_lut_avx(const argb_float* padded, const argb_float& in, argb_float& out)
{
    apply_lut_scalar(padded, in, out);
}

void apply_lut_row_avx(const argb_float* padded, const argb_float* in, argb_float* out, std::size_t n)
{
    apply_lut_row_scalar(padded, in, out, n);
}

#endif

} // namespace qv1
