// What the core needs to know of the CPU and the operating system: the
// thread yield, the one-byte atomic exchange and the flush-to-zero mode of
// the floating-point unit (MXCSR on x86-64, FPCR on AArch64), with the scope
// that holds that mode for one audio block. Nothing else in the core or in a
// format's glue tests the CPU; a format's own platform facts (its result
// codes, identifier byte order, export markers) live in its folder.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#define HV_OS_WINDOWS 1
#elif defined(__APPLE__)
#define HV_OS_MACOS 1
#elif defined(__linux__)
#define HV_OS_LINUX 1
#else
#error "unsupported platform"
#endif

#if defined(__x86_64__) || defined(_M_X64)
#define HV_CPU_X86_64 1
#elif defined(__aarch64__) && !defined(_MSC_VER)
#define HV_CPU_AARCH64 1
#else
#error "the module is built for x86-64, and for AArch64 with GCC or clang"
#endif

#if defined(HV_OS_WINDOWS)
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

// Gives the processor to another thread while the state side waits for the
// spin flag.
inline void platformYield() {
#if defined(HV_OS_WINDOWS)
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

// A one-byte spin flag, 0 free and 1 held. The side that may wait (a state
// operation on the main thread) takes it, yielding in between; the audio
// side tries once and never waits. Only the holder releases.
inline void spinFlagTake(volatile uint8_t* flag) {
    while (platformExchange8(flag, 1) != 0) platformYield();
}

inline bool spinFlagTry(volatile uint8_t* flag) {
    return platformExchange8(flag, 1) == 0;
}

inline void spinFlagRelease(volatile uint8_t* flag) {
    platformExchange8(flag, 0);
}

// Any thread: a reference count's step up and step down, atomic, each
// giving the new count. A host's smart pointers on its main and its audio
// thread may take and drop references on one object at once. The step down
// orders what the thread did to the object before it, so that the thread
// whose step reaches 0 frees an object no other thread still writes.
inline uint32_t platformCountUp(uint32_t* count) {
#if defined(_MSC_VER) && !defined(__clang__)
    return (uint32_t)_InterlockedIncrement((volatile long*)count);
#else
    return __atomic_add_fetch(count, 1u, __ATOMIC_RELAXED);
#endif
}

inline uint32_t platformCountDown(uint32_t* count) {
#if defined(_MSC_VER) && !defined(__clang__)
    return (uint32_t)_InterlockedDecrement((volatile long*)count);
#else
    return __atomic_sub_fetch(count, 1u, __ATOMIC_ACQ_REL);
#endif
}

// Any thread: a pointer stored whole, for a field that calls on several
// threads may set at once and that none of them reads back.
inline void platformStorePointer(void* volatile* slot, void* value) {
#if defined(_MSC_VER) && !defined(__clang__)
    _InterlockedExchangePointer(slot, value);
#else
    __atomic_store_n(slot, value, __ATOMIC_RELAXED);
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
#if defined(HV_CPU_X86_64)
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

// Audio thread, as a block starts.
inline uint32_t platformFloatModeEnter() {
    const platformFloatControl mode = platformReadFloatControl();
    if ((mode & platformFloatModeBits) != platformFloatModeBits) platformWriteFloatControl(mode | platformFloatModeBits);
    return (uint32_t)(mode & platformFloatModeBits);
}

// Audio thread, as a block ends.
inline void platformFloatModeRestore(uint32_t entryBits) {
    // A host that runs with the bits on gets them back as they are: nothing
    // in between turns them off, so there is nothing to read or write.
    if (entryBits == platformFloatModeBits) return;
    const platformFloatControl mode = platformReadFloatControl();
    const platformFloatControl restored = (mode & ~(platformFloatControl)platformFloatModeBits) |
                                          (entryBits & platformFloatModeBits);
    if (restored != mode) platformWriteFloatControl(restored);
}

// Audio thread: the float mode for the life of one block's call (VST 3's
// process, LV2's run), the host's bits back on every way out.
struct floatModeScope {
    const uint32_t entryBits;
    floatModeScope() : entryBits(platformFloatModeEnter()) {}
    ~floatModeScope() { platformFloatModeRestore(entryBits); }
    floatModeScope(const floatModeScope&) = delete;
    floatModeScope& operator=(const floatModeScope&) = delete;
};
