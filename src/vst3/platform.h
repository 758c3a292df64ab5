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
#error "the module is built for x86-64 and AArch64 (GCC or clang) only"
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

// Atomic exchange of one byte; a full memory barrier on every target.
inline uint8_t platformExchange8(volatile uint8_t* flag, uint8_t value) {
#if defined(_MSC_VER) && !defined(__clang__)
    return (uint8_t)_InterlockedExchange8((volatile char*)flag, (char)value);
#else
    return __atomic_exchange_n(flag, value, __ATOMIC_SEQ_CST);
#endif
}

// The calling thread's floating-point mode for the duration of process:
// subnormal results are flushed to zero and subnormal inputs read as zero, so
// the filter's decaying memory never takes the slow subnormal path. The
// entry's mode is handed back on return, whatever the host had set.
//
// x86-64: MXCSR bit 15 (flush-to-zero) and bit 6 (denormals-are-zero), each
// set and restored with a write of its own. AArch64: FPCR bit 24 (FZ), which
// alone does both. Every other bit keeps the value it has at the time.
#if defined(VST3_CPU_X86_64)
typedef uint32_t platformFloatMode;
enum : uint32_t { mxcsrFlushToZero = 0x8000, mxcsrDenormalsAreZero = 0x40 };

inline uint32_t platformReadMxcsr() {
#if defined(_MSC_VER) && !defined(__clang__)
    return _mm_getcsr();
#else
    return __builtin_ia32_stmxcsr();
#endif
}

inline void platformWriteMxcsr(uint32_t value) {
#if defined(_MSC_VER) && !defined(__clang__)
    _mm_setcsr(value);
#else
    __builtin_ia32_ldmxcsr(value);
#endif
}

inline platformFloatMode platformEnterFlushToZero() {
    const uint32_t entry = platformReadMxcsr();
    platformWriteMxcsr(entry | mxcsrFlushToZero);
    platformWriteMxcsr(platformReadMxcsr() | mxcsrDenormalsAreZero);
    return entry;
}

inline void platformLeaveFlushToZero(platformFloatMode entry) {
    uint32_t mode = platformReadMxcsr();
    platformWriteMxcsr((mode & ~mxcsrFlushToZero) | (entry & mxcsrFlushToZero));
    mode = platformReadMxcsr();
    platformWriteMxcsr((mode & ~mxcsrDenormalsAreZero) | (entry & mxcsrDenormalsAreZero));
}
#else
typedef uint64_t platformFloatMode;
enum : uint64_t { fpcrFlushToZero = (uint64_t)1 << 24 };

inline uint64_t platformReadFpcr() {
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
}

inline void platformWriteFpcr(uint64_t value) {
    __asm__ __volatile__("msr fpcr, %0" : : "r"(value));
}

inline platformFloatMode platformEnterFlushToZero() {
    const uint64_t entry = platformReadFpcr();
    platformWriteFpcr(entry | fpcrFlushToZero);
    return entry;
}

inline void platformLeaveFlushToZero(platformFloatMode entry) {
    const uint64_t mode = platformReadFpcr();
    platformWriteFpcr((mode & ~fpcrFlushToZero) | (entry & fpcrFlushToZero));
}
#endif

}  // namespace vst3
