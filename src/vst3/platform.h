// Everything in which the VST 3 module differs between the targets (Linux
// x86-64 and AArch64, macOS x86_64 and arm64, Windows x64) lives here:
// result-code values, the byte order of 16-byte identifiers, the calling
// convention and export marker of the module's entries. The CPU and system
// facts that every format shares (thread yield, one-byte atomic exchange,
// the flush-to-zero mode of the floating-point unit) are the core's
// (src/plugin/machine.h), named here as the module's own.
//
// Nothing else in the module tests the platform. Code that needs one of these
// facts includes this header (usually through vst3_abi.h).
#pragma once

#include <stdint.h>

#include "../plugin/machine.h"

#if defined(HV_OS_WINDOWS)
#define VST3_OS_WINDOWS 1
#elif defined(HV_OS_MACOS)
#define VST3_OS_MACOS 1
#else
#define VST3_OS_LINUX 1
#endif

#if defined(HV_CPU_X86_64)
#define VST3_CPU_X86_64 1
#else
#define VST3_CPU_AARCH64 1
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

// The core's CPU and system facts, by the names the module uses.
using ::platformExchange8;
using ::platformFloatControl;
using ::platformFloatModeBits;
using ::platformFloatModeEnter;
using ::platformFloatModeRestore;
using ::platformReadFloatControl;
using ::platformWriteFloatControl;
using ::platformYield;

}  // namespace vst3
