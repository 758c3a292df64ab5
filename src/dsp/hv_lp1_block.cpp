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

// Audio thread.
void hv_lp1_process_block(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n) {
    int i = 0;
    if (n > 0 && !hv_lp1_is_settled(coeffs)) {
        const float g = hv_lp1_prewarp_target(coeffs);
        if (hv_lp1_glide_fits(coeffs, g)) {
            // The glide reads and writes the filter memory itself: each copy
            // through memory on the way would lengthen the output's chain
            // from one block to the next.
            i = hv_lp1_glide_takes_avx2() ? hv_lp1_glide_block_avx2(coeffs, state, x, y, n, g)
                                          : hv_lp1_glide_block_sse2(coeffs, state, x, y, n, g);
            if (i == n) return;
        } else {
            hv_lp1_state s;
            s.prev_output = hv_lp1_read(&state->prev_output);
            s.prev_integrator_input = hv_lp1_read(&state->prev_integrator_input);
            for (; i < n; ++i) {
                hv_lp1_do_update_coeffs(coeffs, false);
                y[i] = hv_lp1_process1(coeffs, &s, x[i]);
            }
            state->prev_output = s.prev_output;
            state->prev_integrator_input = s.prev_integrator_input;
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
    hv_lp1_state s;
    s.prev_output = hv_lp1_read(&state->prev_output);
    s.prev_integrator_input = hv_lp1_read(&state->prev_integrator_input);
    for (; i < n; ++i) y[i] = hv_lp1_process1(&c, &s, x[i]);
    state->prev_output = s.prev_output;
    state->prev_integrator_input = s.prev_integrator_input;
}
