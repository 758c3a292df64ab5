// The plug-in factory. Every call is fast and thread-safe: constant data,
// and create_plugin's one heap block.
#include "factory.h"

#include "description.h"
#include "plugin.h"

namespace {

uint32_t CLAP_ABI factoryCount(const clap_plugin_factory_t*) {
    return variantCount;
}

const clap_plugin_descriptor_t* CLAP_ABI factoryDescriptor(const clap_plugin_factory_t*, uint32_t index) {
    return index < variantCount ? &clapDescriptors[index] : nullptr;
}

// A host of a CLAP version before 1.0 speaks no stable interface; an id
// that is not ours names no class here.
const clap_plugin_t* CLAP_ABI factoryCreate(const clap_plugin_factory_t*, const clap_host_t* host,
                                            const char* pluginId) {
    if (!host || host->clap_version.major < 1) return nullptr;
    for (int variant = 0; variant < variantCount; variant++)
        if (clapSameText(pluginId, clapDescriptors[variant].id)) return clapCreatePlugin(host, variant);
    return nullptr;
}

}  // namespace

const clap_plugin_factory_t clapFactory = {factoryCount, factoryDescriptor, factoryCreate};
