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
//               sequence before. While a lower bound of each value's
//               distance from its target proves that no step can snap
//               (hv_lp1_distance_bound, once per block), the steps run with no
//               test at all; near a glide's end the tests of four steps are
//               taken together.
//   derivation  tangent and coefficients of eight samples at once, from their
//               smoothed values; the same bits as the incremental update,
//               since they are functions of the two smoothed values alone.
//               The angles of a glide are non-negative and capped, so the
//               tangent needs no floor.
//   output      the five-operation recursion, the floor.
// A pipeline of three stages over groups of eight samples: each pass smooths
// one group, derives the one before and filters the one before that, so that
// only the two recursions wait on themselves, side by side. The few routines
// of the loop are always inlined: the smoother's state and the filter's
// memory must stay in registers. On x86-64 CPUs with AVX2 the same code, built for them,
// derives a group in one 256-bit register (hv_lanes8.h).
//
// The stereo block is the same glide with two channels: smoothing and
// derivation once, and the two channels' output recursions in one register,
// lanes [left, right], each lane the mono operations in the mono order.
#pragma once

#include <math.h>

#include "hv_lp1.h"
#include "hv_math4.h"

// A lower bound of one smoothed value's distance from its target, |s - T|,
// which no snap test needs while it stays above the snapping distance. A
// step s' = ((s - T) * pole) + T, each operation rounded on its own
// (relative error at most u: 2^-24 to nearest, twice that in the directed
// modes a host might leave set): b = fl(fl(s - T) * pole) is at least
// |s - T| * pole * (1 - u)^2 in size, and s' = (T + b)(1 + e) gives
//     |s' - T| >= |b| (1 - u) - u T >= |s - T| * pole * (1 - u)^3 - u T,
// so eight steps keep at least |s - T| * (pole * (1 - u)^3)^8 - 8 u T. The
// bound takes a pole shrunk by 2^-18 and an error of 2^-19 T per eight
// steps, which also cover its own rounding. A step snaps when
// fl(d * d) <= threshold with d = fl(s' - T): a bound whose square exceeds
// the threshold by 2^-10 of it never snaps.
typedef struct hv_lp1_distance_bound {
    hv_f4 distance;  // no more than the true distance at the start
    hv_f4 error8;    // 2^-19 T
    hv_f4 limit;     // threshold (1 + 2^-10), at least 2^-60 (no flushed squares)
} hv_lp1_distance_bound;

// Lane by lane, for the glide's lanes [fc, fp, fc, fp] at once. Below a
// target of 1 (no cutoff the callers hand over) or with a threshold beyond
// the float range, a lane's bound is zero: every group takes the tests.
static inline hv_lp1_distance_bound hv_lp1_distance_bound_start(hv_f4 value, hv_f4 target, hv_f4 threshold) {
    hv_lp1_distance_bound b;
    const hv_f4 limit = hv_f4_mul(threshold, hv_f4_set(1.0f + 0x1p-10f));
    const hv_f4 least = hv_f4_set(0x1p-60f);
    // A NaN threshold fails least <= limit too, and takes least.
    b.limit = hv_float4(hv_select4(hv_f4_le(least, limit), hv_bits4(limit), hv_bits4(least)));
    b.error8 = hv_f4_mul(target, hv_f4_set(0x1p-19f));
    // fl(value - target) is within u of the distance: shrink by 2^-20.
    const hv_f4 magnitude = hv_f4_and(hv_f4_sub(value, target), hv_float4(hv_u4_set(0x7FFFFFFFu)));
    const hv_u4 bounded = hv_u4_and(hv_f4_le(hv_f4_set(1.0f), target), hv_f4_lt(limit, hv_f4_set(INFINITY)));
    b.distance = hv_float4(hv_u4_and(bounded, hv_bits4(hv_f4_mul(magnitude, hv_f4_set(1.0f - 0x1p-20f)))));
    return b;
}

// Whether the bound proves, in every lane, that no step of the first groups
// groups of eight snaps, given pole8_power, the bound's pole to the power
// 8 * groups (the bound falls with every step: its last step is the nearest).
static inline bool hv_lp1_distance_bound_far(const hv_lp1_distance_bound* b, float pole8_power, int groups) {
    const hv_f4 distance = hv_f4_sub(hv_f4_mul(b->distance, hv_f4_set(pole8_power)),
                                     hv_f4_mul(b->error8, hv_f4_set((float)groups)));
    return hv_u4_all_set(hv_u4_and(hv_f4_lt(hv_f4_set(0.0f), distance),
                                   hv_f4_lt(b->limit, hv_f4_mul(distance, distance))));
}

// A power of the bound's pole (shrunk by 2^-18, hv_lp1_distance_bound) for a
// test over groups groups: the pole to the power 8 times groups rounded up to
// a power of two, which is no more than the power 8 * groups itself, so the
// test stays a proof. Few instructions: they stand between two blocks.
static inline float hv_lp1_bound_power(float smoothing_coeff, int groups) {
    const float pole = smoothing_coeff * (1.0f - 0x1p-18f);
    const float pole2 = pole * pole;
    const float pole4 = pole2 * pole2;
    float power = pole4 * pole4;
    for (int covered = 1; covered < groups; covered *= 2) power *= power;
    return power;
}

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

// Keeps a smoothed group for the records, and gives it to the derivation in
// registers (a wide load of the narrower stores would wait for them to reach
// memory).
static HV_ALWAYS_INLINE void hv_lp1_keep_group(hv_f4 fc_lo, hv_f4 fp_lo, hv_f4 fc_hi, hv_f4 fp_hi, hv_lp1_group* group,
                                               hv_f8* fc, hv_f8* fp) {
    hv_f4_store(group->smoothed_cutoff, fc_lo);
    hv_f4_store(group->smoothed_prewarp_freq, fp_lo);
    hv_f4_store(group->smoothed_cutoff + 4, fc_hi);
    hv_f4_store(group->smoothed_prewarp_freq + 4, fp_hi);
    *fc = hv_f8_from_halves(fc_lo, fc_hi);
    *fp = hv_f8_from_halves(fp_lo, fp_hi);
}

// Smooths eight samples with the snapping rule, the two halves one after the
// other.
static HV_ALWAYS_INLINE void hv_lp1_smooth_group(hv_lp1_glide* glide, hv_lp1_group* group, hv_f8* fc, hv_f8* fp) {
    hv_f4 fc_lo, fp_lo, fc_hi, fp_hi;
    hv_lp1_glide_smooth4(glide, &fc_lo, &fp_lo);
    hv_lp1_glide_smooth4(glide, &fc_hi, &fp_hi);
    hv_lp1_keep_group(fc_lo, fp_lo, fc_hi, fp_hi, group, fc, fp);
}

// Four steps that no snap can end (hv_lp1_distance_bound): the chain alone.
static HV_ALWAYS_INLINE void hv_lp1_far_smooth4(hv_f4* chain, hv_f4 target, hv_f4 pole, hv_f4* fc, hv_f4* fp) {
    const hv_f4 s0 = hv_f4_add(hv_f4_mul(hv_f4_sub(*chain, target), pole), target);
    const hv_f4 s1 = hv_f4_add(hv_f4_mul(hv_f4_sub(s0, target), pole), target);
    const hv_f4 s2 = hv_f4_add(hv_f4_mul(hv_f4_sub(s1, target), pole), target);
    const hv_f4 s3 = hv_f4_add(hv_f4_mul(hv_f4_sub(s2, target), pole), target);
    *chain = s3;
    hv_lp1_glide_columns(s0, s1, s2, s3, fc, fp);
}

static HV_ALWAYS_INLINE void hv_lp1_far_smooth_group(hv_f4* chain, hv_f4 target, hv_f4 pole, hv_lp1_group* group,
                                                     hv_f8* fc, hv_f8* fp) {
    hv_f4 fc_lo, fp_lo, fc_hi, fp_hi;
    hv_lp1_far_smooth4(chain, target, pole, &fc_lo, &fp_lo);
    hv_lp1_far_smooth4(chain, target, pole, &fc_hi, &fp_hi);
    hv_lp1_keep_group(fc_lo, fp_lo, fc_hi, fp_hi, group, fc, fp);
}

static inline void hv_lp1_store(float* p, hv_f4 v) {
    hv_f4_store(p, v);
}

static inline void hv_lp1_store(float* p, hv_f8 v) {
    hv_f8_store(p, v);
}

// Derives the fields of smoothed samples, from the one at offset on, 4 or 8
// at once: eight in one 256-bit register where the instruction set has them,
// else in two halves side by side so that their chains overlap.
template <int lanes>
static HV_ALWAYS_INLINE void hv_lp1_derive(float pi_over_fs, typename hv_lanes<lanes>::f fc,
                                           typename hv_lanes<lanes>::f fp, hv_lp1_group* group, int offset) {
    typedef typename hv_lanes<lanes>::f V;
    const V angle_cap = hv_lanes<lanes>::set(hv_tan_angle_cap);
    const V angle = hv_mul(hv_lanes<lanes>::set(pi_over_fs), fp);
    // angle < angle_cap ? angle : angle_cap, as in the scalar update.
    const V t = hv_tanf_first_turn_lanes<lanes>(hv_below_or(angle, angle_cap));
    const V k = hv_mul(hv_rcpf_lanes<lanes>(hv_add(hv_mul(fc, t), fp)), fc);
    hv_lp1_store(group->input_coeff + offset, hv_mul(k, fp));
    hv_lp1_store(group->feedback_coeff + offset, hv_mul(k, t));
    hv_lp1_store(group->rcp_cutoff + offset, hv_rcpf_lanes<lanes>(fc));
    hv_lp1_store(group->tan_prewarp + offset, t);
}

static HV_ALWAYS_INLINE void hv_lp1_derive_group(float pi_over_fs, hv_f8 fc, hv_f8 fp, hv_lp1_group* group) {
    hv_lp1_derive<8>(pi_over_fs, fc, fp, group, 0);
}

// A field of a record, read on its own. A compiler may merge the reads of
// neighbouring fields into one wide load, and a wide load of the previous
// block's narrower stores waits until they have reached memory: the block
// could then start only once the one before had ended.
static inline float hv_lp1_read(const float* field) {
    return *(const volatile float*)field;
}

static inline bool hv_lp1_positive_finite(float v) {
    return v > 0.0f && v < INFINITY;
}

// The output recursion over count (at most eight) samples of a derived group.
static HV_ALWAYS_INLINE void hv_lp1_filter_group(const hv_lp1_group* group, hv_lp1_state* state, const float* x,
                                                 float* y, int count) {
    float prev_output = state->prev_output;
    float prev_integrator_input = state->prev_integrator_input;
    // Unrolled where the count is constant: each pass of a loop would add
    // its own instructions to those in flight, on the output's chain.
#pragma GCC unroll 8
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

// The channels a glide filters with its one set of coefficients: one (the
// mono block) or two (the stereo block), each with its record and, for the
// block, its memory in registers and its samples.
struct hv_lp1_mono {
    hv_lp1_state* record;
    hv_lp1_state memory;
    const float* x;
    float* y;
};

// The stereo memory holds each field of both channels in one register,
// lanes [left, right] (hv_pair).
struct hv_lp1_stereo {
    hv_lp1_state* record[2];
    hv_pair output;
    hv_pair integrator_input;
    const float* x[2];
    float* y[2];
};

// Moves the channels' buffers on by n samples.
static HV_ALWAYS_INLINE void hv_lp1_skip_samples(hv_lp1_mono* channels, int n) {
    channels->x += n;
    channels->y += n;
}

static HV_ALWAYS_INLINE void hv_lp1_skip_samples(hv_lp1_stereo* channels, int n) {
    for (int c = 0; c < 2; ++c) {
        channels->x[c] += n;
        channels->y[c] += n;
    }
}

// The memory read field by field (hv_lp1_read) into registers, and written
// back at the end: the outputs might alias a record.
static HV_ALWAYS_INLINE void hv_lp1_take_memory(hv_lp1_mono* channels) {
    channels->memory.prev_output = hv_lp1_read(&channels->record->prev_output);
    channels->memory.prev_integrator_input = hv_lp1_read(&channels->record->prev_integrator_input);
}

static HV_ALWAYS_INLINE void hv_lp1_give_memory(hv_lp1_mono* channels) {
    *channels->record = channels->memory;
}

// The buffers of a stereo call, each pointer read on its own (as
// hv_lp1_read does for a field): a caller that has just stored them one by
// one would otherwise make the block's first sample wait for one wide load
// of the narrower stores.
static HV_ALWAYS_INLINE void hv_lp1_take_buffers(hv_lp1_stereo* channels, const float* const x[2], float* const y[2]) {
    channels->x[0] = *(const float* const volatile*)&x[0];
    channels->x[1] = *(const float* const volatile*)&x[1];
    channels->y[0] = *(float* const volatile*)&y[0];
    channels->y[1] = *(float* const volatile*)&y[1];
}

static HV_ALWAYS_INLINE void hv_lp1_take_memory(hv_lp1_stereo* channels) {
    const hv_lp1_state* left = channels->record[0];
    const hv_lp1_state* right = channels->record[1];
    channels->output = hv_pair_set(hv_lp1_read(&left->prev_output), hv_lp1_read(&right->prev_output));
    channels->integrator_input =
        hv_pair_set(hv_lp1_read(&left->prev_integrator_input), hv_lp1_read(&right->prev_integrator_input));
}

static HV_ALWAYS_INLINE void hv_lp1_give_memory(hv_lp1_stereo* channels) {
    channels->record[0]->prev_output = hv_pair_first(channels->output);
    channels->record[0]->prev_integrator_input = hv_pair_first(channels->integrator_input);
    channels->record[1]->prev_output = hv_pair_second(channels->output);
    channels->record[1]->prev_integrator_input = hv_pair_second(channels->integrator_input);
}

// One sample of both channels' recursions, each lane hv_lp1_process1's
// operations in its order. Both inputs are read before either output is
// written, so any output may be any input's buffer.
static HV_ALWAYS_INLINE void hv_lp1_filter_pair(hv_pair input_coeff, hv_pair feedback_coeff, hv_pair rcp_cutoff,
                                                hv_lp1_stereo* channels, int i) {
    const hv_pair in = hv_pair_load(channels->x[0] + i, channels->x[1] + i);
    channels->integrator_input = hv_sub(hv_mul(input_coeff, hv_sub(in, channels->output)),
                                        hv_mul(feedback_coeff, channels->integrator_input));
    channels->output = hv_sub(in, hv_mul(rcp_cutoff, channels->integrator_input));
    hv_pair_store(channels->y[0] + i, channels->y[1] + i, channels->output);
}

// Both channels' recursions over count (at most eight) samples from at, in
// one register, so a stereo group takes about the instructions and the time
// of a mono one.
static HV_ALWAYS_INLINE void hv_lp1_filter_group_stereo(const hv_lp1_group* group, hv_lp1_stereo* channels, int at,
                                                        int count) {
    // Unrolled where the count is constant, as the mono recursion.
#pragma GCC unroll 8
    for (int k = 0; k < count; ++k) {
        hv_lp1_filter_pair(hv_pair_broadcast(group->input_coeff + k), hv_pair_broadcast(group->feedback_coeff + k),
                           hv_pair_broadcast(group->rcp_cutoff + k), channels, at + k);
    }
}

// Sample i of both channels, outside a glide's groups.
static HV_ALWAYS_INLINE void hv_lp1_filter_sample(const hv_lp1_coeffs* coeffs, hv_lp1_stereo* channels, int i) {
    hv_lp1_filter_pair(hv_pair_splat(coeffs->input_coeff), hv_pair_splat(coeffs->feedback_coeff),
                       hv_pair_splat(coeffs->rcp_cutoff), channels, i);
}

// Sample i of the one channel, outside a glide's groups.
static HV_ALWAYS_INLINE void hv_lp1_filter_sample(const hv_lp1_coeffs* coeffs, hv_lp1_mono* channels, int i) {
    channels->y[i] = hv_lp1_process1(coeffs, &channels->memory, channels->x[i]);
}

// Whether the glide may take the fast path: positive, finite values and rates,
// and a pole in [0, 1]. Then every smoothed value stays between its start and
// its target (each step moves it by at most the distance left), so every
// prewarping angle is at least +0, the capped angle at most
// hv_tan_angle_cap, and the tangent needs no floor; a value equal to its
// target steps onto itself. A record outside this range (which the callers
// never hand over) takes the operations sample by sample. values holds the
// smoothed values and their targets, [fc, fp, cutoff, g], tested at once.
static inline bool hv_lp1_glide_fits(hv_f4 values, float pi_over_fs, float smoothing_coeff) {
    return hv_u4_all_set(hv_u4_and(hv_f4_lt(hv_f4_set(0.0f), values), hv_f4_lt(values, hv_f4_set(INFINITY)))) &&
           hv_lp1_positive_finite(pi_over_fs) && smoothing_coeff >= 0.0f && smoothing_coeff <= 1.0f;
}

// The groups in flight: one being filtered, one derived, one smoothed.
enum { hv_lp1_ring_size = 4 };

// A whole group with a constant count, so that its recursion is unrolled;
// only a block's last group may be shorter.
static HV_ALWAYS_INLINE void hv_lp1_filter_counted(const hv_lp1_group* group, hv_lp1_state* memory, const float* x,
                                                   float* y, int count) {
    if (count == 8) {
        hv_lp1_filter_group(group, memory, x, y, 8);
    } else {
        hv_lp1_filter_group(group, memory, x, y, count);
    }
}

// count samples from at, of each channel.
static HV_ALWAYS_INLINE void hv_lp1_filter_counted(const hv_lp1_group* group, hv_lp1_mono* channels, int at,
                                                   int count) {
    hv_lp1_filter_counted(group, &channels->memory, channels->x + at, channels->y + at, count);
}

static HV_ALWAYS_INLINE void hv_lp1_filter_counted(const hv_lp1_group* group, hv_lp1_stereo* channels, int at,
                                                   int count) {
    if (count == 8) {
        hv_lp1_filter_group_stereo(group, channels, at, 8);
    } else {
        hv_lp1_filter_group_stereo(group, channels, at, count);
    }
}

// The records after sample k of a derived group: what the incremental
// update leaves there.
static HV_ALWAYS_INLINE void hv_lp1_keep_records(hv_lp1_coeffs* coeffs, const hv_lp1_group* group, int k) {
    coeffs->smoothed_cutoff = group->smoothed_cutoff[k];
    coeffs->smoothed_prewarp_freq = group->smoothed_prewarp_freq[k];
    coeffs->tan_prewarp = group->tan_prewarp[k];
    coeffs->input_coeff = group->input_coeff[k];
    coeffs->feedback_coeff = group->feedback_coeff[k];
    coeffs->rcp_cutoff = group->rcp_cutoff[k];
}

// The glide while the bounds prove that no value snaps: groups whole groups
// from the block's start (the last one last_count samples), without a test or
// a branch on the smoother's values. Group 0 is smoothed and derived at once
// and group 1 smoothed; then each pass smooths group k + 2, derives group
// k + 1 and filters group k. A derivation then finds its smoothed values
// ready and a filter its coefficients, so only the two recursions, the
// smoother's and the output's, wait on themselves, side by side; and a
// block's first coefficients come as early as its first eight steps allow.
// Returns the last group.
// Group 0 comes smoothed (ring[0], fc and fp; chain after it).
template <typename Channels>
static HV_ALWAYS_INLINE const hv_lp1_group* hv_lp1_glide_far(hv_lp1_glide* glide, hv_lp1_group* ring, hv_f4 chain,
                                                             hv_f8 fc, hv_f8 fp, Channels* channels, int groups,
                                                             int last_count, hv_lp1_coeffs* records) {
    const hv_f4 target = glide->target, pole = glide->pole;
    const float pi_over_fs = glide->pi_over_fs;
    hv_lp1_derive_group(pi_over_fs, fc, fp, &ring[0]);
    if (groups > 1) hv_lp1_far_smooth_group(&chain, target, pole, &ring[1], &fc, &fp);
    for (int k = 0; k < groups; ++k) {
        hv_f8 next_fc = fc, next_fp = fp;
        if (k + 2 < groups) {
            hv_lp1_far_smooth_group(&chain, target, pole, &ring[(unsigned)(k + 2) % hv_lp1_ring_size], &next_fc,
                                    &next_fp);
        }
        if (k + 1 < groups) hv_lp1_derive_group(pi_over_fs, fc, fp, &ring[(unsigned)(k + 1) % hv_lp1_ring_size]);
        fc = next_fc;
        fp = next_fp;
        // The records first when this group ends the block: after its
        // recursion only the filter memory is left to write.
        if (records && k + 1 == groups) hv_lp1_keep_records(records, &ring[(unsigned)k % hv_lp1_ring_size], last_count - 1);
        hv_lp1_filter_counted(&ring[(unsigned)k % hv_lp1_ring_size], channels, 8 * k, k + 1 < groups ? 8 : last_count);
    }
    glide->chain = chain;
    return &ring[(unsigned)(groups - 1) % hv_lp1_ring_size];
}

// Smooths the next group into the ring and into fc and fp, with the snapping
// rule, unless the glide has settled or the samples are done; false then.
static HV_ALWAYS_INLINE bool hv_lp1_smooth_next(hv_lp1_glide* glide, hv_lp1_group* ring, int* ring_count, int n,
                                                int* smoothed_groups, int* smoothed, bool* settled, hv_f8* fc,
                                                hv_f8* fp) {
    if (*settled || *smoothed >= n) return false;
    const int slot = (unsigned)*smoothed_groups % hv_lp1_ring_size;
    ring_count[slot] = n - *smoothed < 8 ? n - *smoothed : 8;
    hv_lp1_smooth_group(glide, &ring[slot], fc, fp);
    *settled = hv_u4_all_set(glide->snapped);
    *smoothed += ring_count[slot];
    ++*smoothed_groups;
    return true;
}

// The glide near its end, with the snap tests, in the same pipeline: filters
// from the channels' first samples while the glide lasts (n > 0 samples at
// most) and returns how many; *last is the last group filtered, *last_count
// its count.
template <typename Channels>
static HV_ALWAYS_INLINE int hv_lp1_glide_tested(hv_lp1_glide* glide, hv_lp1_group* ring, Channels* channels, int n,
                                                const hv_lp1_group** last, int* last_count) {
    int ring_count[hv_lp1_ring_size];
    int smoothed_groups = 0, derived_groups = 0, filtered_groups = 0;
    int smoothed = 0, filtered = 0;  // samples
    bool settled = false;
    hv_f8 pending_fc = hv_lanes<8>::set(0.0f), pending_fp = pending_fc;
    hv_lp1_smooth_next(glide, ring, ring_count, n, &smoothed_groups, &smoothed, &settled, &pending_fc, &pending_fp);
    hv_lp1_derive_group(glide->pi_over_fs, pending_fc, pending_fp, &ring[0]);
    derived_groups = 1;
    bool pending = hv_lp1_smooth_next(glide, ring, ring_count, n, &smoothed_groups, &smoothed, &settled,
                                      &pending_fc, &pending_fp);
    while (filtered_groups < derived_groups) {
        if (pending) {
            const hv_f8 fc = pending_fc, fp = pending_fp;
            const int slot = (unsigned)derived_groups % hv_lp1_ring_size;
            pending = hv_lp1_smooth_next(glide, ring, ring_count, n, &smoothed_groups, &smoothed, &settled,
                                         &pending_fc, &pending_fp);
            hv_lp1_derive_group(glide->pi_over_fs, fc, fp, &ring[slot]);
            ++derived_groups;
        }
        const int slot = (unsigned)filtered_groups % hv_lp1_ring_size;
        hv_lp1_filter_counted(&ring[slot], channels, filtered, ring_count[slot]);
        filtered += ring_count[slot];
        ++filtered_groups;
    }
    const int slot = (unsigned)(filtered_groups - 1) % hv_lp1_ring_size;
    *last = &ring[slot];
    *last_count = ring_count[slot];
    return filtered;
}

// The smoother of a block's glide, from the records: the target cutoff and
// the prewarping target g, and the values in force. Vectors built in
// registers: four stores read back as one vector would wait for the stores
// to reach memory.
static HV_ALWAYS_INLINE hv_lp1_glide hv_lp1_glide_start(const hv_lp1_coeffs* coeffs, float g) {
    const float cutoff = hv_lp1_read(&coeffs->cutoff);
    const float cutoff_threshold = (coeffs->sticky_thresh_sq * cutoff) * cutoff;
    const float prewarp_threshold = (coeffs->sticky_thresh_sq * g) * g;
    hv_lp1_glide glide;
    glide.target = hv_f4_set_pair(cutoff, g);
    glide.threshold = hv_f4_set_pair(cutoff_threshold, prewarp_threshold);
    glide.pole = hv_f4_set(coeffs->smoothing_coeff);
    glide.chain = hv_f4_set_pair(hv_lp1_read(&coeffs->smoothed_cutoff), hv_lp1_read(&coeffs->smoothed_prewarp_freq));
    glide.snapped = hv_u4_set(0u);
    glide.pi_over_fs = coeffs->pi_over_fs;
    glide.cutoff_target4 = hv_f4_set(cutoff);
    glide.cutoff_threshold4 = hv_f4_set(cutoff_threshold);
    glide.prewarp_target4 = hv_f4_set(g);
    glide.prewarp_threshold4 = hv_f4_set(prewarp_threshold);
    return glide;
}

// Filters samples of each channel from the start of the block while the
// glide lasts; returns how many. Afterwards the records are those of the
// last sample filtered, and if fewer than n were taken the filter is settled.
template <typename Channels>
static HV_ALWAYS_INLINE int hv_lp1_glide_any(hv_lp1_coeffs* coeffs, Channels* channels, int n, float g) {
    hv_lp1_glide glide = hv_lp1_glide_start(coeffs, g);

    // The steps of group 0 come first, without tests: the block's longest
    // chain starts at once, and the bounds below may keep them.
    hv_lp1_group ring[hv_lp1_ring_size];
    hv_f4 chain0 = glide.chain;
    hv_f8 fc0, fp0;
    hv_lp1_far_smooth_group(&chain0, glide.target, glide.pole, &ring[0], &fc0, &fp0);

    // How many groups the bounds prove free of snaps, counted group by group
    // (the usual path has found that the whole block's test fails).
    const hv_lp1_distance_bound bound = hv_lp1_distance_bound_start(glide.chain, glide.target, glide.threshold);
    const float pole8 = hv_lp1_bound_power(coeffs->smoothing_coeff, 1);
    const int groups = (n + 7) / 8;
    int far_groups = 0;
    float power = pole8;
    while (far_groups < groups && hv_lp1_distance_bound_far(&bound, power, far_groups + 1)) {
        ++far_groups;
        power *= pole8;
    }

    // The filter's memory in registers: the outputs might alias the record.
    hv_lp1_take_memory(channels);
    const hv_lp1_group* last = &ring[0];
    int last_count = 1;
    int filtered = 0;
    if (far_groups > 0) {
        filtered = far_groups == groups ? n : 8 * far_groups;
        last_count = filtered - 8 * (far_groups - 1);
        if (far_groups == groups) {
            hv_lp1_glide_far(&glide, ring, chain0, fc0, fp0, channels, far_groups, last_count, coeffs);
            hv_lp1_give_memory(channels);
            return n;
        }
        last = hv_lp1_glide_far(&glide, ring, chain0, fc0, fp0, channels, far_groups, last_count, nullptr);
    }
    if (filtered < n) {
        hv_lp1_skip_samples(channels, filtered);
        filtered += hv_lp1_glide_tested(&glide, ring, channels, n - filtered, &last, &last_count);
    }
    hv_lp1_give_memory(channels);
    hv_lp1_keep_records(coeffs, last, last_count - 1);
    return filtered;
}

// hv_lp1_glide_any on its own, for glides that the block's usual path does
// not take: inlined there, its rare branches would crowd the usual one's
// registers (the compiler keeps values for them in memory across the
// block's start). Takes the channels' fields, not their address, which
// would keep the caller's filter memory out of registers.
static HV_NEVER_INLINE int hv_lp1_glide_any_mono(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y,
                                                 int n, float g) {
    hv_lp1_mono channels;
    channels.record = state;
    channels.x = x;
    channels.y = y;
    return hv_lp1_glide_any(coeffs, &channels, n, g);
}

static HV_NEVER_INLINE int hv_lp1_glide_any_stereo(hv_lp1_coeffs* coeffs, hv_lp1_state* left, hv_lp1_state* right,
                                                   const float* x0, const float* x1, float* y0, float* y1, int n,
                                                   float g) {
    hv_lp1_stereo channels;
    channels.record[0] = left;
    channels.record[1] = right;
    channels.x[0] = x0;
    channels.x[1] = x1;
    channels.y[0] = y0;
    channels.y[1] = y1;
    return hv_lp1_glide_any(coeffs, &channels, n, g);
}

static HV_ALWAYS_INLINE int hv_lp1_glide_apart(hv_lp1_coeffs* coeffs, const hv_lp1_mono* channels, int n, float g) {
    return hv_lp1_glide_any_mono(coeffs, channels->record, channels->x, channels->y, n, g);
}

static HV_ALWAYS_INLINE int hv_lp1_glide_apart(hv_lp1_coeffs* coeffs, const hv_lp1_stereo* channels, int n, float g) {
    return hv_lp1_glide_any_stereo(coeffs, channels->record[0], channels->record[1], channels->x[0], channels->x[1],
                                   channels->y[0], channels->y[1], n, g);
}

// The usual glide: a block that the bounds prove free of snaps throughout,
// in the pipeline alone; any other goes to hv_lp1_glide_any, whose result
// is the same for this one too. -1, with nothing done, for a record that
// hv_lp1_glide_fits refuses, tested on the values the glide reads anyway.
template <typename Channels>
static HV_ALWAYS_INLINE int hv_lp1_glide_channels(hv_lp1_coeffs* coeffs, Channels* channels, int n, float g) {
    hv_lp1_glide glide = hv_lp1_glide_start(coeffs, g);
    const float smoothing_coeff = coeffs->smoothing_coeff;
    if (!hv_lp1_glide_fits(hv_f4_low_halves(glide.chain, glide.target), glide.pi_over_fs, smoothing_coeff)) return -1;

    // The steps of group 0 first: the block's longest chain starts at once.
    hv_lp1_group ring[hv_lp1_ring_size];
    hv_f4 chain0 = glide.chain;
    hv_f8 fc0, fp0;
    hv_lp1_far_smooth_group(&chain0, glide.target, glide.pole, &ring[0], &fc0, &fp0);

    const hv_lp1_distance_bound bound = hv_lp1_distance_bound_start(glide.chain, glide.target, glide.threshold);
    const int groups = (n + 7) / 8;
    if (!hv_lp1_distance_bound_far(&bound, hv_lp1_bound_power(smoothing_coeff, groups), groups)) {
        return hv_lp1_glide_apart(coeffs, channels, n, g);
    }
    hv_lp1_take_memory(channels);
    hv_lp1_glide_far(&glide, ring, chain0, fc0, fp0, channels, groups, n - 8 * (groups - 1), coeffs);
    hv_lp1_give_memory(channels);
    return n;
}

// The block routine of one channel or two: one coefficient update per
// sample, whatever the number of channels it serves. Each build of it
// (hv_lp1_block.cpp, hv_lp1_block_avx2.cpp) holds its glide inline, so that
// a block's start passes one call, not two: what lies between two blocks'
// recursions delays the next one's start.
template <typename Channels>
static HV_ALWAYS_INLINE void hv_lp1_process_channels(hv_lp1_coeffs* coeffs, Channels* channels, int n) {
    int i = 0;
    if (n > 0 && !hv_lp1_is_settled(coeffs)) {
        const float g = hv_lp1_prewarp_target(coeffs);
        i = hv_lp1_glide_channels(coeffs, channels, n, g);
        if (i == n) return;
        if (i < 0) {
            // A record the glide does not take: the operations sample by sample.
            i = 0;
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

static HV_ALWAYS_INLINE void hv_lp1_process_block_inline(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x,
                                                         float* y, int n) {
    hv_lp1_mono channels;
    channels.record = state;
    channels.x = x;
    channels.y = y;
    hv_lp1_process_channels(coeffs, &channels, n);
}

// Both channels with the one glide: its smoothing and derivation once.
static HV_ALWAYS_INLINE void hv_lp1_process_block_stereo_inline(hv_lp1_coeffs* coeffs, hv_lp1_state* left,
                                                                hv_lp1_state* right, const float* const x[2],
                                                                float* const y[2], int n) {
    hv_lp1_stereo channels;
    channels.record[0] = left;
    channels.record[1] = right;
    hv_lp1_take_buffers(&channels, x, y);
    hv_lp1_process_channels(coeffs, &channels, n);
}

// The block routines of each instruction set's build.
void hv_lp1_process_block_sse2(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n);
void hv_lp1_process_block_avx2(hv_lp1_coeffs* coeffs, hv_lp1_state* state, const float* x, float* y, int n);
void hv_lp1_process_block_stereo_sse2(hv_lp1_coeffs* coeffs, hv_lp1_state* left, hv_lp1_state* right,
                                      const float* const x[2], float* const y[2], int n);
void hv_lp1_process_block_stereo_avx2(hv_lp1_coeffs* coeffs, hv_lp1_state* left, hv_lp1_state* right,
                                      const float* const x[2], float* const y[2], int n);
