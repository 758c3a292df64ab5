// Everything that differs between the targets (Linux x86-64 and AArch64,
// macOS x86_64 and arm64, Windows x64) lives in this header: result-code
// values, the byte order of 16-byte identifiers, the calling convention and
// export marker of the module's entries, the thread yield, the one-byte
// atomic exchange and the flush-to-zero mode of the floating-point unit
// (MXCSR on x86-64, FPCR on AArch64).
//
// Nothing else in the module tests the platform. Code that needs one of these
// facts includes this header (usually through vst3_abi.h).
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#define VST3_OS_WINDOWS 1
#elif defined(__APPLE__)
#define VST3_OS_MACOS 1
#elif defined(__linux__)
#define VST3_OS_LINUX 1
#else
#error "unsupported platform"
#endif

#if defined(__x86_64__) || defined(_M_X64)
#define VST3_CPU_X86_64 1
#elif defined(__aarch64__) && !defined(_MSC_VER)
#define VST3_CPU_AARCH64 1
#else
#error "the module is built for x86-64, and for AArch64 with GCC or clang"
#endif

#if defined(VST3_OS_WINDOWS)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sched.h>
#endif

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#include <xmmintrin.h>
#endif

// Interface methods use the platform's one 64-bit calling convention; the
// SDK's __stdcall on Windows has no effect on x64, so nothing is spelled out.
#define VST3_API

// VST3_EXPORT_POSIX: exported by name on Linux and macOS, internal on Windows.
#if defined(VST3_OS_WINDOWS)
#define VST3_EXPORT extern "C" __declspec(dllexport)
#define VST3_EXPORT_POSIX extern "C"
#else
#define VST3_EXPORT extern "C" __attribute__((visibility("default")))
#define VST3_EXPORT_POSIX VST3_EXPORT
#endif

namespace vst3 {

typedef int32_t tresult;

// kResultOk and kResultFalse are 0 and 1 everywhere; the others take their
// COM values on Windows.
enum : tresult {
    kResultOk = 0,
    kResultTrue = 0,
    kResultFalse = 1,
#if defined(VST3_OS_WINDOWS)
    kNoInterface = (tresult)0x80004002,
    kInvalidArgument = (tresult)0x80070057,
    kNotImplemented = (tresult)0x80004001,
    kInternalError = (tresult)0x80004005,
    kNotInitialized = (tresult)0x8000FFFF,
    kOutOfMemory = (tresult)0x8007000E,
#else
    kNoInterface = -1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
#endif
};

// A 16-byte identifier written as four 32-bit words l1 l2 l3 l4. Linux and
// macOS store every word most significant byte first; Windows uses the COM
// GUID layout: l1 least significant byte first, each half of l2 least
// significant byte first, l3 and l4 most significant byte first.
struct Uid {
    uint8_t bytes[16];
};

// Any thread; our identifiers are made at compile time.
constexpr Uid makeUid(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
#if defined(VST3_OS_WINDOWS)
    return Uid{{(uint8_t)(l1), (uint8_t)(l1 >> 8), (uint8_t)(l1 >> 16), (uint8_t)(l1 >> 24),
                (uint8_t)(l2 >> 16), (uint8_t)(l2 >> 24), (uint8_t)(l2), (uint8_t)(l2 >> 8),
                (uint8_t)(l3 >> 24), (uint8_t)(l3 >> 16), (uint8_t)(l3 >> 8), (uint8_t)(l3),
                (uint8_t)(l4 >> 24), (uint8_t)(l4 >> 16), (uint8_t)(l4 >> 8), (uint8_t)(l4)}};
#else
    return Uid{{(uint8_t)(l1 >> 24), (uint8_t)(l1 >> 16), (uint8_t)(l1 >> 8), (uint8_t)(l1),
                (uint8_t)(l2 >> 24), (uint8_t)(l2 >> 16), (uint8_t)(l2 >> 8), (uint8_t)(l2),
                (uint8_t)(l3 >> 24), (uint8_t)(l3 >> 16), (uint8_t)(l3 >> 8), (uint8_t)(l3),
                (uint8_t)(l4 >> 24), (uint8_t)(l4 >> 16), (uint8_t)(l4 >> 8), (uint8_t)(l4)}};
#endif
}

// Gives the processor to another thread while the state side waits for the
// spin flag.
inline void platformYield() {
#if defined(VST3_OS_WINDOWS)
    SwitchToThread();
#else
    sched_yield();
#endif
}

// Any thread: atomic exchange of one byte; a full memory barrier on every
// target.
inline uint8_t platformExchange8(volatile uint8_t* flag, uint8_t value) {
#if defined(_MSC_VER) && !defined(__clang__)
    return (uint8_t)_InterlockedExchange8((volatile char*)flag, (char)value);
#else
    return __atomic_exchange_n(flag, value, __ATOMIC_SEQ_CST);
#endif
}

// The calling thread's floating-point mode for audio: subnormal results are
// flushed to zero and subnormal inputs read as zero, so a decaying filter
// memory never turns subnormal. x86-64: MXCSR's flush-to-zero and
// denormals-are-zero (bits 15 and 6); AArch64: FPCR.FZ (bit 24), which alone
// does both. platformFloatModeEnter switches them on and returns the entry's
// bits; platformFloatModeRestore puts those bits back and leaves every other
// bit (exception flags raised meanwhile included) as it finds it. Each is one
// read of the register and at most one write, skipped when the register
// already holds the value: a write costs far more than a read. For a host
// whose bits are on already, the restore is nothing at all.
#if defined(VST3_CPU_X86_64)
enum : uint32_t { platformFlushToZero = 0x8000, platformDenormalsAreZero = 0x40 };
constexpr uint32_t platformFloatModeBits = platformFlushToZero | platformDenormalsAreZero;
typedef uint32_t platformFloatControl;

// The calling thread's floating-point control: MXCSR.
inline platformFloatControl platformReadFloatControl() {
#if defined(_MSC_VER) && !defined(__clang__)
    return _mm_getcsr();
#else
    return __builtin_ia32_stmxcsr();
#endif
}

// The calling thread's floating-point control: MXCSR.
inline void platformWriteFloatControl(platformFloatControl value) {
#if defined(_MSC_VER) && !defined(__clang__)
    _mm_setcsr(value);
#else
    __builtin_ia32_ldmxcsr(value);
#endif
}
#else
enum : uint32_t { platformFlushToZero = (uint32_t)1 << 24 };
constexpr uint32_t platformFloatModeBits = platformFlushToZero;
typedef uint64_t platformFloatControl;  // FPCR; bits 32-63 are reserved

// The calling thread's floating-point control: FPCR.
inline platformFloatControl platformReadFloatControl() {
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
}

// The calling thread's floating-point control: FPCR.
inline void platformWriteFloatControl(platformFloatControl value) {
    __asm__ __volatile__("msr fpcr, %0" : : "r"(value));
}
#endif

// Audio thread, as process starts.
inline uint32_t platformFloatModeEnter() {
    const platformFloatControl mode = platformReadFloatControl();
    if ((mode & platformFloatModeBits) != platformFloatModeBits) platformWriteFloatControl(mode | platformFloatModeBits);
    return (uint32_t)(mode & platformFloatModeBits);
}

// Audio thread, as process ends.
inline void platformFloatModeRestore(uint32_t entryBits) {
    // A host that runs with the bits on gets them back as they are: nothing
    // in between turns them off, so there is nothing to read or write.
    if (entryBits == platformFloatModeBits) return;
    const platformFloatControl mode = platformReadFloatControl();
    const platformFloatControl restored = (mode & ~(platformFloatControl)platformFloatModeBits) |
                                          (entryBits & platformFloatModeBits);
    if (restored != mode) platformWriteFloatControl(restored);
}

}  // namespace vst3
