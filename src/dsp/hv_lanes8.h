// Eight lanes: in one 256-bit register when the file is built for AVX2,
// else as two four-lane halves. With halves, every primitive is applied to
// one half and then to the other, so the two halves form independent chains
// that sit side by side in program order. A processor that looks only a few
// dozen operations ahead then always finds work that is ready while one chain
// waits. Either way lane for lane the same operations, so the same bits.
//
// The generic names (hv_add, hv_mul, ...) cover both widths, so the routines
// of hv_math4.h that are templates on the lane count serve either.
#pragma once

#include "hv_lanes4.h"
#if defined(__AVX2__)
#include <immintrin.h>
#endif

// ------------------------------------------------- generic four-lane names

static inline hv_f4 hv_add(hv_f4 a, hv_f4 b) { return hv_f4_add(a, b); }
static inline hv_f4 hv_sub(hv_f4 a, hv_f4 b) { return hv_f4_sub(a, b); }
static inline hv_f4 hv_mul(hv_f4 a, hv_f4 b) { return hv_f4_mul(a, b); }
static inline hv_f4 hv_and(hv_f4 a, hv_f4 b) { return hv_f4_and(a, b); }
static inline hv_f4 hv_andnot(hv_f4 a, hv_f4 b) { return hv_f4_andnot(a, b); }
static inline hv_f4 hv_xor(hv_f4 a, hv_f4 b) { return hv_f4_xor(a, b); }
static inline hv_u4 hv_bits(hv_f4 v) { return hv_bits4(v); }
static inline hv_f4 hv_float(hv_u4 n) { return hv_float4(n); }
static inline hv_u4 hv_int_sub(hv_u4 a, hv_u4 b) { return hv_u4_sub(a, b); }

static inline hv_f4 hv_below_or(hv_f4 x, hv_f4 cap) { return hv_f4_below_or(x, cap); }

#if defined(__AVX2__)
// One 256-bit register: the same operations lane by lane as the two halves.
typedef __m256 hv_f8;
typedef __m256i hv_u8;

static inline hv_f8 hv_add(hv_f8 a, hv_f8 b) { return _mm256_add_ps(a, b); }
static inline hv_f8 hv_sub(hv_f8 a, hv_f8 b) { return _mm256_sub_ps(a, b); }
static inline hv_f8 hv_mul(hv_f8 a, hv_f8 b) { return _mm256_mul_ps(a, b); }
static inline hv_f8 hv_and(hv_f8 a, hv_f8 b) { return _mm256_and_ps(a, b); }
static inline hv_f8 hv_andnot(hv_f8 a, hv_f8 b) { return _mm256_andnot_ps(a, b); }
static inline hv_f8 hv_xor(hv_f8 a, hv_f8 b) { return _mm256_xor_ps(a, b); }
// VMINPS, like MINPS, gives the second operand when a NaN is involved.
static inline hv_f8 hv_below_or(hv_f8 x, hv_f8 cap) { return _mm256_min_ps(x, cap); }
static inline hv_u8 hv_bits(hv_f8 v) { return _mm256_castps_si256(v); }
static inline hv_f8 hv_float(hv_u8 n) { return _mm256_castsi256_ps(n); }
static inline hv_u8 hv_int_sub(hv_u8 a, hv_u8 b) { return _mm256_sub_epi32(a, b); }
static inline hv_f8 hv_f8_set(float v) { return _mm256_set1_ps(v); }
static inline hv_u8 hv_u8_set(uint32_t n) { return _mm256_set1_epi32((int)n); }

static inline hv_f8 hv_f8_from_halves(hv_f4 lo, hv_f4 hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
}
static inline hv_f8 hv_f8_load(const float* p) { return _mm256_loadu_ps(p); }
static inline void hv_f8_store(float* p, hv_f8 v) { _mm256_storeu_ps(p, v); }
#else
typedef struct hv_f8 {
    hv_f4 lo, hi;
} hv_f8;

typedef struct hv_u8 {
    hv_u4 lo, hi;
} hv_u8;

static inline hv_f8 hv_add(hv_f8 a, hv_f8 b) { return {hv_f4_add(a.lo, b.lo), hv_f4_add(a.hi, b.hi)}; }
static inline hv_f8 hv_sub(hv_f8 a, hv_f8 b) { return {hv_f4_sub(a.lo, b.lo), hv_f4_sub(a.hi, b.hi)}; }
static inline hv_f8 hv_mul(hv_f8 a, hv_f8 b) { return {hv_f4_mul(a.lo, b.lo), hv_f4_mul(a.hi, b.hi)}; }
static inline hv_f8 hv_and(hv_f8 a, hv_f8 b) { return {hv_f4_and(a.lo, b.lo), hv_f4_and(a.hi, b.hi)}; }
static inline hv_f8 hv_andnot(hv_f8 a, hv_f8 b) { return {hv_f4_andnot(a.lo, b.lo), hv_f4_andnot(a.hi, b.hi)}; }
static inline hv_f8 hv_xor(hv_f8 a, hv_f8 b) { return {hv_f4_xor(a.lo, b.lo), hv_f4_xor(a.hi, b.hi)}; }
static inline hv_f8 hv_below_or(hv_f8 x, hv_f8 cap) {
    return {hv_f4_below_or(x.lo, cap.lo), hv_f4_below_or(x.hi, cap.hi)};
}
static inline hv_u8 hv_bits(hv_f8 v) { return {hv_bits4(v.lo), hv_bits4(v.hi)}; }
static inline hv_f8 hv_float(hv_u8 n) { return {hv_float4(n.lo), hv_float4(n.hi)}; }
static inline hv_u8 hv_int_sub(hv_u8 a, hv_u8 b) { return {hv_u4_sub(a.lo, b.lo), hv_u4_sub(a.hi, b.hi)}; }

static inline hv_f8 hv_f8_from_halves(hv_f4 lo, hv_f4 hi) { return {lo, hi}; }
static inline hv_f8 hv_f8_load(const float* p) { return {hv_f4_load(p), hv_f4_load(p + 4)}; }
static inline void hv_f8_store(float* p, hv_f8 v) {
    hv_f4_store(p, v.lo);
    hv_f4_store(p + 4, v.hi);
}

static inline hv_f8 hv_f8_set(float v) { return {hv_f4_set(v), hv_f4_set(v)}; }
static inline hv_u8 hv_u8_set(uint32_t n) { return {hv_u4_set(n), hv_u4_set(n)}; }
#endif

// Everything here has internal linkage (the routines are static, the
// template below sits in an unnamed namespace): a file built for another
// instruction set (hv_lp1_block_avx2.cpp) gets its own eight-lane types and
// routines, which must never be merged with these at link time.
namespace {

// The vector types and constants of either width, chosen by the lane count
// (a template on the lane count, as the vector types themselves carry
// attributes a template argument would drop).
template <int lanes>
struct hv_lanes;

template <>
struct hv_lanes<4> {
    typedef hv_f4 f;
    typedef hv_u4 u;
    static hv_f4 set(float v) { return hv_f4_set(v); }
    static hv_u4 set_bits(uint32_t n) { return hv_u4_set(n); }
};

template <>
struct hv_lanes<8> {
    typedef hv_f8 f;
    typedef hv_u8 u;
    static hv_f8 set(float v) { return hv_f8_set(v); }
    static hv_u8 set_bits(uint32_t n) { return hv_u8_set(n); }
};

}  // namespace
