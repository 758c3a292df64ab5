// The descriptor: the product record's texts, the CLAP feature words of a
// mono filter effect.
#include "description.h"

static const char* const clapFeatures[] = {"audio-effect", "filter", "mono", nullptr};

const clap_plugin_descriptor_t clapDescriptor = {
    CLAP_VERSION_INIT,
    clapPluginId,
    dataProduct.name,
    dataProduct.vendor,
    dataProduct.url,
    "",
    "",
    dataProduct.versionText,
    dataProductDescription,
    clapFeatures,
};
