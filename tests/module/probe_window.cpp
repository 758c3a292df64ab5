/*
 * Routes wrapped frees through a counter, lowering it only for non-null blocks, then calls the
 * real one; exported getters read the lifetime globals.
 */
#include "probe_window.h"

#include <stdlib.h>

#include "module.h"
#include "platform.h"

extern "C" void __real_free(void* block);

int hv_test::liveBlocks = 0;

extern "C" void __wrap_free(void* block) {
    if (block) hv_test::liveBlocks--;
    __real_free(block);
}

VST3_EXPORT int32_t probeRefs() { return refs; }
VST3_EXPORT const char* probeBindir() { return bindir; }
VST3_EXPORT const char* probeDatadir() { return datadir; }
VST3_EXPORT int probeLiveBlocks() { return hv_test::liveBlocks; }
