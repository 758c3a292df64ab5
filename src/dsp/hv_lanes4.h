// Lane-wise primitives on four single-precision floats and four 32-bit
// patterns: the only place where the four-lane code meets an instruction set.
// Each primitive is one IEEE single-precision operation per lane (rounded on
// its own, never fused), one bit operation, or a reinterpretation of bits, so
// a form for another instruction set need only give each primitive the same
// lane-wise meaning.
//
// AArch64 takes the NEON form (hv_lanes4_neon.h); below is the SSE2 form,
// which every x86-64 compiler accepts (g++, clang, MinGW, MSVC). g++ and
// clang define the arithmetic intrinsics as plain vector arithmetic, which
// g++ fuses into multiply-add under -march=native unless -ffp-contract=off
// (set for module code and the signal tests) keeps each operation rounded on
// its own. Pure; any thread.
#pragma once

// For the few routines of a hot loop that must be inlined whatever the
// compiler's size limits say: values that cross them stay in registers.
// HV_NEVER_INLINE for a rare path that would otherwise crowd a hot one's
// registers.
#if defined(_MSC_VER) && !defined(__clang__)
#define HV_ALWAYS_INLINE __forceinline
#define HV_NEVER_INLINE __declspec(noinline)
#include <intrin.h>
#else
#define HV_ALWAYS_INLINE inline __attribute__((always_inline))
#define HV_NEVER_INLINE __attribute__((noinline))
#endif

#if defined(__aarch64__)
#include "hv_lanes4_neon.h"
#else
#include <emmintrin.h>
#include <stdbool.h>
#include <stdint.h>

typedef __m128 hv_f4;   // four floats
typedef __m128i hv_u4;  // four 32-bit patterns

// ---------------------------------------------------------------- constants

static inline hv_f4 hv_f4_set(float v) {
    return _mm_set1_ps(v);
}

static inline hv_u4 hv_u4_set(uint32_t n) {
    return _mm_set1_epi32((int)n);
}

// [a, b, a, b], from registers: no round trip through memory.
static inline hv_f4 hv_f4_set_pair(float a, float b) {
    return _mm_setr_ps(a, b, a, b);
}

// ------------------------------------------------------------ memory, casts

static inline hv_f4 hv_f4_load(const float* p) {
    return _mm_loadu_ps(p);
}

static inline void hv_f4_store(float* p, hv_f4 v) {
    _mm_storeu_ps(p, v);
}

// The patterns of four floats, and the floats of four patterns: bits only.
static inline hv_u4 hv_bits4(hv_f4 v) {
    return _mm_castps_si128(v);
}

static inline hv_f4 hv_float4(hv_u4 n) {
    return _mm_castsi128_ps(n);
}

// Float to signed integer, truncated towards zero; used only where the value
// is an integer and the conversion exact.
static inline hv_u4 hv_f4_to_int_trunc(hv_f4 v) {
    return _mm_cvttps_epi32(v);
}

// ------------------------------------------------------- float arithmetic

static inline hv_f4 hv_f4_add(hv_f4 a, hv_f4 b) {
    return _mm_add_ps(a, b);
}

static inline hv_f4 hv_f4_sub(hv_f4 a, hv_f4 b) {
    return _mm_sub_ps(a, b);
}

static inline hv_f4 hv_f4_mul(hv_f4 a, hv_f4 b) {
    return _mm_mul_ps(a, b);
}

// Per lane: x < cap ? x : cap, so a NaN x takes the cap (MINPS is exactly
// this; a plain minimum elsewhere may treat a NaN differently).
static inline hv_f4 hv_f4_below_or(hv_f4 x, hv_f4 cap) {
    return _mm_min_ps(x, cap);
}

// Per lane all ones where a <= b, else zero; false when a NaN is involved.
static inline hv_u4 hv_f4_le(hv_f4 a, hv_f4 b) {
    return _mm_castps_si128(_mm_cmple_ps(a, b));
}

// Per lane all ones where a < b, else zero; false when a NaN is involved.
static inline hv_u4 hv_f4_lt(hv_f4 a, hv_f4 b) {
    return _mm_castps_si128(_mm_cmplt_ps(a, b));
}

// ---------------------------------------------------------- bit operations

static inline hv_f4 hv_f4_and(hv_f4 a, hv_f4 b) {
    return _mm_and_ps(a, b);
}

// (NOT a) AND b.
static inline hv_f4 hv_f4_andnot(hv_f4 a, hv_f4 b) {
    return _mm_andnot_ps(a, b);
}

static inline hv_f4 hv_f4_xor(hv_f4 a, hv_f4 b) {
    return _mm_xor_ps(a, b);
}

static inline hv_u4 hv_u4_and(hv_u4 a, hv_u4 b) {
    return _mm_and_si128(a, b);
}

static inline hv_u4 hv_u4_or(hv_u4 a, hv_u4 b) {
    return _mm_or_si128(a, b);
}

// (NOT a) AND b.
static inline hv_u4 hv_u4_andnot(hv_u4 a, hv_u4 b) {
    return _mm_andnot_si128(a, b);
}

// True when every lane of a mask is all ones.
static inline bool hv_u4_all_set(hv_u4 mask) {
    return _mm_movemask_epi8(mask) == 0xFFFF;
}

// True when any lane of a mask is all ones (masks hold all ones or zeros).
static inline bool hv_u4_any_set(hv_u4 mask) {
    return _mm_movemask_epi8(mask) != 0;
}

// ------------------------------------------------------ integer arithmetic

static inline hv_u4 hv_u4_add(hv_u4 a, hv_u4 b) {
    return _mm_add_epi32(a, b);
}

static inline hv_u4 hv_u4_sub(hv_u4 a, hv_u4 b) {
    return _mm_sub_epi32(a, b);
}

// Shifts of every lane by the same count, 0..31: logical left and right, and
// arithmetic right (copies of the sign bit come in).
static inline hv_u4 hv_u4_shl(hv_u4 n, int count) {
    return _mm_slli_epi32(n, count);
}

static inline hv_u4 hv_u4_shr(hv_u4 n, int count) {
    return _mm_srli_epi32(n, count);
}

static inline hv_u4 hv_u4_sar(hv_u4 n, int count) {
    return _mm_srai_epi32(n, count);
}

// ------------------------------------------------------------- lane moves

// [a0, b0, a1, b1]
static inline hv_f4 hv_f4_interleave_low(hv_f4 a, hv_f4 b) {
    return _mm_unpacklo_ps(a, b);
}

// [a0, a1, b0, b1]
static inline hv_f4 hv_f4_low_halves(hv_f4 a, hv_f4 b) {
    return _mm_movelh_ps(a, b);
}

// [a2, a3, b2, b3]
static inline hv_f4 hv_f4_high_halves(hv_f4 a, hv_f4 b) {
    return _mm_movehl_ps(b, a);
}

// ------------------------------------------------------ channel pairs

// Two channels' values of one sample side by side, lanes [a, b, 0, 0], for
// the stereo recursion: the same operations lane by lane as on each channel
// alone (lanes 2 and 3 compute on zeros), with half the instructions.
typedef __m128 hv_pair;

#if defined(__AVX__)
// A lane loaded or broadcast straight from memory, without a shuffle of its
// own (INSERTPS and VBROADCASTSS with a memory operand).
#include <immintrin.h>

static inline hv_pair hv_pair_set(float a, float b) {
    return _mm_insert_ps(_mm_set_ss(a), _mm_set_ss(b), 0x10);
}

static inline hv_pair hv_pair_load(const float* a, const float* b) {
    return _mm_insert_ps(_mm_load_ss(a), _mm_load_ss(b), 0x10);
}

static inline hv_pair hv_pair_broadcast(const float* p) {
    return _mm_broadcast_ss(p);
}
#else
static inline hv_pair hv_pair_set(float a, float b) {
    return _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b));
}

static inline hv_pair hv_pair_load(const float* a, const float* b) {
    return _mm_unpacklo_ps(_mm_load_ss(a), _mm_load_ss(b));
}

static inline hv_pair hv_pair_broadcast(const float* p) {
    return _mm_set1_ps(*p);
}
#endif

// v in every lane.
static inline hv_pair hv_pair_splat(float v) {
    return _mm_set1_ps(v);
}

static inline float hv_pair_first(hv_pair v) {
    return _mm_cvtss_f32(v);
}

static inline float hv_pair_second(hv_pair v) {
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
}

static inline void hv_pair_store(float* a, float* b, hv_pair v) {
    _mm_store_ss(a, v);
    _mm_store_ss(b, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
}

// ------------------------------------------------------------ the CPU

// Whether this CPU runs AVX2 and the system saves the 256-bit registers
// (OSXSAVE and XCR0's SSE and AVX state bits), asked with CPUID and XGETBV
// directly: a compiler's feature helper may bring in a static constructor
// and a runtime library's data. Slow (CPUID leaves a virtual machine): ask
// once.
static inline bool hv_cpu_has_avx2(void) {
#if defined(_MSC_VER) && !defined(__clang__)
    uint32_t b, c;
    int r[4];
    __cpuid(r, 0);
    if (r[0] < 7) return false;
    __cpuid(r, 1);
    c = (uint32_t)r[2];
    if ((c & (1u << 27)) == 0 || (c & (1u << 28)) == 0) return false;  // OSXSAVE, AVX
    if ((_xgetbv(0) & 6u) != 6u) return false;
    __cpuidex(r, 7, 0);
    b = (uint32_t)r[1];
#else
    uint32_t a, b, c, d;
    __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(0u), "c"(0u));
    if (a < 7) return false;
    __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1u), "c"(0u));
    if ((c & (1u << 27)) == 0 || (c & (1u << 28)) == 0) return false;  // OSXSAVE, AVX
    uint32_t xcr0_low, xcr0_high;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0u));
    if ((xcr0_low & 6u) != 6u) return false;  // XMM and YMM state
    __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(7u), "c"(0u));
#endif
    return (b & (1u << 5)) != 0;  // AVX2
}
#endif
