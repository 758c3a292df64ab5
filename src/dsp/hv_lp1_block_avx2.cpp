// The block routine of hv_lp1_glide.h built for x86-64 CPUs with AVX2 (this file
// alone takes -mavx2, never fused multiply-add): eight samples' coefficients
// derived in one 256-bit register, the same operations in the same order per
// lane, and the three-operand encodings that need no register copies.
// hv_lp1_block.cpp calls it only where CPUID says the CPU and the system
// run AVX2; elsewhere (AArch64) it is the four-lane glide.
#include "hv_lp1_glide.h"

void hv_lp1_process_block_avx2(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n) {
#if defined(__AVX2__)
    hv_lp1_process_block_inline(coeffs, state, x, y, n);
#else
    hv_lp1_process_block_sse2(coeffs, state, x, y, n);
#endif
}

void hv_lp1_process_block_stereo_avx2(hv_lp1_coeffs* coeffs, hv_lp1_state* left, hv_lp1_state* right,
                                      const float* const x[2], float* const y[2], int n) {
#if defined(__AVX2__)
    hv_lp1_process_block_stereo_inline(coeffs, left, right, x, y, n);
#else
    hv_lp1_process_block_stereo_sse2(coeffs, left, right, x, y, n);
#endif
}
