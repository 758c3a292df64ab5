// The CPU's floating-point control register as a host sees it before and
// after process (MXCSR on x86-64, FPCR on AArch64): the bits that flush
// subnormal numbers, the rounding field, and what each CPU differs in. Read
// and written through the module's own platform access; the CPU's bits and
// the modes a host may run with are stated here, once for all tests, fuzz
// targets and benchmarks.
#pragma once

#include <stdint.h>

#include "vst3/platform.h"

namespace hv_test {

typedef vst3::platformFloatControl FloatMode;
inline FloatMode readFloatMode() { return vst3::platformReadFloatControl(); }
inline void writeFloatMode(FloatMode mode) { vst3::platformWriteFloatControl(mode); }

// What process turns on for its own duration.
constexpr FloatMode flushSubnormals = vst3::platformFloatModeBits;

#if defined(VST3_CPU_X86_64)
// MXCSR: flush-to-zero, denormals-are-zero, the rounding field; bits 0-5 are
// sticky exception flags that arithmetic may raise.
constexpr FloatMode flushToZero = 0x8000, denormalsAreZero = 0x40, roundingField = 0x6000, roundDown = 0x2000;
constexpr FloatMode hostModes[] = {0, flushToZero, denormalsAreZero, flushToZero | denormalsAreZero, roundDown,
                                   roundDown | flushToZero};
constexpr FloatMode controlledBits = flushToZero | denormalsAreZero | roundingField;
constexpr FloatMode stickyFlags = 0x3F;
// Underflow is detected after rounding.
constexpr bool underflowBeforeRounding = false;
#else
// FPCR: FZ (bit 24) is both flushes; the rounding field is bits 22-23. The
// exception flags live in FPSR, so every FPCR bit must come back.
// FZ flushes inputs too, so there is no bit of its own for that.
constexpr FloatMode flushToZero = (FloatMode)1 << 24, denormalsAreZero = 0, roundingField = (FloatMode)3 << 22,
                    roundDown = (FloatMode)2 << 22;
constexpr FloatMode hostModes[] = {0, flushToZero, roundDown, roundDown | flushToZero};
constexpr FloatMode controlledBits = flushToZero | roundingField;
constexpr FloatMode stickyFlags = 0;
// Underflow is detected before rounding.
constexpr bool underflowBeforeRounding = true;
#endif

}  // namespace hv_test
