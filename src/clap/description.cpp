// The descriptors: the product record's texts, the CLAP feature words of a
// mono and of a stereo filter effect.
#include "description.h"

static const char* const clapFeatures[] = {"audio-effect", "filter", "mono", nullptr};
static const char* const clapStereoFeatures[] = {"audio-effect", "filter", "stereo", nullptr};

const clap_plugin_descriptor_t clapDescriptors[variantCount] = {
    {CLAP_VERSION_INIT, clapPluginId, dataProductName, dataProduct.vendor, dataProduct.url, "", "",
     dataProduct.versionText, dataProductDescription, clapFeatures},
    {CLAP_VERSION_INIT, clapStereoPluginId, dataStereoProductName, dataProduct.vendor, dataProduct.url, "", "",
     dataProduct.versionText, dataStereoProductDescription, clapStereoFeatures},
};
static_assert(variantMono == 0 && variantStereo == 1, "the descriptors above in the variants' order");
