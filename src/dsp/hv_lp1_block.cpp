// The lowpass over a block, and the choice of the instruction set whose
// build of the block routine (hv_lp1_glide.h) runs it.
#include "hv_lp1_glide.h"

// The path in force: 0 not chosen yet, else an hv_lp1_glide_path. Chosen on
// the first glide (no static constructor runs at load); threads that race
// there write the same answer, one aligned int, which no target tears.
static volatile int hv_lp1_glide_path_in_force;

static hv_lp1_glide_path hv_lp1_fastest_glide_path(void) {
    return hv_cpu_has_avx2() ? hv_lp1_glide_avx2 : hv_lp1_glide_sse2;
}

bool hv_lp1_force_glide_path(hv_lp1_glide_path path) {
    if (path == hv_lp1_glide_avx2 && !hv_cpu_has_avx2()) return false;
    const hv_lp1_glide_path chosen = path == hv_lp1_glide_fastest ? hv_lp1_fastest_glide_path() : path;
    hv_lp1_glide_path_in_force = (int)chosen;
    return true;
}

static inline bool hv_lp1_glide_takes_avx2(void) {
    int path = hv_lp1_glide_path_in_force;
    if (path == 0) {
        path = (int)hv_lp1_fastest_glide_path();
        hv_lp1_glide_path_in_force = path;
    }
    return path == hv_lp1_glide_avx2;
}

void hv_lp1_process_block_sse2(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n) {
    hv_lp1_process_block_inline(coeffs, state, x, y, n);
}

void hv_lp1_process_block_stereo_sse2(hv_lp1_coeffs* coeffs, hv_lp1_state* left, hv_lp1_state* right,
                                      const float* const x[2], float* const y[2], int n) {
    hv_lp1_process_block_stereo_inline(coeffs, left, right, x, y, n);
}

// Audio thread.
void hv_lp1_process_block(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n) {
    if (hv_lp1_glide_takes_avx2()) hv_lp1_process_block_avx2(coeffs, state, x, y, n);
    else hv_lp1_process_block_sse2(coeffs, state, x, y, n);
}

// Audio thread.
void hv_lp1_process_block_stereo(hv_lp1_coeffs* coeffs, hv_lp1_state* left, hv_lp1_state* right,
                                 const float* const x[2], float* const y[2], int n) {
    if (hv_lp1_glide_takes_avx2()) hv_lp1_process_block_stereo_avx2(coeffs, left, right, x, y, n);
    else hv_lp1_process_block_stereo_sse2(coeffs, left, right, x, y, n);
}
