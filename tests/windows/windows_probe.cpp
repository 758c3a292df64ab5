// A test copy of the Windows module's lifetime code: the module's own objects
// and DllMain, plus exports that show the three globals the real DLL keeps
// internal, so a test can load it from a bundle tree of its own and read
// bindir and datadir.
//
// The link wraps malloc and free: the wrappers count the blocks the module
// holds, and the next allocation can be told to fail, so a test can check
// that a failed attach leaves nothing allocated.
#include <stdlib.h>

#include "module.h"
#include "platform.h"

extern "C" {
void* __real_malloc(size_t size);
void __real_free(void* block);
}

namespace {
int failAllocation = -1;  // which allocation from now on fails (0: the next); -1: none
int liveBlocks = 0;
}  // namespace

extern "C" {
void* __wrap_malloc(size_t size) {
    if (failAllocation >= 0 && failAllocation-- == 0) return nullptr;
    void* block = __real_malloc(size);
    if (block) liveBlocks++;
    return block;
}
void __wrap_free(void* block) {
    if (block) liveBlocks--;
    __real_free(block);
}
}

VST3_EXPORT int32_t probeRefs() { return refs; }
VST3_EXPORT const char* probeBindir() { return bindir; }
VST3_EXPORT const char* probeDatadir() { return datadir; }
VST3_EXPORT int probeLiveBlocks() { return liveBlocks; }
VST3_EXPORT void probeFailAllocation(int which) { failAllocation = which; }
