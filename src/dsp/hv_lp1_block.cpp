// The lowpass over a block: per sample exactly hv_lp1_do_update_coeffs(false)
// followed by hv_lp1_process1, arranged so that a glide costs little more
// than the output recursion itself.
//
// While the cutoff glides, three independent pieces of work run side by side:
//   smoothing   both smoothed values (cutoff and prewarping frequency) in one
//               vector, one step per sample: sub, mul, add on the chain. A
//               snapped value stays snapped (the step from the target is the
//               target), so the snap test only marks lanes and stays off the
//               chain: the value in force is the target in a marked lane and
//               the unsnapped sequence elsewhere.
//   derivation  tangent and coefficients of four samples at once, from their
//               smoothed values; the same bits as the incremental update,
//               since they are functions of the two smoothed values alone.
//   output      the five-operation recursion, the floor.
// Each pass smooths and derives the next group of four samples, then filters
// the group derived in the pass before, so the derivation's long chain
// overlaps the output's.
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
    hv_f4 pi_over_fs;
} hv_lp1_glide;

// Four consecutive samples: their smoothed values and derived fields.
typedef struct hv_lp1_group {
    float input_coeff[4];
    float feedback_coeff[4];
    float rcp_cutoff[4];
    float smoothed_cutoff[4];
    float smoothed_prewarp_freq[4];
    float tan_prewarp[4];
} hv_lp1_group;

// One smoothing step of both values (hv_smooth_sticky, lane by lane); returns
// the values in force after it.
static inline hv_f4 hv_lp1_glide_step(hv_lp1_glide* glide) {
    glide->chain = hv_f4_add(hv_f4_mul(hv_f4_sub(glide->chain, glide->target), glide->pole), glide->target);
    const hv_f4 d = hv_f4_sub(glide->chain, glide->target);
    glide->snapped = hv_u4_or(glide->snapped, hv_f4_le(hv_f4_mul(d, d), glide->threshold));
    return hv_float4(hv_select4(glide->snapped, hv_bits4(glide->target), hv_bits4(glide->chain)));
}

// Smooths four samples and derives their fields.
static inline void hv_lp1_glide_group(hv_lp1_glide* glide, hv_lp1_group* group) {
    const hv_f4 angle_cap = hv_f4_set(0x1.9151d2p+0f);  // 1.5676547 = 0.499 pi
    const hv_f4 s0 = hv_lp1_glide_step(glide);
    const hv_f4 s1 = hv_lp1_glide_step(glide);
    const hv_f4 s2 = hv_lp1_glide_step(glide);
    const hv_f4 s3 = hv_lp1_glide_step(glide);
    const hv_f4 first = hv_f4_interleave_low(s0, s1);   // [fc0, fc1, fp0, fp1]
    const hv_f4 second = hv_f4_interleave_low(s2, s3);  // [fc2, fc3, fp2, fp3]
    const hv_f4 fc = hv_f4_low_halves(first, second);
    const hv_f4 fp = hv_f4_high_halves(first, second);

    const hv_f4 angle = hv_f4_mul(glide->pi_over_fs, fp);
    // angle < angle_cap ? angle : angle_cap, as in the scalar update.
    const hv_f4 t = hv_tanf4_first_turn(hv_f4_below_or(angle, angle_cap));
    const hv_f4 k = hv_f4_mul(hv_rcpf4(hv_f4_add(hv_f4_mul(fc, t), fp)), fc);
    hv_f4_store(group->input_coeff, hv_f4_mul(k, fp));
    hv_f4_store(group->feedback_coeff, hv_f4_mul(k, t));
    hv_f4_store(group->rcp_cutoff, hv_rcpf4(fc));
    hv_f4_store(group->smoothed_cutoff, fc);
    hv_f4_store(group->smoothed_prewarp_freq, fp);
    hv_f4_store(group->tan_prewarp, t);
}

static inline bool hv_lp1_positive_finite(float v) {
    return v > 0.0f && v < INFINITY;
}

// Whether the glide may take the fast path: positive, finite values and rates,
// and a pole in [0, 1]. Then every smoothed value stays between its start and
// its target (each step moves it by at most the distance left), so every
// prewarping angle is at least +0, the capped angle at most 1.5676547, and the
// tangent needs no floor; a value equal to its target steps onto itself. A
// record outside this range (which the callers never hand over) takes the
// operations sample by sample.
static bool hv_lp1_glide_fits(const hv_lp1_coeffs* coeffs, float g) {
    return hv_lp1_positive_finite(coeffs->pi_over_fs) && coeffs->smoothing_coeff >= 0.0f &&
           coeffs->smoothing_coeff <= 1.0f && hv_lp1_positive_finite(coeffs->cutoff) && hv_lp1_positive_finite(g) &&
           hv_lp1_positive_finite(coeffs->smoothed_cutoff) && hv_lp1_positive_finite(coeffs->smoothed_prewarp_freq);
}

// Filters samples from the start of the block while the glide lasts, group by
// group; returns how many. Afterwards the records are those of the last
// sample filtered, and if fewer than n were taken the filter is settled.
static int hv_lp1_glide_block(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n,
                              float g) {
    const float target[4] = {coeffs->cutoff, g, coeffs->cutoff, g};
    const float threshold[4] = {(coeffs->sticky_thresh_sq * coeffs->cutoff) * coeffs->cutoff,
                                (coeffs->sticky_thresh_sq * g) * g,
                                (coeffs->sticky_thresh_sq * coeffs->cutoff) * coeffs->cutoff,
                                (coeffs->sticky_thresh_sq * g) * g};
    const float start[4] = {coeffs->smoothed_cutoff, coeffs->smoothed_prewarp_freq, coeffs->smoothed_cutoff,
                            coeffs->smoothed_prewarp_freq};
    hv_lp1_glide glide;
    glide.target = hv_f4_load(target);
    glide.threshold = hv_f4_load(threshold);
    glide.pole = hv_f4_set(coeffs->smoothing_coeff);
    glide.chain = hv_f4_load(start);
    glide.snapped = hv_u4_set(0u);
    glide.pi_over_fs = hv_f4_set(coeffs->pi_over_fs);

    hv_lp1_group groups[2];
    int current = 0;
    int done = 0;
    int count = n < 4 ? n : 4;  // samples of the derived group not yet filtered
    hv_lp1_glide_group(&glide, &groups[current]);
    bool settled = hv_u4_all_set(glide.snapped);
    for (;;) {
        // The next group first: its work is independent of this group's output.
        const int next_start = done + count;
        int next_count = 0;
        if (!settled && next_start < n) {
            next_count = n - next_start < 4 ? n - next_start : 4;
            hv_lp1_glide_group(&glide, &groups[current ^ 1]);
            settled = hv_u4_all_set(glide.snapped);
        }
        const hv_lp1_group* group = &groups[current];
        float prev_output = state->prev_output;
        float prev_integrator_input = state->prev_integrator_input;
        for (int k = 0; k < count; ++k) {
            const float in = x[done + k];
            const float integrator_input = (group->input_coeff[k] * (in - prev_output))
                                           - (group->feedback_coeff[k] * prev_integrator_input);
            prev_output = in - (group->rcp_cutoff[k] * integrator_input);
            prev_integrator_input = integrator_input;
            y[done + k] = prev_output;
        }
        state->prev_output = prev_output;
        state->prev_integrator_input = prev_integrator_input;
        done = next_start;
        if (next_count == 0) break;
        current ^= 1;
        count = next_count;
    }
    const hv_lp1_group* last = &groups[current];
    coeffs->smoothed_cutoff = last->smoothed_cutoff[count - 1];
    coeffs->smoothed_prewarp_freq = last->smoothed_prewarp_freq[count - 1];
    coeffs->tan_prewarp = last->tan_prewarp[count - 1];
    coeffs->input_coeff = last->input_coeff[count - 1];
    coeffs->feedback_coeff = last->feedback_coeff[count - 1];
    coeffs->rcp_cutoff = last->rcp_cutoff[count - 1];
    return done;
}

// Audio thread.
void hv_lp1_process_block(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n) {
    // Working copies, so the compiler may keep the records in registers.
    hv_lp1_coeffs c = *coeffs;
    hv_lp1_state s = *state;
    int i = 0;
    if (n > 0 && !hv_lp1_is_settled(&c)) {
        const float g = hv_lp1_prewarp_target(&c);
        if (hv_lp1_glide_fits(&c, g)) {
            i = hv_lp1_glide_block(&c, &s, x, y, n, g);
        } else {
            for (; i < n; ++i) {
                hv_lp1_do_update_coeffs(&c, false);
                y[i] = hv_lp1_process1(&c, &s, x[i]);
            }
        }
    }
    // Settled: the target cannot change inside a block, so every further
    // coefficient update would write nothing; only the output equation is left.
    for (; i < n; ++i) y[i] = hv_lp1_process1(&c, &s, x[i]);
    *coeffs = c;
    *state = s;
}
