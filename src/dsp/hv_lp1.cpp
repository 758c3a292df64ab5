// Set-up of the smoothed first-order lowpass: initial values, the values that
// follow from the sample rate and the resets. The per-sample operations and
// the target cutoff's store are inline in hv_lp1.h.
#include "hv_lp1.h"

// Main thread, at initialize: parameters and smoother settings. Everything
// else waits for hv_lp1_set_sample_rate and hv_lp1_reset_coeffs.
void hv_lp1_init(hv_lp1_coeffs* coeffs) {
    // Cutoff of a smoother with a 5 ms time constant, 1 / (2 pi 0.005), taken
    // with the fast reciprocal as everywhere else: 31.830975.
    coeffs->smoothing_cutoff = hv_inv_two_pi * hv_rcpf(0.005f);
    coeffs->sticky_thresh = 0.001f;
    coeffs->cutoff = 1000.0f;
    coeffs->prewarp_weight = 1.0f;
    coeffs->prewarp_freq = 1000.0f;
}

// Main thread, at activation: the smoother's pole and the angle per Hz.
void hv_lp1_set_sample_rate(hv_lp1_coeffs* coeffs, float sample_rate) {
    const float pi = 0x1.921fb6p+1f;  // 3.1415927
    const float w = hv_inv_two_pi * sample_rate;
    // 1 / (1 + 2 pi smoothing_cutoff / fs): backward-Euler one-pole smoother.
    coeffs->smoothing_coeff = hv_rcpf(coeffs->smoothing_cutoff + w) * w;
    coeffs->sticky_thresh_sq = coeffs->sticky_thresh * coeffs->sticky_thresh;
    // The filter's one true division, once per sample rate.
    coeffs->pi_over_fs = pi / sample_rate;
}

// Main thread, at activation: ends any glide on its targets and computes the
// coefficients for them.
void hv_lp1_reset_coeffs(hv_lp1_coeffs* coeffs) {
    coeffs->smoothed_cutoff = coeffs->cutoff;
    coeffs->smoothed_prewarp_freq = hv_lp1_prewarp_target(coeffs);
    hv_lp1_do_update_coeffs(coeffs, true);
}

// Main thread at activation; audio thread when the memory has gone bad.
void hv_lp1_reset_state(hv_lp1_state* state) {
    state->prev_output = 0.0f;
    state->prev_integrator_input = 0.0f;
}
