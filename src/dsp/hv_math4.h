// Four-lane forms of the fast math, for coefficient updates of four samples
// at once. Each lane performs exactly the operations of the scalar routine in
// hv_math.h, in the same order and with the same rounding, so every lane
// gives the scalar routine's bits; the scalar form stays the reference.
//
// Written only with the lane-wise primitives of hv_lanes4.h (and their
// eight-lane pairs, hv_lanes8.h), so the routines are the same on every
// instruction set. Pure; any thread.
#pragma once

#include "hv_lanes8.h"
#include "hv_math.h"

// All ones in the lanes whose sign bit is set, else zero.
static inline hv_u4 hv_sign_mask4(hv_u4 n) {
    return hv_u4_sar(n, 31);
}

// Per lane: a where the mask is all ones, b where it is zero.
static inline hv_u4 hv_select4(hv_u4 mask, hv_u4 a, hv_u4 b) {
    return hv_u4_or(hv_u4_and(mask, a), hv_u4_andnot(mask, b));
}

// hv_rcpf lane by lane, on 4 or 8 lanes.
template <int lanes>
static inline typename hv_lanes<lanes>::f hv_rcpf_lanes(typename hv_lanes<lanes>::f x) {
    typedef typename hv_lanes<lanes>::f V;
    V r = hv_float(hv_int_sub(hv_lanes<lanes>::set_bits(hv_rcp_estimate_bits), hv_bits(x)));
    r = hv_sub(hv_add(r, r), hv_mul(hv_mul(x, r), r));
    r = hv_sub(hv_add(r, r), hv_mul(hv_mul(x, r), r));
    return r;
}

static inline hv_f4 hv_rcpf4(hv_f4 x) {
    return hv_rcpf_lanes<4>(x);
}

static inline hv_f4 hv_floorf4(hv_f4 x) {
    const hv_u4 b = hv_bits4(x);
    const hv_u4 e = hv_u4_and(hv_u4_shr(b, 23), hv_u4_set(0xFFu));

    // Number of fraction bits to clear: 150 - e, limited to 0..23.
    hv_u4 s = hv_u4_sub(hv_u4_set(150u), e);
    s = hv_u4_andnot(hv_sign_mask4(s), s);      // e above 150: nothing to clear
    const hv_u4 over = hv_sign_mask4(hv_u4_sub(hv_u4_set(22u), s));
    s = hv_select4(over, hv_u4_set(23u), s);    // e below 127: clear every fraction bit

    // |x| < 1 keeps only the sign; otherwise sign and exponent stay.
    const hv_u4 below_one = hv_sign_mask4(hv_u4_sub(e, hv_u4_set(127u)));
    hv_u4 mask = hv_select4(below_one, hv_u4_set(0x80000000u), hv_u4_set(0xFFFFFFFFu));
    // (mask >> s) << s clears the lowest s bits; with s <= 23 that is
    // mask AND -(2^s). Not every instruction set shifts each lane by its own
    // count, so 2^s comes from its float pattern, whose conversion to an
    // integer is exact: no rounding enters the bit pattern.
    const hv_u4 pow2 = hv_f4_to_int_trunc(hv_float4(hv_u4_shl(hv_u4_add(s, hv_u4_set(127u)), 23)));
    mask = hv_u4_and(mask, hv_u4_sub(hv_u4_set(0u), pow2));

    const hv_f4 t = hv_float4(hv_u4_and(b, mask));  // truncated towards zero
    const hv_f4 d = hv_f4_sub(x, t);
    const hv_f4 t_minus_one = hv_f4_sub(t, hv_f4_set(1.0f));
    // Negative with a fraction cut off: one below the truncated value.
    const hv_u4 below = hv_sign_mask4(hv_u4_and(hv_bits4(d), b));
    return hv_float4(hv_select4(below, hv_bits4(t_minus_one), hv_bits4(t)));
}

// The sine once the position within the turn is known: f = x - floor(x),
// 0 <= f < 1. On 4 or 8 lanes.
template <int lanes>
static inline typename hv_lanes<lanes>::f hv_sin2pif_of_turn_lanes(typename hv_lanes<lanes>::f f) {
    typedef typename hv_lanes<lanes>::f V;
    const V half_pi = hv_lanes<lanes>::set(hv_half_pi);
    const V quadratic = hv_lanes<lanes>::set(hv_sin_quadratic);
    const V cubic = hv_lanes<lanes>::set(hv_sin_cubic);
    const V one = hv_lanes<lanes>::set(1.0f);
    const V magnitude = hv_float(hv_lanes<lanes>::set_bits(0x7FFFFFFFu));
    const V sign = hv_float(hv_lanes<lanes>::set_bits(0x80000000u));

    const V u = hv_sub(hv_add(f, f), one);          // negative in the positive half turn
    const V a = hv_and(u, magnitude);
    const V v = hv_and(hv_sub(hv_add(a, a), one), magnitude);
    const V y = hv_sub(half_pi, hv_mul(v, half_pi));  // 0 <= y <= pi/2
    const V p = hv_add(hv_mul(hv_sub(quadratic, hv_mul(cubic, y)), hv_mul(y, y)), y);
    // Sign of u set: +p; clear: -p.
    return hv_xor(p, hv_andnot(u, sign));
}

static inline hv_f4 hv_sin2pif4_of_turn(hv_f4 f) {
    return hv_sin2pif_of_turn_lanes<4>(f);
}

static inline hv_f4 hv_sin2pif4(hv_f4 x) {
    return hv_sin2pif4_of_turn(hv_f4_sub(x, hv_floorf4(x)));  // 0 <= f < 1
}

static inline hv_f4 hv_cos2pif4(hv_f4 x) {
    return hv_sin2pif4(hv_f4_add(x, hv_f4_set(0.25f)));
}

static inline hv_f4 hv_tanf4(hv_f4 x) {
    const hv_f4 inv_two_pi = hv_f4_set(hv_inv_two_pi);
    const hv_f4 m = hv_f4_mul(x, inv_two_pi);
    const hv_f4 s = hv_sin2pif4(m);
    const hv_f4 c = hv_cos2pif4(m);
    return hv_f4_mul(s, hv_rcpf4(c));
}

// hv_tanf4 for angles whose turns m = x * hv_inv_two_pi and m + 0.25 both
// lie in [+0, 1) with the sign bit clear: there the floor is +0 and m - (+0)
// is m, so the position within the turn is the argument itself and the floor
// can be left out with the same bits. The lowpass's capped,
// non-negative prewarping angles (at most hv_tan_angle_cap) are such angles.
template <int lanes>
static inline typename hv_lanes<lanes>::f hv_tanf_first_turn_lanes(typename hv_lanes<lanes>::f x) {
    typedef typename hv_lanes<lanes>::f V;
    const V inv_two_pi = hv_lanes<lanes>::set(hv_inv_two_pi);
    const V m = hv_mul(x, inv_two_pi);
    const V s = hv_sin2pif_of_turn_lanes<lanes>(m);
    const V c = hv_sin2pif_of_turn_lanes<lanes>(hv_add(m, hv_lanes<lanes>::set(0.25f)));
    return hv_mul(s, hv_rcpf_lanes<lanes>(c));
}

static inline hv_f4 hv_tanf4_first_turn(hv_f4 x) {
    return hv_tanf_first_turn_lanes<4>(x);
}
