// The module's one entry: lv2_descriptor, which hands out the one static
// descriptor at index 0. Stateless; any thread.
#include "identity.h"
#include "plugin.h"

static const LV2_Descriptor lv2DescriptorRecord = {
    lv2PluginUri, lv2Instantiate, lv2ConnectPort, lv2Activate, lv2Run, lv2Deactivate, lv2Cleanup, lv2ExtensionData,
};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &lv2DescriptorRecord : nullptr;
}
