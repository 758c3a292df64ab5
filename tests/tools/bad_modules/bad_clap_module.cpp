// A CLAP module that misbehaves when a host's scan loads it, in the one way
// its build names (misbehaviour.h): the entry's init is where it hangs or
// prints, get_factory where it crashes or leaks. Built without sanitizers,
// as a foreign module is. The LV2 fixtures name the crash-at-load build as
// their binary.
#include "clap/clap_abi.h"
#include "misbehaviour.h"

namespace {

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
    misbehaveWhenStarted();
    return true;
}
void CLAP_ABI entryDeinit() {}
const void* CLAP_ABI entryFactory(const char* id) {
    misbehaveWhenAskedForTheFactory();
    return strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}

}  // namespace

CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, entryInit, entryDeinit, entryFactory};
