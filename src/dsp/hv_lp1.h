// First-order lowpass (bilinear, prewarped) whose cutoff glides to each new
// target with a 5 ms one-pole smoother and snaps onto it at 0.1 %.
//
// Single precision throughout, every operation rounded on its own and in the
// order written, so every target computes the same bits. The per-sample
// operations are inline: the engine calls them once per sample.
#pragma once

#include <stdbool.h>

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
void hv_lp1_set_cutoff(hv_lp1_coeffs* coeffs, float cutoff);
// Defined inline below (hot path): hv_lp1_do_update_coeffs, hv_lp1_process1.
