// The NEON form of the lane-wise primitives (AArch64), included by
// hv_lanes4.h: each primitive has the lane-wise meaning of its SSE2 form.
// vaddq_f32, vsubq_f32 and vmulq_f32 are IEEE single-precision operations,
// each rounded on its own: -ffp-contract=off keeps the compiler from fusing
// a product and a sum into FMLA, as on x86-64. Pure; any thread.
#pragma once

#include <arm_neon.h>
#include <stdbool.h>
#include <stdint.h>

typedef float32x4_t hv_f4;  // four floats
typedef uint32x4_t hv_u4;   // four 32-bit patterns

// ---------------------------------------------------------------- constants

static inline hv_f4 hv_f4_set(float v) {
    return vdupq_n_f32(v);
}

static inline hv_u4 hv_u4_set(uint32_t n) {
    return vdupq_n_u32(n);
}

// [a, b, a, b], from registers: no round trip through memory.
static inline hv_f4 hv_f4_set_pair(float a, float b) {
    const float32x2_t pair = vset_lane_f32(b, vdup_n_f32(a), 1);
    return vcombine_f32(pair, pair);
}

// ------------------------------------------------------------ memory, casts

static inline hv_f4 hv_f4_load(const float* p) {
    return vld1q_f32(p);
}

static inline void hv_f4_store(float* p, hv_f4 v) {
    vst1q_f32(p, v);
}

static inline hv_u4 hv_bits4(hv_f4 v) {
    return vreinterpretq_u32_f32(v);
}

static inline hv_f4 hv_float4(hv_u4 n) {
    return vreinterpretq_f32_u32(n);
}

// Truncating conversion; NEON saturates out-of-range values where SSE2 gives
// 0x80000000, which no caller meets: it is used only for exact integers.
static inline hv_u4 hv_f4_to_int_trunc(hv_f4 v) {
    return vreinterpretq_u32_s32(vcvtq_s32_f32(v));
}

// ------------------------------------------------------- float arithmetic

static inline hv_f4 hv_f4_add(hv_f4 a, hv_f4 b) {
    return vaddq_f32(a, b);
}

static inline hv_f4 hv_f4_sub(hv_f4 a, hv_f4 b) {
    return vsubq_f32(a, b);
}

static inline hv_f4 hv_f4_mul(hv_f4 a, hv_f4 b) {
    return vmulq_f32(a, b);
}

// Per lane: x < cap ? x : cap. Not vminq_f32, which gives a NaN where either
// side is one: the comparison fails for a NaN x, which so takes the cap.
static inline hv_f4 hv_f4_below_or(hv_f4 x, hv_f4 cap) {
    return vbslq_f32(vcltq_f32(x, cap), x, cap);
}

// Per lane all ones where a <= b, else zero; false when a NaN is involved.
static inline hv_u4 hv_f4_le(hv_f4 a, hv_f4 b) {
    return vcleq_f32(a, b);
}

// Per lane all ones where a < b, else zero; false when a NaN is involved.
static inline hv_u4 hv_f4_lt(hv_f4 a, hv_f4 b) {
    return vcltq_f32(a, b);
}

// ---------------------------------------------------------- bit operations

static inline hv_f4 hv_f4_and(hv_f4 a, hv_f4 b) {
    return hv_float4(vandq_u32(hv_bits4(a), hv_bits4(b)));
}

// (NOT a) AND b; NEON's BIC takes its operands the other way round.
static inline hv_f4 hv_f4_andnot(hv_f4 a, hv_f4 b) {
    return hv_float4(vbicq_u32(hv_bits4(b), hv_bits4(a)));
}

static inline hv_f4 hv_f4_xor(hv_f4 a, hv_f4 b) {
    return hv_float4(veorq_u32(hv_bits4(a), hv_bits4(b)));
}

static inline hv_u4 hv_u4_and(hv_u4 a, hv_u4 b) {
    return vandq_u32(a, b);
}

static inline hv_u4 hv_u4_or(hv_u4 a, hv_u4 b) {
    return vorrq_u32(a, b);
}

// (NOT a) AND b.
static inline hv_u4 hv_u4_andnot(hv_u4 a, hv_u4 b) {
    return vbicq_u32(b, a);
}

// True when every lane of a mask is all ones.
static inline bool hv_u4_all_set(hv_u4 mask) {
    return vminvq_u32(mask) == 0xFFFFFFFFu;
}

// True when any lane of a mask is all ones (masks hold all ones or zeros).
static inline bool hv_u4_any_set(hv_u4 mask) {
    return vmaxvq_u32(mask) != 0;
}

// ------------------------------------------------------ integer arithmetic

static inline hv_u4 hv_u4_add(hv_u4 a, hv_u4 b) {
    return vaddq_u32(a, b);
}

static inline hv_u4 hv_u4_sub(hv_u4 a, hv_u4 b) {
    return vsubq_u32(a, b);
}

// Shifts of every lane by the same count, 0..31. The immediate forms need a
// constant the compiler sees at every optimisation level, so these shift by
// a register (a negative count shifts right); with a constant count the
// optimiser makes them immediate shifts.
static inline hv_u4 hv_u4_shl(hv_u4 n, int count) {
    return vshlq_u32(n, vdupq_n_s32(count));
}

static inline hv_u4 hv_u4_shr(hv_u4 n, int count) {
    return vshlq_u32(n, vdupq_n_s32(-count));
}

static inline hv_u4 hv_u4_sar(hv_u4 n, int count) {
    return vreinterpretq_u32_s32(vshlq_s32(vreinterpretq_s32_u32(n), vdupq_n_s32(-count)));
}

// ------------------------------------------------------------- lane moves

// [a0, b0, a1, b1]
static inline hv_f4 hv_f4_interleave_low(hv_f4 a, hv_f4 b) {
    return vzip1q_f32(a, b);
}

// [a0, a1, b0, b1]
static inline hv_f4 hv_f4_low_halves(hv_f4 a, hv_f4 b) {
    return vcombine_f32(vget_low_f32(a), vget_low_f32(b));
}

// [a2, a3, b2, b3]
static inline hv_f4 hv_f4_high_halves(hv_f4 a, hv_f4 b) {
    return vcombine_f32(vget_high_f32(a), vget_high_f32(b));
}

// The 256-bit registers are x86-64's.
static inline bool hv_cpu_has_avx2(void) {
    return false;
}

// ------------------------------------------------------ channel pairs

// Two channels' values of one sample side by side, lanes [a, b, 0, 0], for
// the stereo recursion: the same operations lane by lane as on each channel
// alone (lanes 2 and 3 compute on zeros), with half the instructions.
typedef float32x4_t hv_pair;

// LD1R and the lane forms of LD1 and ST1 broadcast, load and store a lane
// straight from memory.
static inline hv_pair hv_pair_set(float a, float b) {
    return vsetq_lane_f32(b, vsetq_lane_f32(a, vdupq_n_f32(0.0f), 0), 1);
}

static inline hv_pair hv_pair_load(const float* a, const float* b) {
    return vld1q_lane_f32(b, vld1q_lane_f32(a, vdupq_n_f32(0.0f), 0), 1);
}

static inline hv_pair hv_pair_broadcast(const float* p) {
    return vld1q_dup_f32(p);
}

static inline hv_pair hv_pair_splat(float v) {
    return vdupq_n_f32(v);
}

static inline float hv_pair_first(hv_pair v) {
    return vgetq_lane_f32(v, 0);
}

static inline float hv_pair_second(hv_pair v) {
    return vgetq_lane_f32(v, 1);
}

static inline void hv_pair_store(float* a, float* b, hv_pair v) {
    vst1q_lane_f32(a, v, 0);
    vst1q_lane_f32(b, v, 1);
}
