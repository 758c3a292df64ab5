// Everything in which the CLAP module differs between the targets (Linux
// x86-64 and AArch64, macOS x86_64 and arm64, Windows x64): the calling
// convention of the interface's functions and the export marker of its one
// entry. The CPU and system facts every format shares are the core's
// (src/plugin/machine.h).
#pragma once

#include "../plugin/machine.h"

// Every target is 64-bit with one calling convention; __cdecl would change
// nothing on x64 Windows, so nothing is spelled out.
#define CLAP_ABI

// clap_entry is data with C linkage: extern, so that C++ gives the const
// object external linkage, and the one name the module exports.
#if defined(HV_OS_WINDOWS)
#define CLAP_EXPORT extern "C" __declspec(dllexport)
#else
#define CLAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif
