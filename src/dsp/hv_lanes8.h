// Eight lanes as two four-lane halves: every primitive is applied to one
// half and then to the other, so the two halves form independent chains that
// sit side by side in program order. A processor that looks only a few dozen
// operations ahead then always finds work that is ready while one chain
// waits. Built on the four-lane primitives alone; lane for lane the same
// operations, so the same bits.
//
// The generic names (hv_add, hv_mul, ...) cover both widths, so the routines
// of hv_math4.h that are templates on the lane count serve either.
#pragma once

#include "hv_lanes4.h"

typedef struct hv_f8 {
    hv_f4 lo, hi;
} hv_f8;

typedef struct hv_u8 {
    hv_u4 lo, hi;
} hv_u8;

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

// ------------------------------------------------------ the eight-lane form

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

static inline hv_f8 hv_f8_load(const float* p) { return {hv_f4_load(p), hv_f4_load(p + 4)}; }
static inline void hv_f8_store(float* p, hv_f8 v) {
    hv_f4_store(p, v.lo);
    hv_f4_store(p + 4, v.hi);
}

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
    static hv_f8 set(float v) { return {hv_f4_set(v), hv_f4_set(v)}; }
    static hv_u8 set_bits(uint32_t n) { return {hv_u4_set(n), hv_u4_set(n)}; }
};
