// Four-lane forms of the fast math, for coefficient updates of four samples
// at once. Each lane performs exactly the operations of the scalar routine in
// hv_math.h, in the same order and with the same rounding, so every lane
// gives the scalar routine's bits; the scalar form stays the reference.
//
// Written with the compiler's vector extensions (g++ and clang, MinGW
// included): lane-wise IEEE single-precision arithmetic, casts between
// vector types reinterpret bits. Pure; any thread.
#pragma once

#include <stdint.h>

typedef float hv_f4 __attribute__((vector_size(16)));
typedef uint32_t hv_u4 __attribute__((vector_size(16)));
typedef int32_t hv_i4 __attribute__((vector_size(16)));

static inline hv_u4 hv_sign_mask4(hv_u4 n) {
    return (hv_u4)((hv_i4)n >> 31);
}

static inline hv_f4 hv_rcpf4(hv_f4 x) {
    hv_f4 r = (hv_f4)(0x7EF0E840u - (hv_u4)x);
    r = (r + r) - ((x * r) * r);
    r = (r + r) - ((x * r) * r);
    return r;
}

static inline hv_f4 hv_floorf4(hv_f4 x) {
    const hv_u4 b = (hv_u4)x;
    const hv_u4 e = (b >> 23) & 0xFFu;
    hv_u4 s = 150u - e;
    s &= ~hv_sign_mask4(s);
    const hv_u4 over = hv_sign_mask4(22u - s);
    s = (s & ~over) | (23u & over);
    hv_u4 mask = ~(hv_sign_mask4(e - 127u) & 0x7FFFFFFFu);
    // (mask >> s) << s clears the lowest s bits; with s <= 23 that is
    // mask AND -(2^s), and 2^s is built exactly from its float pattern, so
    // the lanes need no variable shift.
    const hv_i4 pow2 = __builtin_convertvector((hv_f4)((s + 127u) << 23), hv_i4);
    mask &= (hv_u4)(-pow2);
    const hv_f4 t = (hv_f4)(b & mask);
    const hv_f4 d = x - t;
    const hv_f4 t_minus_one = t - 1.0f;
    const hv_u4 below = hv_sign_mask4((hv_u4)d & b);
    return (hv_f4)(((hv_u4)t_minus_one & below) | ((hv_u4)t & ~below));
}

static inline hv_f4 hv_sin2pif4(hv_f4 x) {
    const float half_pi = 0x1.921fb6p+0f;      // 1.5707964
    const float quadratic = -0x1.d619c8p-5f;   // -0.05738534
    const float cubic = 0x1.c5971ep-4f;        // 0.11073982
    const hv_f4 f = x - hv_floorf4(x);
    const hv_f4 u = (f + f) - 1.0f;
    const hv_f4 a = (hv_f4)((hv_u4)u & 0x7FFFFFFFu);
    const hv_f4 v = (hv_f4)((hv_u4)((a + a) - 1.0f) & 0x7FFFFFFFu);
    const hv_f4 y = half_pi - (v * half_pi);
    const hv_f4 p = ((quadratic - (cubic * y)) * (y * y)) + y;
    return (hv_f4)((hv_u4)p ^ (~(hv_u4)u & 0x80000000u));
}

static inline hv_f4 hv_cos2pif4(hv_f4 x) {
    return hv_sin2pif4(x + 0.25f);
}

static inline hv_f4 hv_tanf4(hv_f4 x) {
    const float inv_two_pi = 0x1.45f306p-3f;   // 0.15915494
    const hv_f4 m = x * inv_two_pi;
    const hv_f4 s = hv_sin2pif4(m);
    const hv_f4 c = hv_cos2pif4(m);
    return s * hv_rcpf4(c);
}
