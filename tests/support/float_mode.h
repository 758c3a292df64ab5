// The CPU's floating-point control register, as a host sets it before process
// and reads it afterwards: MXCSR on x86-64, FPCR on AArch64, with the bits
// that flush subnormal numbers and the rounding field.
#pragma once

#include <stdint.h>
#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace hv_test {

#if defined(__x86_64__) || defined(_M_X64)
// MXCSR: flush-to-zero, denormals-are-zero, the rounding field; bits 0-5 are
// sticky exception flags that arithmetic may raise.
typedef uint32_t FloatMode;
inline FloatMode readFloatMode() { return _mm_getcsr(); }
inline void writeFloatMode(FloatMode mode) { _mm_setcsr(mode); }
constexpr FloatMode flushToZero = 0x8000, denormalsAreZero = 0x40, roundingField = 0x6000, roundDown = 0x2000;
// What process turns on for its own duration.
constexpr FloatMode flushSubnormals = flushToZero | denormalsAreZero;
#elif defined(__aarch64__)
// FPCR: FZ (bit 24) is both flushes; the rounding field is bits 22-23. The
// exception flags live in FPSR.
typedef uint64_t FloatMode;
inline FloatMode readFloatMode() {
    uint64_t mode;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(mode));
    return mode;
}
inline void writeFloatMode(FloatMode mode) { __asm__ __volatile__("msr fpcr, %0" : : "r"(mode)); }
constexpr FloatMode flushToZero = (FloatMode)1 << 24, roundingField = (FloatMode)3 << 22, roundDown = (FloatMode)2 << 22;
// What process turns on for its own duration.
constexpr FloatMode flushSubnormals = flushToZero;
#endif

}  // namespace hv_test
