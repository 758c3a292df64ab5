// The preset-discovery factory and its one provider, for both plug-ins. A
// host may index in a background thread or in a process of its own, with no
// instance in existence: the factory is constant data, and each provider one
// heap block that holds the indexer it was made for. The host never calls one provider
// from two threads at once, so a provider needs no lock.
#include "preset_discovery.h"

#include <stdlib.h>
#include <string.h>

#include "../plugin/description.h"
#include "../plugin/factory_presets.h"
#include "description.h"

namespace {

// Hosts keep the provider's id beside their index: it never changes.
const clap_preset_discovery_provider_descriptor_t providerDescriptor = {
    CLAP_VERSION_INIT,
    clapPluginId ".factory-presets",
    dataProductName,
    dataVendor,
};

struct presetProvider {
    clap_preset_discovery_provider_t face;  // what the host holds; face.provider_data points at this record
    const clap_preset_discovery_indexer_t* indexer;  // borrowed; valid until destroy
};

presetProvider* providerOf(const clap_preset_discovery_provider_t* face) {
    if (!face) return nullptr;
    presetProvider* provider = (presetProvider*)face->provider_data;
    return provider && &provider->face == face ? provider : nullptr;
}

// Any thread. The provider's places: the presets built into the module and
// nothing on disk, so no file type and no sound pack.
bool CLAP_ABI providerInit(const clap_preset_discovery_provider_t* face) {
    presetProvider* provider = providerOf(face);
    if (!provider) return false;
    const clap_preset_discovery_indexer_t* indexer = provider->indexer;
    if (!indexer->declare_location) return false;
    return indexer->declare_location(indexer, &clapPresetLocation);
}

void CLAP_ABI providerDestroy(const clap_preset_discovery_provider_t* face) {
    presetProvider* provider = providerOf(face);
    if (provider) free(provider);
}

// Any thread. Reports every factory preset of the PLUGIN location: its name,
// its key, the plug-ins that load it (the mono one and the stereo one, each
// by its id) and its flags. Any other place is none of ours, told through
// on_error. A host that asks to stop (begin_preset
// false) has what it wanted: the call succeeds.
bool CLAP_ABI providerGetMetadata(const clap_preset_discovery_provider_t* face, uint32_t kind, const char* location,
                                  const clap_preset_discovery_metadata_receiver_t* receiver) {
    if (!providerOf(face) || !receiver || !receiver->begin_preset || !receiver->add_plugin_id) return false;
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location) {
        if (receiver->on_error)
            receiver->on_error(receiver, 0,
                               kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN
                                   ? "this provider declares no file location: its presets are built into the "
                                     "plug-in (location kind PLUGIN)"
                                   : "the presets built into the plug-in have no location: it must be null");
        return false;
    }
    for (const factoryPreset& preset : factoryPresets) {
        if (!receiver->begin_preset(receiver, preset.name, preset.key)) return true;
        // One preset that both plug-ins load by the same key.
        for (const clap_plugin_descriptor_t& descriptor : clapDescriptors) {
            const clap_universal_plugin_id_t plugin = {"clap", descriptor.id};
            receiver->add_plugin_id(receiver, &plugin);
        }
        if (receiver->set_flags) receiver->set_flags(receiver, clapPresetLocation.flags);
        if (receiver->add_creator) receiver->add_creator(receiver, dataVendor);
    }
    return true;
}

// No provider extension exists.
const void* CLAP_ABI providerGetExtension(const clap_preset_discovery_provider_t*, const char*) {
    return nullptr;
}

// Any thread, concurrently too.
uint32_t CLAP_ABI factoryCount(const clap_preset_discovery_factory_t*) {
    return 1;
}

const clap_preset_discovery_provider_descriptor_t* CLAP_ABI factoryDescriptor(const clap_preset_discovery_factory_t*,
                                                                             uint32_t index) {
    return index == 0 ? &providerDescriptor : nullptr;
}

// Any thread. The indexer is only stored: the provider may call it from
// init on. An indexer of a CLAP version before 1.0 speaks no stable interface.
const clap_preset_discovery_provider_t* CLAP_ABI factoryCreate(const clap_preset_discovery_factory_t*,
                                                              const clap_preset_discovery_indexer_t* indexer,
                                                              const char* providerId) {
    if (!indexer || indexer->clap_version.major < 1) return nullptr;
    if (!clapSameText(providerId, providerDescriptor.id)) return nullptr;
    presetProvider* provider = (presetProvider*)malloc(sizeof(presetProvider));
    if (!provider) return nullptr;
    memset(provider, 0, sizeof *provider);
    provider->face = {&providerDescriptor, provider,           providerInit, providerDestroy,
                      providerGetMetadata, providerGetExtension};
    provider->indexer = indexer;
    return &provider->face;
}

}  // namespace

const clap_preset_discovery_location_t clapPresetLocation = {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT,
    "Factory presets",
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
    nullptr,
};

const clap_preset_discovery_factory_t clapPresetDiscoveryFactory = {factoryCount, factoryDescriptor, factoryCreate};
