// A test copy of the Windows module's lifetime code: the module's own objects
// and DllMain, plus exports that show the three globals the real DLL keeps
// internal, so a test can load it from a bundle tree of its own and read
// bindir and datadir.
//
// The link wraps malloc and free: the wrappers count the blocks the module
// holds, and the next allocation can be told to fail, so a test can check
// that a failed attach leaves nothing allocated. The window onto the globals
// and the count, and the free wrapper, are shared with the Linux probe
// (tests/module/probe_window.cpp).
#include <stdlib.h>

#include "platform.h"
#include "probe_window.h"

extern "C" void* __real_malloc(size_t size);

namespace {
int failAllocation = -1;  // which allocation from now on fails (0: the next); -1: none
}  // namespace

extern "C" void* __wrap_malloc(size_t size) {
    if (failAllocation >= 0 && failAllocation-- == 0) return nullptr;
    void* block = __real_malloc(size);
    if (block) hv_test::liveBlocks++;
    return block;
}

VST3_EXPORT void probeFailAllocation(int which) { failAllocation = which; }
