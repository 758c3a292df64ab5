// The module's one entry: lv2_descriptor, which hands out the static
// descriptors in the order of the core's variants: the mono plug-in at
// index 0, the stereo one at 1. Stateless; any thread.
#include "identity.h"
#include "plugin.h"

static const LV2_Descriptor lv2DescriptorRecords[variantCount] = {
    {lv2PluginUri, lv2Instantiate, lv2ConnectPort, lv2Activate, lv2Run, lv2Deactivate, lv2Cleanup, lv2ExtensionData},
    {lv2StereoPluginUri, lv2InstantiateStereo, lv2ConnectPort, lv2Activate, lv2Run, lv2Deactivate, lv2Cleanup,
     lv2ExtensionData},
};
static_assert(variantMono == 0 && variantStereo == 1, "the descriptors above in the variants' order");

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < variantCount ? &lv2DescriptorRecords[index] : nullptr;
}
