// The module's one export, clap_entry: init and deinit, counted so that a
// host (or a wrapper inside it) may load the module several times and init
// it again after deinit, and get_factory, which serves the plug-in factory
// and the preset-discovery factory (under its id and its compatibility id).
#include "../plugin/machine.h"
#include "description.h"
#include "factory.h"
#include "preset_discovery.h"

namespace {

// How many inits are not yet matched by a deinit. CLAP never runs init or
// deinit at the same time as another call into the module, but a nested
// load may come from another thread: the count is changed under a spin flag.
volatile uint8_t entryLock = 0;
uint32_t entryCount = 0;

// Any thread. Nothing to prepare: the module needs no file and no memory of
// its own, so the path is not used.
bool CLAP_ABI entryInit(const char*) {
    spinFlagTake(&entryLock);
    if (entryCount < UINT32_MAX) entryCount++;
    spinFlagRelease(&entryLock);
    return true;
}

// Any thread. A deinit without an init is ignored.
void CLAP_ABI entryDeinit(void) {
    spinFlagTake(&entryLock);
    if (entryCount > 0) entryCount--;
    spinFlagRelease(&entryLock);
}

// Any thread, concurrently too: the factories are constant data.
const void* CLAP_ABI entryGetFactory(const char* factoryId) {
    if (clapSameText(factoryId, CLAP_PLUGIN_FACTORY_ID)) return &clapFactory;
    if (clapSameText(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) ||
        clapSameText(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT))
        return &clapPresetDiscoveryFactory;
    return nullptr;
}

}  // namespace

CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, entryInit, entryDeinit, entryGetFactory};
