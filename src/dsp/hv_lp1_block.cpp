// The lowpass over a block, and the choice of the instruction set that
// runs its glide (hv_lp1_glide.h).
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

int hv_lp1_glide_block_sse2(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n, float g) {
    return hv_lp1_glide_block_inline(coeffs, state, x, y, n, g);
}

int hv_lp1_glide_block_stereo_sse2(hv_lp1_coeffs* coeffs, hv_lp1_state* left, hv_lp1_state* right,
                                   const float* const x[2], float* const y[2], int n, float g) {
    return hv_lp1_glide_block_stereo_inline(coeffs, left, right, x, y, n, g);
}

// The glide of one channel or two on the path in force. The glide reads and
// writes the filter memory itself: each copy through memory on the way would
// lengthen the output's chain from one block to the next.
static inline int hv_lp1_glide_on_path(hv_lp1_coeffs* coeffs, hv_lp1_mono* channels, int n, float g) {
    return hv_lp1_glide_takes_avx2()
               ? hv_lp1_glide_block_avx2(coeffs, channels->record, channels->x, channels->y, n, g)
               : hv_lp1_glide_block_sse2(coeffs, channels->record, channels->x, channels->y, n, g);
}

// The buffer pointers go to the glide in arrays of their own: handing it
// channels' own arrays would take channels' address, which keeps its memory
// out of registers.
static inline int hv_lp1_glide_on_path(hv_lp1_coeffs* coeffs, hv_lp1_stereo* channels, int n, float g) {
    const float* const x[2] = {channels->x[0], channels->x[1]};
    float* const y[2] = {channels->y[0], channels->y[1]};
    return hv_lp1_glide_takes_avx2()
               ? hv_lp1_glide_block_stereo_avx2(coeffs, channels->record[0], channels->record[1], x, y, n, g)
               : hv_lp1_glide_block_stereo_sse2(coeffs, channels->record[0], channels->record[1], x, y, n, g);
}

// The block routine of one channel or two: one coefficient update per
// sample, whatever the number of channels it serves.
template <typename Channels>
static inline void hv_lp1_process_channels(hv_lp1_coeffs* coeffs, Channels* channels, int n) {
    int i = 0;
    if (n > 0 && !hv_lp1_is_settled(coeffs)) {
        const float g = hv_lp1_prewarp_target(coeffs);
        if (hv_lp1_glide_fits(coeffs, g)) {
            i = hv_lp1_glide_on_path(coeffs, channels, n, g);
            if (i == n) return;
        } else {
            hv_lp1_take_memory(channels);
            for (; i < n; ++i) {
                hv_lp1_do_update_coeffs(coeffs, false);
                hv_lp1_filter_sample(coeffs, channels, i);
            }
            hv_lp1_give_memory(channels);
            return;
        }
    }
    // Settled: the target cannot change inside a block, so every further
    // coefficient update would write nothing; only the output equation is
    // left, its coefficients and memory in registers.
    hv_lp1_coeffs c;
    c.input_coeff = hv_lp1_read(&coeffs->input_coeff);
    c.feedback_coeff = hv_lp1_read(&coeffs->feedback_coeff);
    c.rcp_cutoff = hv_lp1_read(&coeffs->rcp_cutoff);
    hv_lp1_take_memory(channels);
    for (; i < n; ++i) hv_lp1_filter_sample(&c, channels, i);
    hv_lp1_give_memory(channels);
}

// Audio thread.
void hv_lp1_process_block(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n) {
    hv_lp1_mono channels;
    channels.record = state;
    channels.x = x;
    channels.y = y;
    hv_lp1_process_channels(coeffs, &channels, n);
}

// Audio thread.
void hv_lp1_process_block_stereo(hv_lp1_coeffs* coeffs, hv_lp1_state* left, hv_lp1_state* right,
                                 const float* const x[2], float* const y[2], int n) {
    hv_lp1_stereo channels;
    channels.record[0] = left;
    channels.record[1] = right;
    hv_lp1_take_buffers(&channels, x, y);
    hv_lp1_process_channels(coeffs, &channels, n);
}
