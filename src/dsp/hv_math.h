// Fast single-precision reciprocal, floor, sine, cosine and tangent for the
// lowpass's coefficient update, which runs once per sample while the cutoff
// glides.
//
// Each routine is a straight line of single-precision operations and integer
// bit operations: no division, no library call, no table, and no branch on
// the data (every choice is a select made with masks). Every addition and
// multiplication is rounded on its own in the order written, and the module
// is built with -ffp-contract=off, so no target fuses or reorders them: the
// results are the same bits everywhere. Constants are written as hexadecimal
// floats so that their bits are exact; the decimal value is beside each.
//
// All routines are pure and may be called from any thread.
#pragma once

#include <stdint.h>
#include <string.h>

// The constants of these routines, shared with their four-lane forms
// (hv_math4.h) and the lowpass, so that each value is written once.
static const float hv_inv_two_pi = 0x1.45f306p-3f;      // 1 / (2 pi), 0.15915494
static const float hv_half_pi = 0x1.921fb6p+0f;         // 1.5707964
static const float hv_sin_quadratic = -0x1.d619c8p-5f;  // -0.05738534
static const float hv_sin_cubic = 0x1.c5971ep-4f;       // 0.11073982
// The pattern from which hv_rcpf's estimate of 1/x is subtracted.
static const uint32_t hv_rcp_estimate_bits = 0x7EF0E840u;
// The largest angle the tangent serves, 0.499 pi (1.5676547): short of its
// pole at pi/2, where the lowpass caps its prewarping angle.
static const float hv_tan_angle_cap = 0x1.9151d2p+0f;

// The 32-bit pattern of a float, and the float of a pattern.
static inline uint32_t hv_bits(float v) {
    uint32_t n;
    memcpy(&n, &v, sizeof n);
    return n;
}

static inline float hv_float(uint32_t n) {
    float v;
    memcpy(&v, &n, sizeof v);
    return v;
}

// All ones when the sign bit of n is set, else zero.
static inline uint32_t hv_sign_mask(uint32_t n) {
    return 0u - (n >> 31);
}

// Approximation of 1/x for positive normal x: an estimate from the pattern of
// x, refined by two Newton-Raphson steps (relative error about 1.2e-5).
static inline float hv_rcpf(float x) {
    float r = hv_float(hv_rcp_estimate_bits - hv_bits(x));
    r = (r + r) - ((x * r) * r);
    r = (r + r) - ((x * r) * r);
    return r;
}

// Exact floor of every finite x, by masking off the fraction bits.
static inline float hv_floorf(float x) {
    const uint32_t b = hv_bits(x);
    const uint32_t e = (b >> 23) & 0xFFu;

    // Number of fraction bits to clear: 150 - e, limited to 0..23.
    uint32_t s = 150u - e;
    s &= ~hv_sign_mask(s);                 // e above 150: nothing to clear
    const uint32_t over = hv_sign_mask(22u - s);
    s = (s & ~over) | (23u & over);        // e below 127: clear every fraction bit

    // |x| < 1 keeps only the sign; otherwise sign and exponent stay.
    uint32_t mask = ~(hv_sign_mask(e - 127u) & 0x7FFFFFFFu);
    mask = (mask >> s) << s;

    const float t = hv_float(b & mask);     // truncated towards zero
    const float d = x - t;
    const float t_minus_one = t - 1.0f;
    // Negative with a fraction cut off: one below the truncated value.
    const uint32_t below = hv_sign_mask(hv_bits(d) & b);
    return hv_float((hv_bits(t_minus_one) & below) | (hv_bits(t) & ~below));
}

// Approximation of sin(2 pi x), x in turns: the angle is folded into the first
// quadrant and a cubic with the sine's values and slopes at 0 and pi/2 is
// evaluated there (absolute error about 0.011; quarter turns are exact).
static inline float hv_sin2pif(float x) {
    const float f = x - hv_floorf(x);           // 0 <= f < 1
    const float u = (f + f) - 1.0f;             // negative in the positive half turn
    const float a = hv_float(hv_bits(u) & 0x7FFFFFFFu);
    const float v = hv_float(hv_bits((a + a) - 1.0f) & 0x7FFFFFFFu);
    const float y = hv_half_pi - (v * hv_half_pi);  // 0 <= y <= pi/2
    const float p = ((hv_sin_quadratic - (hv_sin_cubic * y)) * (y * y)) + y;
    // Sign of u set: +p; clear: -p (the same bits as multiplying by +1 or -1).
    return hv_float(hv_bits(p) ^ (~hv_bits(u) & 0x80000000u));
}

// Approximation of cos(2 pi x), x in turns: the sine a quarter turn later.
static inline float hv_cos2pif(float x) {
    return hv_sin2pif(x + 0.25f);
}

// Approximation of tan(x), x in radians: within about 0.8 % for
// 0 < x <= hv_tan_angle_cap. No guard near pi/2: the caller caps the argument.
static inline float hv_tanf(float x) {
    const float m = x * hv_inv_two_pi;
    const float s = hv_sin2pif(m);
    const float c = hv_cos2pif(m);
    return s * hv_rcpf(c);
}
