// A CLAP module that misbehaves when a host's scan loads it, in the one way
// its build names: HV_CRASH_AT_LOAD (a constructor that writes through a null
// pointer), HV_CRASH_IN_FACTORY (get_factory does), HV_HANG (init never
// returns, nor does the process it starts), HV_PRINT (init writes to
// standard output, then the module answers), HV_LEAK (get_factory takes
// memory it never gives back, then answers). Built without sanitizers, as a
// foreign module is. The LV2 fixtures name the crash-at-load build as their
// binary.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "clap/clap_abi.h"

namespace {

#if defined(HV_CRASH_AT_LOAD) || defined(HV_CRASH_IN_FACTORY)
int* volatile nowhere = nullptr;
#endif
#if defined(HV_LEAK)
void* volatile lastTaken = nullptr;
#endif

#if defined(HV_CRASH_AT_LOAD)
__attribute__((constructor)) void crashWhenLoaded() { *nowhere = 1; }
#endif

const char* const features[] = {"audio-effect", nullptr};
const clap_plugin_descriptor_t descriptor = {CLAP_VERSION_INIT, "example.hv-test.bad-module", HV_PLUGIN_NAME,
                                             "hv test fixtures", "", "", "", "1.0", "", features};

uint32_t CLAP_ABI count(const clap_plugin_factory_t*) { return 1; }
const clap_plugin_descriptor_t* CLAP_ABI describe(const clap_plugin_factory_t*, uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
const clap_plugin_t* CLAP_ABI create(const clap_plugin_factory_t*, const clap_host_t*, const char*) { return nullptr; }
const clap_plugin_factory_t factory = {count, describe, create};

bool CLAP_ABI entryInit(const char*) {
#if defined(HV_HANG)
    // With a process of its own that hangs too, as a module's helper would.
    fork();
    for (;;) sleep(1);
#elif defined(HV_PRINT)
    printf("bad module: a message on standard output\n");
#endif
    return true;
}
void CLAP_ABI entryDeinit() {}
const void* CLAP_ABI entryFactory(const char* id) {
#if defined(HV_CRASH_IN_FACTORY)
    *nowhere = 1;
#elif defined(HV_LEAK)
    // Through a volatile pointer, so that the compiler keeps the allocation.
    lastTaken = malloc(256 * 1024);
    memset(lastTaken, 1, 256 * 1024);
    lastTaken = nullptr;
#endif
    return strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}

}  // namespace

CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, entryInit, entryDeinit, entryFactory};
