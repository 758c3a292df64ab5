// The lowpass's glide over a block, shared by the block routine's builds
// for each instruction set (hv_lp1_block.cpp, hv_lp1_block_avx2.cpp): per
// sample exactly hv_lp1_do_update_coeffs(false) followed by
// hv_lp1_process1, arranged so that a glide costs little more than the
// output recursion itself.
//
// While the cutoff glides, three independent pieces of work run side by side:
//   smoothing   both smoothed values (cutoff and prewarping frequency) in one
//               vector, one step per sample: sub, mul, add on the chain. A
//               snapped value stays snapped (the step from the target is the
//               target), so the snap test stays off the chain: the value in
//               force is the target once a lane has snapped and the unsnapped
//               sequence before. While nothing has snapped, the tests of four
//               steps are taken together.
//   derivation  tangent and coefficients of eight samples at once, from their
//               smoothed values; the same bits as the incremental update,
//               since they are functions of the two smoothed values alone.
//               The angles of a glide are non-negative and capped, so the
//               tangent needs no floor.
//   output      the five-operation recursion, the floor.
// A pipeline of three stages over groups of eight samples: each pass smooths
// one group, derives the one before and filters the one before that, so that
// only the two recursions wait on themselves, side by side. The few routines
// of the loop are always inlined: the smoother's state must stay in
// registers. On x86-64 CPUs with AVX2 the same code, built for them,
// derives a group in one 256-bit register (hv_lanes8.h).
#pragma once

#include <math.h>

#include "hv_lp1.h"
#include "hv_math4.h"

// The smoother of a glide, both values side by side: lanes [fc, fp, fc, fp].
typedef struct hv_lp1_glide {
    hv_f4 target;     // [cutoff, g, cutoff, g]
    hv_f4 threshold;  // (sticky_thresh_sq * target) * target
    hv_f4 pole;       // smoothing_coeff
    hv_f4 chain;      // the values as they would be had none snapped yet
    hv_u4 snapped;    // all ones in the lanes that have reached their target
    float pi_over_fs;
    // One value over four samples: its target and snapping threshold.
    hv_f4 cutoff_target4, cutoff_threshold4;
    hv_f4 prewarp_target4, prewarp_threshold4;
} hv_lp1_glide;

// Eight consecutive samples, derived together: their smoothed values and
// derived fields.
typedef struct hv_lp1_group {
    float input_coeff[8];
    float feedback_coeff[8];
    float rcp_cutoff[8];
    float smoothed_cutoff[8];
    float smoothed_prewarp_freq[8];
    float tan_prewarp[8];
} hv_lp1_group;

// One smoothing step of both values (hv_smooth_sticky, lane by lane); returns
// the values in force after it.
static HV_ALWAYS_INLINE hv_f4 hv_lp1_glide_step(hv_lp1_glide* glide) {
    glide->chain = hv_f4_add(hv_f4_mul(hv_f4_sub(glide->chain, glide->target), glide->pole), glide->target);
    const hv_f4 d = hv_f4_sub(glide->chain, glide->target);
    glide->snapped = hv_u4_or(glide->snapped, hv_f4_le(hv_f4_mul(d, d), glide->threshold));
    return hv_float4(hv_select4(glide->snapped, hv_bits4(glide->target), hv_bits4(glide->chain)));
}

// Four samples side by side from four steps: [fc0..fc3] and [fp0..fp3].
static HV_ALWAYS_INLINE void hv_lp1_glide_columns(hv_f4 s0, hv_f4 s1, hv_f4 s2, hv_f4 s3, hv_f4* fc,
                                                  hv_f4* fp) {
    const hv_f4 first = hv_f4_interleave_low(s0, s1);   // [fc0, fc1, fp0, fp1]
    const hv_f4 second = hv_f4_interleave_low(s2, s3);  // [fc2, fc3, fp2, fp3]
    *fc = hv_f4_low_halves(first, second);
    *fp = hv_f4_high_halves(first, second);
}

// The smoothed values of the next four samples. While neither value has
// snapped, the four steps run on the chain alone and their snap tests are
// taken together afterwards; only a group in which a value snaps, and those
// after it, take the steps with the snapping rule one by one.
static HV_ALWAYS_INLINE void hv_lp1_glide_smooth4(hv_lp1_glide* glide, hv_f4* fc, hv_f4* fp) {
    const hv_f4 start = glide->chain;
    if (!hv_u4_any_set(glide->snapped)) {
        const hv_f4 target = glide->target, pole = glide->pole;
        const hv_f4 s0 = hv_f4_add(hv_f4_mul(hv_f4_sub(start, target), pole), target);
        const hv_f4 s1 = hv_f4_add(hv_f4_mul(hv_f4_sub(s0, target), pole), target);
        const hv_f4 s2 = hv_f4_add(hv_f4_mul(hv_f4_sub(s1, target), pole), target);
        const hv_f4 s3 = hv_f4_add(hv_f4_mul(hv_f4_sub(s2, target), pole), target);
        hv_lp1_glide_columns(s0, s1, s2, s3, fc, fp);
        const hv_f4 dc = hv_f4_sub(*fc, glide->cutoff_target4);
        const hv_f4 dp = hv_f4_sub(*fp, glide->prewarp_target4);
        const hv_u4 snaps = hv_u4_or(hv_f4_le(hv_f4_mul(dc, dc), glide->cutoff_threshold4),
                                     hv_f4_le(hv_f4_mul(dp, dp), glide->prewarp_threshold4));
        if (!hv_u4_any_set(snaps)) {
            glide->chain = s3;
            return;
        }
    }
    glide->chain = start;
    const hv_f4 s0 = hv_lp1_glide_step(glide);
    const hv_f4 s1 = hv_lp1_glide_step(glide);
    const hv_f4 s2 = hv_lp1_glide_step(glide);
    const hv_f4 s3 = hv_lp1_glide_step(glide);
    hv_lp1_glide_columns(s0, s1, s2, s3, fc, fp);
}

// Smooths eight samples, the two halves one after the other.
static HV_ALWAYS_INLINE void hv_lp1_smooth_group(hv_lp1_glide* glide, hv_lp1_group* group) {
    hv_f4 fc, fp;
    hv_lp1_glide_smooth4(glide, &fc, &fp);
    hv_f4_store(group->smoothed_cutoff, fc);
    hv_f4_store(group->smoothed_prewarp_freq, fp);
    hv_lp1_glide_smooth4(glide, &fc, &fp);
    hv_f4_store(group->smoothed_cutoff + 4, fc);
    hv_f4_store(group->smoothed_prewarp_freq + 4, fp);
}

// Derives the fields of eight smoothed samples at once: in one 256-bit
// register where the instruction set has them, else in two halves side by
// side so that their chains overlap.
static HV_ALWAYS_INLINE void hv_lp1_derive_group(float pi_over_fs, hv_lp1_group* group) {
    const hv_f8 fc = hv_f8_load(group->smoothed_cutoff);
    const hv_f8 fp = hv_f8_load(group->smoothed_prewarp_freq);
    const hv_f8 angle_cap = hv_lanes<8>::set(hv_tan_angle_cap);
    const hv_f8 angle = hv_mul(hv_lanes<8>::set(pi_over_fs), fp);
    // angle < angle_cap ? angle : angle_cap, as in the scalar update.
    const hv_f8 t = hv_tanf_first_turn_lanes<8>(hv_below_or(angle, angle_cap));
    const hv_f8 k = hv_mul(hv_rcpf_lanes<8>(hv_add(hv_mul(fc, t), fp)), fc);
    hv_f8_store(group->input_coeff, hv_mul(k, fp));
    hv_f8_store(group->feedback_coeff, hv_mul(k, t));
    hv_f8_store(group->rcp_cutoff, hv_rcpf_lanes<8>(fc));
    hv_f8_store(group->tan_prewarp, t);
}

static inline bool hv_lp1_positive_finite(float v) {
    return v > 0.0f && v < INFINITY;
}

// The output recursion over count (at most eight) samples of a derived group.
static HV_ALWAYS_INLINE void hv_lp1_filter_group(const hv_lp1_group* group, hv_lp1_state* state, const float* x,
                                                 float* y, int count) {
    float prev_output = state->prev_output;
    float prev_integrator_input = state->prev_integrator_input;
    for (int k = 0; k < count; ++k) {
        const float in = x[k];
        const float integrator_input = (group->input_coeff[k] * (in - prev_output))
                                       - (group->feedback_coeff[k] * prev_integrator_input);
        prev_output = in - (group->rcp_cutoff[k] * integrator_input);
        prev_integrator_input = integrator_input;
        y[k] = prev_output;
    }
    state->prev_output = prev_output;
    state->prev_integrator_input = prev_integrator_input;
}

// Whether the glide may take the fast path: positive, finite values and rates,
// and a pole in [0, 1]. Then every smoothed value stays between its start and
// its target (each step moves it by at most the distance left), so every
// prewarping angle is at least +0, the capped angle at most
// hv_tan_angle_cap, and the tangent needs no floor; a value equal to its
// target steps onto itself. A record outside this range (which the callers
// never hand over) takes the operations sample by sample.
static inline bool hv_lp1_glide_fits(const hv_lp1_coeffs* coeffs, float g) {
    return hv_lp1_positive_finite(coeffs->pi_over_fs) && coeffs->smoothing_coeff >= 0.0f &&
           coeffs->smoothing_coeff <= 1.0f && hv_lp1_positive_finite(coeffs->cutoff) && hv_lp1_positive_finite(g) &&
           hv_lp1_positive_finite(coeffs->smoothed_cutoff) && hv_lp1_positive_finite(coeffs->smoothed_prewarp_freq);
}

// Filters samples from the start of the block while the glide lasts, group by
// group; returns how many. Afterwards the records are those of the last
// sample filtered, and if fewer than n were taken the filter is settled.
static HV_ALWAYS_INLINE int hv_lp1_glide_block_inline(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y,
                                               int n, float g) {
    const float cutoff = coeffs->cutoff;
    const float cutoff_threshold = (coeffs->sticky_thresh_sq * cutoff) * cutoff;
    const float prewarp_threshold = (coeffs->sticky_thresh_sq * g) * g;
    // Vectors built in registers: four stores read back as one vector would
    // wait for the stores to reach memory.
    hv_lp1_glide glide;
    glide.target = hv_f4_set_pair(cutoff, g);
    glide.threshold = hv_f4_set_pair(cutoff_threshold, prewarp_threshold);
    glide.pole = hv_f4_set(coeffs->smoothing_coeff);
    glide.chain = hv_f4_set_pair(coeffs->smoothed_cutoff, coeffs->smoothed_prewarp_freq);
    glide.snapped = hv_u4_set(0u);
    glide.pi_over_fs = coeffs->pi_over_fs;
    glide.cutoff_target4 = hv_f4_set(cutoff);
    glide.cutoff_threshold4 = hv_f4_set(cutoff_threshold);
    glide.prewarp_target4 = hv_f4_set(g);
    glide.prewarp_threshold4 = hv_f4_set(prewarp_threshold);

    // A pipeline of three stages: each pass smooths a group, derives the
    // one smoothed in the pass before and filters the one derived in the pass
    // before that (the first passes fill it, the last ones drain it). Each
    // stage then finds its inputs ready: only the two recursions, the
    // smoother's and the output's, wait on themselves, side by side.
    enum { ring_size = 4 };
    hv_lp1_group ring[ring_size];
    int ring_count[ring_size];
    int smoothed_groups = 0, derived_groups = 0, filtered_groups = 0;
    int smoothed = 0, filtered = 0;  // samples
    bool settled = false;
    for (;;) {
        const bool smoothing = !settled && smoothed < n;
        if (smoothing) {
            const int slot = (unsigned)smoothed_groups % ring_size;
            ring_count[slot] = n - smoothed < 8 ? n - smoothed : 8;
            hv_lp1_smooth_group(&glide, &ring[slot]);
            settled = hv_u4_all_set(glide.snapped);
            smoothed += ring_count[slot];
            ++smoothed_groups;
        }
        if (derived_groups < smoothed_groups && (!smoothing || smoothed_groups - derived_groups >= 2)) {
            hv_lp1_derive_group(glide.pi_over_fs, &ring[(unsigned)derived_groups % ring_size]);
            ++derived_groups;
        }
        if (filtered_groups < derived_groups && (!smoothing || derived_groups - filtered_groups >= 2)) {
            const int slot = (unsigned)filtered_groups % ring_size;
            // A whole group with a constant count, so that its recursion is
            // unrolled; only a block's last group may be shorter.
            if (ring_count[slot] == 8) {
                hv_lp1_filter_group(&ring[slot], state, x + filtered, y + filtered, 8);
            } else {
                hv_lp1_filter_group(&ring[slot], state, x + filtered, y + filtered, ring_count[slot]);
            }
            filtered += ring_count[slot];
            ++filtered_groups;
        }
        if (!smoothing && filtered_groups == smoothed_groups) break;
    }
    const int slot = (unsigned)(filtered_groups - 1) % ring_size;
    const hv_lp1_group* last = &ring[slot];
    const int k = ring_count[slot] - 1;
    coeffs->smoothed_cutoff = last->smoothed_cutoff[k];
    coeffs->smoothed_prewarp_freq = last->smoothed_prewarp_freq[k];
    coeffs->tan_prewarp = last->tan_prewarp[k];
    coeffs->input_coeff = last->input_coeff[k];
    coeffs->feedback_coeff = last->feedback_coeff[k];
    coeffs->rcp_cutoff = last->rcp_cutoff[k];
    return filtered;
}

// The glide routine of each build of the block routine; the caller has
// checked hv_lp1_glide_fits.
int hv_lp1_glide_block_sse2(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n, float g);
int hv_lp1_glide_block_avx2(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n, float g);
