// Four-lane forms of the fast math, for coefficient updates of four samples
// at once. Each lane performs exactly the operations of the scalar routine in
// hv_math.h, in the same order and with the same rounding, so every lane
// gives the scalar routine's bits; the scalar form stays the reference.
//
// Written with SSE2 intrinsics, which every x86-64 compiler accepts (g++,
// clang, MinGW, MSVC). Each intrinsic is one lane-wise IEEE single-precision
// operation or one bit operation; the casts between __m128 and __m128i only
// reinterpret bits. g++ and clang define the arithmetic intrinsics as plain
// vector arithmetic, which g++ fuses into multiply-add under -march=native
// unless -ffp-contract=off (set for module code and the signal tests) keeps
// each operation rounded on its own, as in the scalar code. Pure; any thread.
#pragma once

#include <stdint.h>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>

typedef __m128 hv_f4;   // four floats
typedef __m128i hv_u4;  // four 32-bit patterns

static inline hv_u4 hv_u4_set(uint32_t n) {
    return _mm_set1_epi32((int)n);
}

static inline hv_u4 hv_bits4(hv_f4 v) {
    return _mm_castps_si128(v);
}

static inline hv_f4 hv_float4(hv_u4 n) {
    return _mm_castsi128_ps(n);
}

// All ones in the lanes whose sign bit is set, else zero.
static inline hv_u4 hv_sign_mask4(hv_u4 n) {
    return _mm_srai_epi32(n, 31);
}

// Per lane: a where the mask is all ones, b where it is zero.
static inline hv_u4 hv_select4(hv_u4 mask, hv_u4 a, hv_u4 b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

static inline hv_f4 hv_rcpf4(hv_f4 x) {
    hv_f4 r = hv_float4(_mm_sub_epi32(hv_u4_set(0x7EF0E840u), hv_bits4(x)));
    r = _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(_mm_mul_ps(x, r), r));
    r = _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(_mm_mul_ps(x, r), r));
    return r;
}

static inline hv_f4 hv_floorf4(hv_f4 x) {
    const hv_u4 b = hv_bits4(x);
    const hv_u4 e = _mm_and_si128(_mm_srli_epi32(b, 23), hv_u4_set(0xFFu));

    // Number of fraction bits to clear: 150 - e, limited to 0..23.
    hv_u4 s = _mm_sub_epi32(hv_u4_set(150u), e);
    s = _mm_andnot_si128(hv_sign_mask4(s), s);  // e above 150: nothing to clear
    const hv_u4 over = hv_sign_mask4(_mm_sub_epi32(hv_u4_set(22u), s));
    s = hv_select4(over, hv_u4_set(23u), s);    // e below 127: clear every fraction bit

    // |x| < 1 keeps only the sign; otherwise sign and exponent stay.
    const hv_u4 below_one = hv_sign_mask4(_mm_sub_epi32(e, hv_u4_set(127u)));
    hv_u4 mask = hv_select4(below_one, hv_u4_set(0x80000000u), hv_u4_set(0xFFFFFFFFu));
    // (mask >> s) << s clears the lowest s bits; with s <= 23 that is
    // mask AND -(2^s). SSE2 has no shift by a different count per lane, so
    // 2^s comes from its float pattern, whose conversion to an integer is
    // exact: no rounding enters the bit pattern.
    const hv_u4 pow2 = _mm_cvttps_epi32(hv_float4(_mm_slli_epi32(_mm_add_epi32(s, hv_u4_set(127u)), 23)));
    mask = _mm_and_si128(mask, _mm_sub_epi32(_mm_setzero_si128(), pow2));

    const hv_f4 t = hv_float4(_mm_and_si128(b, mask));  // truncated towards zero
    const hv_f4 d = _mm_sub_ps(x, t);
    const hv_f4 t_minus_one = _mm_sub_ps(t, _mm_set1_ps(1.0f));
    // Negative with a fraction cut off: one below the truncated value.
    const hv_u4 below = hv_sign_mask4(_mm_and_si128(hv_bits4(d), b));
    return hv_float4(hv_select4(below, hv_bits4(t_minus_one), hv_bits4(t)));
}

static inline hv_f4 hv_sin2pif4(hv_f4 x) {
    const hv_f4 half_pi = _mm_set1_ps(0x1.921fb6p+0f);      // 1.5707964
    const hv_f4 quadratic = _mm_set1_ps(-0x1.d619c8p-5f);   // -0.05738534
    const hv_f4 cubic = _mm_set1_ps(0x1.c5971ep-4f);        // 0.11073982
    const hv_f4 one = _mm_set1_ps(1.0f);
    const hv_f4 magnitude = hv_float4(hv_u4_set(0x7FFFFFFFu));
    const hv_f4 sign = hv_float4(hv_u4_set(0x80000000u));

    const hv_f4 f = _mm_sub_ps(x, hv_floorf4(x));              // 0 <= f < 1
    const hv_f4 u = _mm_sub_ps(_mm_add_ps(f, f), one);          // negative in the positive half turn
    const hv_f4 a = _mm_and_ps(u, magnitude);
    const hv_f4 v = _mm_and_ps(_mm_sub_ps(_mm_add_ps(a, a), one), magnitude);
    const hv_f4 y = _mm_sub_ps(half_pi, _mm_mul_ps(v, half_pi));  // 0 <= y <= pi/2
    const hv_f4 p = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(quadratic, _mm_mul_ps(cubic, y)), _mm_mul_ps(y, y)), y);
    // Sign of u set: +p; clear: -p.
    return _mm_xor_ps(p, _mm_andnot_ps(u, sign));
}

static inline hv_f4 hv_cos2pif4(hv_f4 x) {
    return hv_sin2pif4(_mm_add_ps(x, _mm_set1_ps(0.25f)));
}

static inline hv_f4 hv_tanf4(hv_f4 x) {
    const hv_f4 inv_two_pi = _mm_set1_ps(0x1.45f306p-3f);   // 0.15915494
    const hv_f4 m = _mm_mul_ps(x, inv_two_pi);
    const hv_f4 s = hv_sin2pif4(m);
    const hv_f4 c = hv_cos2pif4(m);
    return _mm_mul_ps(s, hv_rcpf4(c));
}
#else
// Other CPUs, until they have vector forms of their own: every lane runs the
// scalar routine, which gives its bits by construction.
#include "hv_math.h"

typedef struct hv_f4 {
    float lane[4];
} hv_f4;

#define HV_LANEWISE4(name, scalar)                  \
    static inline hv_f4 name(hv_f4 x) {             \
        for (int k = 0; k < 4; ++k) x.lane[k] = scalar(x.lane[k]); \
        return x;                                   \
    }
HV_LANEWISE4(hv_rcpf4, hv_rcpf)
HV_LANEWISE4(hv_floorf4, hv_floorf)
HV_LANEWISE4(hv_sin2pif4, hv_sin2pif)
HV_LANEWISE4(hv_cos2pif4, hv_cos2pif)
HV_LANEWISE4(hv_tanf4, hv_tanf)
#undef HV_LANEWISE4
#endif
