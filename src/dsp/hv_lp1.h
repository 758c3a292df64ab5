// First-order lowpass (bilinear, prewarped) whose cutoff glides to each new
// target with a 5 ms one-pole smoother and snaps onto it at 0.1 %.
//
// Single precision throughout, every operation rounded on its own and in the
// order written, so every target computes the same bits. The per-sample
// operations are inline: the engine calls them once per sample.
#pragma once

#include <stdbool.h>

#include "hv_math.h"

typedef struct hv_lp1_coeffs {
    float smoothing_coeff;        // share of the distance that remains after one step
    float sticky_thresh_sq;       // sticky_thresh squared
    float smoothing_cutoff;       // Hz, cutoff of the smoother
    float sticky_thresh;          // relative snapping distance
    float smoothed_cutoff;        // Hz, cutoff in force (fc)
    float smoothed_prewarp_freq;  // Hz, prewarping frequency in force (fp)
    float pi_over_fs;             // rad/Hz
    float tan_prewarp;            // t = tan(pi * fp / fs), angle capped
    float input_coeff;            // fc * fp / (fc * t + fp)
    float feedback_coeff;         // fc * t / (fc * t + fp)
    float rcp_cutoff;             // 1 / fc
    float cutoff;                 // Hz, target cutoff
    float prewarp_weight;         // 0 keeps prewarp_freq, 1 prewarps at the cutoff
    float prewarp_freq;           // Hz, fixed prewarping frequency for weights below 1
} hv_lp1_coeffs;

typedef struct hv_lp1_state {
    float prev_output;
    float prev_integrator_input;
} hv_lp1_state;

void hv_lp1_init(hv_lp1_coeffs* coeffs);
void hv_lp1_set_sample_rate(hv_lp1_coeffs* coeffs, float sample_rate);
void hv_lp1_reset_coeffs(hv_lp1_coeffs* coeffs);
void hv_lp1_reset_state(hv_lp1_state* state);
// Any thread that owns the filter (initialize, or the audio thread between
// blocks): a new target, reached through the smoother. Stored as given.
static inline void hv_lp1_set_cutoff(hv_lp1_coeffs* coeffs, float cutoff) {
    coeffs->cutoff = cutoff;
}
// Audio thread: filters n samples, x into y (which may be x), exactly as if
// hv_lp1_do_update_coeffs(coeffs, false) and hv_lp1_process1 ran for each
// sample in turn: the same output bits and the same records afterwards.
void hv_lp1_process_block(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n);
// Audio thread: two channels through the one filter, x[0] into y[0] with
// left's memory and x[1] into y[1] with right's; each channel's output bits
// and records are those hv_lp1_process_block gives it alone from the same
// coefficients, which end as they would after it. The coefficient work of a
// glide is done once for both. Any output may be any input's buffer.
void hv_lp1_process_block_stereo(hv_lp1_coeffs* coeffs, hv_lp1_state* left, hv_lp1_state* right,
                                 const float* const x[2], float* const y[2], int n);
// The instruction set that runs a glide: the fastest this CPU has, unless a
// test forces one. Every path gives the same bits.
typedef enum hv_lp1_glide_path {
    hv_lp1_glide_fastest = 0,
    hv_lp1_glide_sse2 = 1,  // or NEON on AArch64
    hv_lp1_glide_avx2 = 2,
} hv_lp1_glide_path;
// For tests: takes that path from the next block on; false (and nothing
// changes) when this CPU lacks it.
bool hv_lp1_force_glide_path(hv_lp1_glide_path path);
// Defined inline below (hot path): hv_lp1_do_update_coeffs, hv_lp1_process1.

// The prewarping target, always formed from the target cutoff: with the
// weight at 1 it is the cutoff, up to the rounding of the two steps.
static inline float hv_lp1_prewarp_target(const hv_lp1_coeffs* coeffs) {
    return ((coeffs->cutoff - coeffs->prewarp_freq) * coeffs->prewarp_weight) + coeffs->prewarp_freq;
}

// One step of the one-pole smoother from current towards target. Within
// 0.1 % of the target the value snaps onto it, bit for bit, which is what
// ends a glide. A NaN fails the comparison and leaves the step's value.
static inline float hv_smooth_sticky(const hv_lp1_coeffs* coeffs, float current, float target) {
    const float h = ((current - target) * coeffs->smoothing_coeff) + target;
    const float d = h - target;
    const bool snap = (d * d) <= ((coeffs->sticky_thresh_sq * target) * target);
    return snap ? target : h;
}

// True when both smoothed values sit on their targets (!= is also true when
// a NaN is involved): hv_lp1_do_update_coeffs(coeffs, false) then writes
// nothing, and keeps writing nothing until the target changes.
static inline bool hv_lp1_is_settled(const hv_lp1_coeffs* coeffs) {
    const float g = hv_lp1_prewarp_target(coeffs);
    return !(g != coeffs->smoothed_prewarp_freq) && !(coeffs->cutoff != coeffs->smoothed_cutoff);
}

// Audio thread, once per sample before hv_lp1_process1: advances each
// smoothed value that is not yet on its target by one step and recomputes
// what depends on it; force recomputes everything. A settled filter pays the
// prewarping target and two comparisons, and writes nothing.
static inline void hv_lp1_do_update_coeffs(hv_lp1_coeffs* coeffs, bool force) {
    const float g = hv_lp1_prewarp_target(coeffs);
    // != is also true when a NaN is involved.
    const bool prewarp_moves = force || g != coeffs->smoothed_prewarp_freq;
    const bool cutoff_moves = force || coeffs->cutoff != coeffs->smoothed_cutoff;
    if (!prewarp_moves && !cutoff_moves) {
        return;
    }
    if (prewarp_moves) {
        coeffs->smoothed_prewarp_freq = hv_smooth_sticky(coeffs, coeffs->smoothed_prewarp_freq, g);
        const float angle = coeffs->pi_over_fs * coeffs->smoothed_prewarp_freq;
        // A NaN angle fails the comparison and takes the cap as well.
        coeffs->tan_prewarp = hv_tanf(angle < hv_tan_angle_cap ? angle : hv_tan_angle_cap);
    }
    if (cutoff_moves) {
        coeffs->smoothed_cutoff = hv_smooth_sticky(coeffs, coeffs->smoothed_cutoff, coeffs->cutoff);
        coeffs->rcp_cutoff = hv_rcpf(coeffs->smoothed_cutoff);
    }
    const float fc = coeffs->smoothed_cutoff;
    const float fp = coeffs->smoothed_prewarp_freq;
    const float t = coeffs->tan_prewarp;
    const float k = hv_rcpf((fc * t) + fp) * fc;
    coeffs->input_coeff = k * fp;
    coeffs->feedback_coeff = k * t;
}

// Audio thread: filters one sample. X is the integrator's input, fc * (x - y);
// the input is read before anything is written, so in-place buffers work.
static inline float hv_lp1_process1(const hv_lp1_coeffs* coeffs, hv_lp1_state* state, float x) {
    const float integrator_input = (coeffs->input_coeff * (x - state->prev_output))
                                   - (coeffs->feedback_coeff * state->prev_integrator_input);
    const float y = x - (coeffs->rcp_cutoff * integrator_input);
    state->prev_output = y;
    state->prev_integrator_input = integrator_input;
    return y;
}
